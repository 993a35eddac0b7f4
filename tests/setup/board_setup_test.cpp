// SPDX-License-Identifier: GPL-3.0-or-later
// The board setup editor driven by scripted keys, and its validation.
#include <string>
#include <vector>

#include "setup/setup.h"
#include "shell/game_fixture.h"

namespace {

using namespace KeyText;

class EditorTest : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartGame(); // cursor on (5, 3)
    }

    static void RunEditor(const std::vector<std::string>& keys) {
        ScriptKeys(keys);
        BoardSetupEditor();
    }

    static std::vector<std::string> Repeat(const std::string& key, int times) {
        return std::vector<std::string>(static_cast<size_t>(times), key);
    }
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void ExpectBorderRestored() {
    EXPECT_EQ(Cell(0, 0), BorderCode);
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(Cell(0, row), BorderCode) << row;
        EXPECT_EQ(Cell(9, row), BorderCode) << row;
    }
}

TEST_F(EditorTest, RecolouringSkipsTheOtherSidesGroup) {
    const int playerBases[] = {40, 60, 80, 100, 120, 20};
    const int computerBases[] = {40, 60, 80, 100, 120, 0};
    for (int pairs = 1; pairs <= 6; ++pairs) {
        SCOPED_TRACE(pairs);
        HeadlessReset();
        FullReset();
        StartGame();
        // Player's tray, pawn row: five steps left, two down.
        RunEditor(Repeat(Left, 5) + Repeat(Down, 2) + Repeat(Enter, 2 * pairs) +
                  std::vector<std::string>{PageDown, "0"});
        EXPECT_EQ(G.PlayerColourBase, playerBases[pairs - 1]);
        EXPECT_EQ(G.ComputerColourBase, 0);
        EXPECT_EQ(G.SelectedCol, 0);

        HeadlessReset();
        FullReset();
        StartGame();
        RunEditor(Repeat(Right, 4) + Repeat(Down, 2) + Repeat(Enter, 2 * pairs) +
                  std::vector<std::string>{PageDown, "0"});
        EXPECT_EQ(G.ComputerColourBase, computerBases[pairs - 1]);
        EXPECT_EQ(G.PlayerColourBase, 20);
    }
}

struct CursorCase {
    int16_t Col, Row;
    std::string Key;
    int16_t WantCol, WantRow;
};

TEST_F(EditorTest, CursorReachesTheTraysOnlyFromTheirRows) {
    const CursorCase cases[] = {
        {1, 3, Left, 0, 3},  {0, 3, Left, 9, 3},  {9, 3, Right, 0, 3}, {8, 3, Right, 9, 3},
        {1, 7, Left, 8, 7},  {8, 8, Right, 1, 8}, {0, 6, Up, 0, 1},    {0, 1, Down, 0, 6},
        {9, 6, Up, 9, 1},    {9, 5, Up, 9, 6},    {3, 8, Up, 3, 1},    {3, 1, Down, 3, 8},
        {0, 4, Right, 1, 4}, {6, 6, Up, 6, 7},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Col << "," << c.Row);
        G.CursorCol = c.Col;
        G.CursorRow = c.Row;
        RunEditor({c.Key, PageDown, "0"});
        EXPECT_EQ(G.CursorCol, c.WantCol);
        EXPECT_EQ(G.CursorRow, c.WantRow);
    }
}

TEST_F(EditorTest, EnterTwiceOnABoardPieceDeletesIt) {
    RunEditor({Down, Enter, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(5, 2), 0);
    EXPECT_EQ(G.SelectedCol, 0);
    EXPECT_EQ(G.SelectedRow, 0);
}

TEST_F(EditorTest, PieceMovesAndReplacesWhatStoodThere) {
    RunEditor({Down, Enter, Up, Up, Up, Up, Up, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(5, 2), 0);
    EXPECT_EQ(Cell(5, 7), Pawn);
    EXPECT_EQ(G.SelectedCol, 0);
}

TEST_F(EditorTest, TrayPieceIsCopiedAndTheTrayKeepsIt) {
    // (0, 5) holds the player's queen; copy it to (1, 5), then again to (2, 5).
    // Without the knights the position stays one that Page Down accepts.
    Cell(2, 1) = EmptySquare;
    Cell(7, 1) = EmptySquare;
    RunEditor(Repeat(Left, 5) + std::vector<std::string>{Up, Up, Enter, Right, Enter, Left, Enter,
                                                         Right, Right, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(1, 5), Queen);
    EXPECT_EQ(Cell(2, 5), Queen);
    ExpectBorderRestored();
}

TEST_F(EditorTest, EnterOnATrayKeepsTheBoardSelection) {
    // Select the pawn on (4, 2), press Enter on the tray (nothing happens),
    // then place the still selected pawn on (1, 3).
    RunEditor(std::vector{Left, Down, Enter} + Repeat(Left, 4) +
              std::vector<std::string>{Enter, Right, Up, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(4, 2), 0);
    EXPECT_EQ(Cell(1, 3), Pawn);
}

TEST_F(EditorTest, EnPassantMarkCanBeSelectedButNotDeleted) {
    // The player's pawn went e2-e4 and left its mark behind it. Leaving with
    // Page Down keeps the edit (Esc would bring the game back).
    Cell(5, 2) = EmptySquare;
    Cell(5, 4) = Pawn;
    Cell(5, 3) = EnPassantMark;
    RunEditor({Enter, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
    EXPECT_EQ(G.SelectedCol, 5);
    EXPECT_EQ(G.SelectedRow, 3);

    // A piece placed on a mark replaces it.
    HeadlessReset();
    FullReset();
    StartGame();
    Cell(5, 3) = EnPassantMark;
    RunEditor({Down, Enter, Up, Enter, PageDown, "0"});
    EXPECT_EQ(Cell(5, 3), Pawn);
    EXPECT_EQ(Cell(5, 2), 0);
}

TEST_F(EditorTest, PageDownDropsMarksWhosePawnIsGone) {
    // The player's pawn behind (4, 3) was replaced by a knight, the
    // computer's behind (6, 6) taken away; the pawn behind (2, 3) stands.
    Cell(2, 2) = 0;
    Cell(2, 3) = EnPassantMark;
    Cell(2, 4) = Pawn;
    Cell(4, 2) = 0;
    Cell(4, 3) = EnPassantMark;
    Cell(4, 4) = Knight;
    Cell(6, 7) = 0;
    Cell(6, 6) = -EnPassantMark;
    Cell(3, 7) = 0;
    Cell(3, 6) = -EnPassantMark;
    Cell(3, 5) = -Pawn;
    RunEditor({PageDown, "a"});
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(Cell(2, 3), EnPassantMark);
    EXPECT_EQ(Cell(4, 3), 0);
    EXPECT_EQ(Cell(4, 4), Knight);
    EXPECT_EQ(Cell(6, 6), 0);
    EXPECT_EQ(Cell(3, 6), -EnPassantMark);
}

TEST_F(EditorTest, EnterOnAnEmptySquareSelectsNothing) {
    RunEditor({Enter, Esc});
    EXPECT_EQ(G.SelectedCol, 0);
    EXPECT_EQ(G.SelectedRow, 0);
}

struct DepthCase {
    std::string Key;
    int16_t Limit;
    const char* Mode;
    int16_t SolveCounter;
};

TEST_F(EditorTest, MateDepthKeyChoosesSolverOrNormalPlay) {
    const DepthCase cases[] = {
        {"7", 7, "Solve", 100},    {"9", 9, "Solve", 100}, {"1", 1, "Solve", 100},
        {"0", 0, "v:6.8", 0},      {"a", 0, "v:6.8", 0},   {Enter, 0, "v:6.8", 0},
        {PageDown, 0, "v:6.8", 0},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.Key);
        HeadlessReset();
        FullReset();
        StartGame();
        G.SolverWidth = 3;
        G.MoveText = "e2e4";
        RunEditor({PageDown, c.Key});
        EXPECT_FALSE(QuitRequested());
        EXPECT_EQ(G.MateMoveLimit, c.Limit);
        EXPECT_EQ(G.ModeText, c.Mode);
        EXPECT_EQ(G.SolveCounter, c.SolveCounter);
        EXPECT_EQ(G.SideToMove, -1);
        EXPECT_EQ(G.GamePhase, 1);
        EXPECT_EQ(G.SolverWidth, 0);
        EXPECT_EQ(G.MoveText, "e2e4xxxx");
        ExpectBorderRestored();
    }
}

TEST_F(EditorTest, RefusedPositionKeepsTheEditorGoing) {
    // Delete the computer's king, try to leave (refused), bring a king from
    // the computer's tray to (8, 6), leave.
    RunEditor(Repeat(Up, 5) + std::vector{Enter, Enter, PageDown, Down, Down} + Repeat(Right, 4) +
              std::vector{Enter, Left, Enter, PageDown, std::string("a")});
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(Cell(5, 8), 0);
    EXPECT_EQ(Cell(8, 6), -King);
    EXPECT_EQ(G.SideToMove, -1);
    ExpectBorderRestored();
}

TEST_F(EditorTest, EscBringsTheSavedGameBack) {
    SaveGameAfterOneMovePair();
    StartGame();
    SaveGame(1);
    G.SolveCounter = 7;
    // The resumed cursor stands on (4, 2): delete that pawn, recolour the
    // player, then leave with Esc.
    RunEditor(std::vector{Enter, Enter} + Repeat(Left, 4) + std::vector{Down, Enter, Enter, Esc});
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(Cell(4, 2), Pawn);
    EXPECT_EQ(Cell(5, 4), Pawn);
    EXPECT_EQ(G.PlayerColourBase, 20);
    EXPECT_EQ(G.MoveText, "e2e4e7e5");
    EXPECT_EQ(G.ModeText, "v:6.8");
    EXPECT_EQ(G.SolveCounter, 0);
    EXPECT_EQ(G.SideToMove, 1);
    ExpectBorderRestored();
}

TEST_F(EditorTest, EscWithoutAUsableSavedGameStillBringsTheGameBack) {
    // The saved game written on entry can be gone or damaged by the time
    // Esc is pressed; the edited board must not become the game.
    // A file of this version that says "resume" but holds an empty board.
    std::string kingless(186, '\0');
    kingless[6] = 1;
    kingless[8] = 68;
    for (const std::string& content : {std::string(), kingless}) {
        SCOPED_TRACE(content.size());
        StartGame();
        WriteFile("tilanne.bin", content);
        // Delete the player's king's pawn and the king itself.
        RunEditor(std::vector{Down, Enter, Enter, Down, Enter, Enter, Esc});
        EXPECT_EQ(Cell(5, 2), Pawn);
        EXPECT_EQ(Cell(5, 1), King);
        EXPECT_EQ(G.SideToMove, 1);
        EXPECT_EQ(G.PlayerColourBase, 20);
        EXPECT_EQ(G.ModeText, "v:6.8");
        ExpectBorderRestored();
    }
}

TEST_F(EditorTest, QuitRequestLeavesAsEscDoes) {
    SaveGame(1);
    RunEditor({Down, Enter, Enter});
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(Cell(5, 2), Pawn);
    EXPECT_EQ(G.SideToMove, 1);
    ExpectBorderRestored();
}

TEST_F(EditorTest, CursorShowsAlsoWhenTheComputerWasToMove) {
    // As after the computer was mated and Page Up was pressed at the end
    // screen.
    G.SideToMove = -1;
    SaveGame(1);
    // A saved game of another format makes Esc leave the editor at once for
    // the program's end, which leaves the editor's board as it was drawn.
    std::string bytes = FileText("tilanne.bin");
    bytes[8] = 67;
    WriteFile("tilanne.bin", bytes);
    ScriptKeys({Right, Esc, Enter});
    EXPECT_FALSE(BoardSetupEditor());
    // The cursor went from (5, 3) to the empty square (6, 3), light with the
    // highlight 69 + 4; the square it left is back to plain 89.
    EXPECT_EQ(ReadPixel(29 * 6 + 15 + 3, 200 - 25 * 3 + 3), 73);
    EXPECT_EQ(ReadPixel(29 * 5 + 15 + 3, 200 - 25 * 3 + 3), 89);
}

TEST_F(EditorTest, EscKeepsTheComputerToMove) {
    G.SideToMove = -1;
    SaveGame(1);
    RunEditor({Right, Esc});
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(G.SideToMove, -1);
}

// Pixels of the square's area that belong to a figure of the colour group.
int FigurePixels(int x0, int y0, int base) {
    int count = 0;
    for (int y = y0; y < y0 + 25; ++y) {
        for (int x = x0; x < x0 + 29; ++x) {
            const int pixel = ReadPixel(x, y);
            if (pixel > base && pixel <= base + 20) ++count;
        }
    }
    return count;
}

TEST_F(EditorTest, ScreenShowsTraysAndWhoMovesNext) {
    G.ComputerColourBase = 40;
    DrawSetupScreen();
    ExpectShadedText(1, 36, "v:6.8", 70, 70);
    ExpectShadedText(3, 36, "THIS", 54, 54);
    ExpectShadedText(4, 36, "MOVES", 54, 54);
    ExpectShadedText(5, 36, "NEXT", 54, 54);
    // The square name of the cursor on (5, 3).
    ExpectShadedText(5, 1, " e-3", 70, 70);
    for (int row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const int y0 = 200 - 25 * row;
        EXPECT_GT(FigurePixels(5, y0, 20), 0);
        EXPECT_GT(FigurePixels(286, y0, 40), 0);
        EXPECT_EQ(Cell(0, row), row);
        EXPECT_EQ(Cell(9, row), -row);
    }
    // No tray squares beside rows 7 and 8.
    EXPECT_EQ(ReadPixel(19, 200 - 25 * 7 + 12), 0);
    EXPECT_EQ(ReadPixel(300, 200 - 25 * 8 + 12), 0);
}

TEST_F(EditorTest, MateDepthBoxInCodePage437) {
    DrawMateDepthBox();
    const std::string rule(17, '\xC4');
    const std::string lines[6] = {
        "\xDA" + rule + "\xBF",      "\xB3  Max.number of  \xB3",
        "\xB3 moves for mate? \xB3", "\xB3" + std::string(17, ' ') + "\xB3",
        "\xB3(0 = Normal play)\xB3", "\xC0" + rule + "\xD9",
    };
    // With the default colours the neutral colour is 54.
    for (int i = 0; i < 6; ++i)
        ExpectShadedText(11 + i, 11, lines[i], 54, 54);
}

TEST_F(EditorTest, PlacePaletteAndRestoreBorder) {
    Cell(0, 0) = Queen;
    PlacePalette();
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(Cell(0, row), row);
        EXPECT_EQ(Cell(9, row), -row);
    }
    RestoreBorder();
    ExpectBorderRestored();
}

struct Placement {
    int16_t Col, Row, Piece;
};
struct ValidationCase {
    const char* Name;
    std::vector<Placement> Pieces;
    const char* Refusal; // the reason the title gives, "" for a playable position
};

std::vector<Placement> Kings() {
    return {{5, 1, King}, {5, 8, -King}};
}
std::vector<Placement> With(std::vector<Placement> a, const std::vector<Placement>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Placement> Row(int16_t row, int16_t piece, int count, int16_t fromCol = 1) {
    std::vector<Placement> row_;
    row_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        row_.push_back({static_cast<int16_t>(fromCol + i), row, piece});
    return row_;
}

using ValidateTest = GameFixture;

// The refusals as the title gives them.
const char* const KingEach = "each side needs exactly one king";
const char* const PawnOnEdge = "a pawn on the first or last row";
const char* const NinePawns = "a side has more than 8 pawns";
const char* const SixteenMen = "a side has more than 15 pieces and pawns besides its king";
const char* const InCheck = "the side not to move is in check";

TEST_F(ValidateTest, RefusalRules) {
    const ValidationCase cases[] = {
        {"kings only", Kings(), ""},
        {"two player kings", With(Kings(), {{1, 1, King}}), KingEach},
        {"two computer kings", With(Kings(), {{1, 8, -King}}), KingEach},
        {"no player king", {{5, 8, -King}}, KingEach},
        {"no computer king", {{5, 1, King}}, KingEach},
        {"player pawn on row 8", With(Kings(), {{1, 8, Pawn}}), PawnOnEdge},
        {"player pawn on row 1", With(Kings(), {{1, 1, Pawn}}), PawnOnEdge},
        {"computer pawn on row 1", With(Kings(), {{1, 1, -Pawn}}), PawnOnEdge},
        {"computer pawn on row 8", With(Kings(), {{1, 8, -Pawn}}), PawnOnEdge},
        {"eight pawns each", With(With(Kings(), Row(3, Pawn, 8)), Row(6, -Pawn, 8)), ""},
        {"nine player pawns", With(With(Kings(), Row(3, Pawn, 8)), {{1, 4, Pawn}}), NinePawns},
        {"nine computer pawns", With(With(Kings(), Row(6, -Pawn, 8)), {{1, 5, -Pawn}}), NinePawns},
        {"fifteen player men", With(With(Kings(), Row(3, Pawn, 8)), Row(4, Knight, 7)), ""},
        {"sixteen player men", With(With(Kings(), Row(3, Pawn, 8)), Row(4, Knight, 8)), SixteenMen},
        {"sixteen player pieces", With(With(Kings(), Row(3, Queen, 8)), Row(4, Rook, 8)),
         SixteenMen},
        {"sixteen computer men", With(With(Kings(), Row(7, -Pawn, 8)), Row(6, -Knight, 8)),
         SixteenMen},
        {"fifteen computer men", With(With(Kings(), Row(7, -Pawn, 7)), Row(6, -Knight, 8)), ""},
        {"player in check", With(Kings(), {{5, 5, -Rook}}), InCheck},
        {"player in check from a knight", With(Kings(), {{4, 3, -Knight}}), InCheck},
        {"computer in check is allowed", With(Kings(), {{5, 5, Rook}}), ""},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FullReset();
        for (int col = -1; col <= 10; ++col) {
            for (int row = -1; row <= 10; ++row) {
                Cell(col, row) = col >= 1 && col <= 8 && row >= 1 && row <= 8 ? 0 : BorderCode;
            }
        }
        for (const Placement& p : c.Pieces)
            Cell(p.Col, p.Row) = p.Piece;
        // The trays hold a king of each side; they must not be counted.
        for (int16_t row = 1; row <= 6; ++row) {
            Cell(0, row) = row;
            Cell(9, row) = static_cast<int16_t>(-row);
        }
        EXPECT_EQ(SetupRefusal(), c.Refusal);
        ExpectBorderRestored();
        EXPECT_EQ(ValidateSetup(), c.Refusal[0] == '\0' ? 1 : 0);
    }
}

} // namespace
