// SPDX-License-Identifier: GPL-3.0-or-later
// The player's move entry: cursor, selection, the feedback for wrong
// squares, and the player's moves with their board rules and record lines.
#include <cstring>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/play_fixture.h"

namespace {

using KeyText::Down;
using KeyText::Enter;
using KeyText::Up;

class MoveEntryTest : public PlayFixture {};

// Each case starts from its own cursor square, so the cases do not depend on one another. The step
// from column 5, row 8 by (0, 1) must come in again at row 1 of the same column; the last two
// cases are a step inside the board and a step of nothing.
TEST_F(MoveEntryTest, CursorWrapsAroundTheBoardEdges) {
    struct Case {
        int16_t col, row, dcol, drow, expectCol, expectRow;
    };
    const Case cases[] = {
        {5, 8, 0, 1, 5, 1},  {1, 4, -1, 0, 8, 4}, {8, 4, 1, 0, 1, 4},
        {3, 1, 0, -1, 3, 8}, {4, 4, 1, 0, 5, 4},  {4, 4, 0, 0, 4, 4},
    };
    SetUpPosition(InitialFen, 0);
    for (const Case& c : cases) {
        G.CursorCol = c.col;
        G.CursorRow = c.row;
        MoveCursor(c.dcol, c.drow);
        EXPECT_EQ(G.CursorCol, c.expectCol) << c.col << "," << c.row;
        EXPECT_EQ(G.CursorRow, c.expectRow) << c.col << "," << c.row;
    }
}

// A step right and a step back must give the first picture again pixel for pixel. The check in
// between proves that the first step drew something, since a cursor that is never drawn would pass
// the final comparison too.
TEST_F(MoveEntryTest, CursorMoveRedrawsOnlyTheHighlight) {
    SetUpPosition(InitialFen, 0);
    const ScreenCopy before = CopyScreen();
    MoveCursor(1, 0);
    EXPECT_NE(ScreenChangesSince(before), "");
    MoveCursor(-1, 0);
    EXPECT_EQ(ScreenChangesSince(before), "");
}

// Enter on a square no move starts from shows the movable pieces until a key
// comes; that key does nothing else, and the screen is as it was.
TEST_F(MoveEntryTest, EnterOnAWrongFromSquareWaitsForOneKeyAndSelectsNothing) {
    // In the starting position these are an empty square (e3), a computer's pawn (e7) and the
    // computer's queen (d8).
    const int16_t squares[][2] = {{5, 3}, {5, 7}, {4, 8}};
    for (const auto& square : squares) {
        SetUpPosition(InitialFen, 0);
        // The indicator and the cursor are drawn before the copy is taken, so the later comparison
        // covers them as well.
        DrawStatusIndicator(StatusMode::PlayerToMove);
        PutCursor(square[0], square[1]);
        const ScreenCopy before = CopyScreen();
        HeadlessScriptKeys(std::vector<std::string>{Enter, "a"});
        EnterMove();
        EXPECT_EQ(G.SelectedCol, 0);
        EXPECT_EQ(G.SelectedRow, 0);
        EXPECT_EQ(G.LastCaptured, 0);
        EXPECT_EQ(G.CursorCol, square[0]);
        EXPECT_EQ(G.CursorRow, square[1]);
        // The starting position has 20 legal moves, so an end of 21 is one past the last of them:
        // the list was built although nothing was selected.
        EXPECT_EQ(G.MoveListEnd, 21);
        EXPECT_EQ(ScreenChangesSince(before), "");
        // The first scripted key was used up by the wait, the second is next.
        EXPECT_EQ(WaitKey(), "a");
        EXPECT_FALSE(QuitRequested());
    }
}

TEST_F(MoveEntryTest, EnterOnAMovablePieceSelectsIt) {
    SetUpPosition(InitialFen, 0);
    G.CursorCol = 7;
    G.CursorRow = 1;
    EnterMove();
    EXPECT_EQ(G.SelectedCol, 7);
    EXPECT_EQ(G.SelectedRow, 1);
    // A selection shows in three fields together: the column, the row and this marker in
    // LastCaptured, which stays 0 after a refused Enter.
    EXPECT_EQ(G.LastCaptured, SelectionMarker);
    // The knight on g1 reaches f3 and h3 but not g3. The king on e1 is shut in by its own pieces,
    // so its square is not one a move starts from.
    EXPECT_EQ(IsLegalDestination(6, 3), 1);
    EXPECT_EQ(IsLegalDestination(8, 3), 1);
    EXPECT_EQ(IsLegalDestination(7, 3), 0);
    EXPECT_EQ(IsFromSquare(7, 1), 1);
    EXPECT_EQ(IsFromSquare(5, 1), 0);
}

// A second Enter on the selected square is neither a move nor a deselection: it waits for one key
// and leaves the board, the side to move and the selection alone.
TEST_F(MoveEntryTest, EnterOnTheSelectedSquareShowsDestinationsAndKeepsTheSelection) {
    SetUpPosition(InitialFen, 0);
    DrawStatusIndicator(StatusMode::PlayerToMove);
    PutCursor(5, 2);
    EnterMove();
    // Copied after the selection, so the comparison asks for the picture with the piece still
    // selected, not the one before it.
    const ScreenCopy selected = CopyScreen();
    HeadlessScriptKeys(std::vector<std::string>{"a", "b"});
    EnterMove();
    EXPECT_EQ(G.SelectedCol, 5);
    EXPECT_EQ(G.SelectedRow, 2);
    EXPECT_EQ(G.CursorCol, 5);
    EXPECT_EQ(G.CursorRow, 2);
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(G.PlyCount, 0);
    EXPECT_EQ(Cell(5, 2), Pawn);
    EXPECT_EQ(ScreenChangesSince(selected), "");
    EXPECT_EQ(WaitKey(), "b");

    // The selection still plays.
    PutCursor(5, 4);
    EnterMove();
    EXPECT_EQ(Cell(5, 4), Pawn);
    EXPECT_EQ(G.SideToMove, -1);
}

TEST_F(MoveEntryTest, EnterWhileTheComputerIsToMoveIsIgnored) {
    SetUpPosition(InitialFen, 0);
    G.SideToMove = -1;
    G.CursorCol = 5;
    G.CursorRow = 2;
    // A value that building the list for this position would overwrite; finding it unchanged shows
    // that EnterMove returned before generating moves.
    G.MoveListEnd = 1;
    EnterMove();
    EXPECT_EQ(G.SelectedCol, 0);
    EXPECT_EQ(G.MoveListEnd, 1);
}

// Squares are given as the board stores them, with the player's side at row 1, while MoveField
// uses the real square names. For a player with Black the two differ by half a turn: column 5, row
// 2 is file 9 - 5 = 4 and rank 9 - 2 = 7, which is d7.
struct RecordCase {
    const char* Name;
    const char* Fen;
    int16_t PlayerIsBlack;
    int16_t FromCol, FromRow, ToCol, ToRow;
    const char* MoveField;
};

class PlayerMoveRecordTest : public PlayFixture, public testing::WithParamInterface<RecordCase> {};

TEST_P(PlayerMoveRecordTest, RecordLineCarriesTheSeparatorAndTheSquareNames) {
    const RecordCase& c = GetParam();
    SetUpPosition(c.Fen, c.PlayerIsBlack);
    EnterPlayerMove(c.FromCol, c.FromRow, c.ToCol, c.ToRow);
    EXPECT_EQ(G.PlyCount, 1);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.SelectedCol, 0);
    const std::vector<std::string> lines = RecordLines();
    // One line exactly: the player's move is recorded by itself, and the computer has not answered
    // yet.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], PlayerLine(c.MoveField));
}

// The separator is a hyphen for a quiet move, x for a capture and + for a check. The queen on h5
// both takes a pawn and attacks e8 along the diagonal, and + is written. In the last case d6 holds
// an en passant mark, so the cell is not empty, yet a knight landing there captures nothing.
INSTANTIATE_TEST_SUITE_P(
    Moves, PlayerMoveRecordTest,
    testing::Values(
        RecordCase{"Quiet", InitialFen, 0, 5, 2, 5, 4, "1.   e2-e4"},
        RecordCase{"Capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, 5, 4, 4, 5, "1.   e4xd5"},
        RecordCase{"CheckWinsOverCapture", "4k3/8/8/7p/8/8/8/3QK3 w - - 0 1", 0, 4, 1, 8, 5,
                   "1.   d1+h5"},
        RecordCase{"Check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 1, 1, 1, 8, "1.   a1+a8"},
        // The board is stored turned.
        RecordCase{"PlayerHasBlack", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
                   1, 5, 2, 5, 4, "1.   d7-d5"},
        RecordCase{"KnightOntoTheComputersMarkTakesNothing", "7k/8/8/3p4/4N3/8/8/4K3 w - d6 0 1", 0,
                   5, 4, 4, 6, "1.   e4-d6"}),
    CaseName());

TEST_F(MoveEntryTest, MoveTextGrowsOnlyWhileTheBookIsConsulted) {
    SetUpPosition(InitialFen, 0);
    G.MoveText = "xxxx";
    EnterPlayerMove(5, 2, 5, 4);
    EXPECT_EQ(G.MoveText, "xxxxe2e4");

    // The set-up also empties MoveText. With GamePhase at 1 the same move must then add nothing,
    // where phase 0 appended its four characters.
    SetUpPosition(InitialFen, 0);
    G.GamePhase = 1;
    EnterPlayerMove(5, 2, 5, 4);
    EXPECT_EQ(G.MoveText, "");
}

TEST_F(MoveEntryTest, DoubleStepLeavesTheMarkAndAPawnMoveClearsTheHistory) {
    SetUpPosition(InitialFen, 0);
    G.HistoryCount = 5;
    EnterPlayerMove(5, 2, 5, 4);
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
    EXPECT_EQ(G.PlayerMarkCol, 5);
    // Cleared by the pawn move, then the new position recorded.
    EXPECT_EQ(G.HistoryCount, 1);

    SetUpPosition(InitialFen, 0);
    G.HistoryCount = 5;
    // The contrast to the pawn move: a knight move that takes nothing keeps the five entries and
    // adds one.
    EnterPlayerMove(7, 1, 6, 3);
    EXPECT_EQ(G.HistoryCount, 6);
}

TEST_F(MoveEntryTest, EnPassantByThePlayerRemovesThePawnBehindTheMark) {
    SetUpPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0);
    // A mark carries the sign of the side whose pawn made the double step, so the computer's mark
    // on d6 is negative.
    ASSERT_EQ(Cell(4, 6), -EnPassantMark);
    EnterPlayerMove(5, 5, 4, 6);
    EXPECT_EQ(Cell(4, 6), Pawn);
    // The captured pawn stands on d5, beside the start square and not on the target, so it has to
    // be removed separately.
    EXPECT_EQ(Cell(4, 5), EmptySquare);
    EXPECT_EQ(Cell(5, 5), EmptySquare);
    EXPECT_EQ(G.HistoryCount, 1);
    EXPECT_EQ(RecordLines().back(), PlayerLine("1.   e5xd6"));
}

// The choice starts on the queen and goes down through rook, bishop and knight, wrapping at both
// ends: one Up from the queen gives the knight, four give the queen again.
struct PromotionCase {
    const char* Name;
    std::vector<std::string> Keys; // pressed while the choice is shown, before Enter
    int16_t Piece;
    const char* PieceName;
};

class PromotionTest : public PlayFixture, public testing::WithParamInterface<PromotionCase> {};

TEST_P(PromotionTest, ChosenPieceStandsOnTheBoardAndInTheRecord) {
    const PromotionCase& c = GetParam();
    // From a8 neither a queen, rook, bishop nor knight attacks the king on e6, so the record keeps
    // its hyphen whichever piece is chosen.
    SetUpPosition("8/P7/4k3/8/8/8/8/4K3 w - - 0 1", 0);
    G.CursorCol = 1;
    G.CursorRow = 7;
    EnterMove();
    // The first EnterMove selected the pawn on a7; with the cursor now on a8 the second one plays
    // the move and asks for the piece.
    G.CursorRow = 8;
    std::vector<std::string> keys = c.Keys;
    keys.push_back(Enter);
    // A key left over on purpose: the choice must end with Enter, and the final WaitKey must still
    // find this one.
    keys.push_back("a");
    HeadlessScriptKeys(keys);
    ScreenBlock left;
    SaveBlock(5, 100, 33, 199, left);

    EnterMove();

    EXPECT_EQ(Cell(1, 8), c.Piece);
    EXPECT_EQ(Cell(1, 7), EmptySquare);
    EXPECT_EQ(G.PromotionPiece, 0);
    // Column 0 is the border beside the a-file, where the pawn promotes; its cells must hold the
    // border code again once the choice is over.
    for (int row = 0; row <= 9; ++row)
        EXPECT_EQ(Cell(0, row), BorderCode) << row;
    EXPECT_EQ(G.CursorCol, 1);
    EXPECT_EQ(G.CursorRow, 8);
    ScreenBlock after;
    SaveBlock(5, 100, 33, 199, after);
    // Equal pixels mean that nothing of the choice is left in this part of the screen.
    EXPECT_EQ(after.Pixels, left.Pixels);
    EXPECT_EQ(RecordLines().back(), PlayerLine("1.   a7-a8", c.PieceName));
    EXPECT_EQ(WaitKey(), "a");
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PromotionTest,
    testing::Values(PromotionCase{"Queen", {}, Queen, "Queen"},
                    PromotionCase{"Rook", {Down}, Rook, "Rook"},
                    PromotionCase{"Bishop", {Down, Down}, Bishop, "Bishop"},
                    PromotionCase{"Knight", {Up}, Knight, "Knight"},
                    PromotionCase{"UpRoundToQueen", {Up, Up, Up, Up}, Queen, "Queen"},
                    PromotionCase{"OtherKeysChooseNothing", {Down, "a", " ", Up}, Queen, "Queen"}),
    CaseName());

// Closing the window while the choice is shown takes the piece under the
// cursor, so the move is complete when the game ends as Esc would end it.
TEST_F(MoveEntryTest, QuitDuringThePromotionChoiceTakesThePieceUnderTheCursor) {
    SetUpPosition("8/P7/4k3/8/8/8/8/4K3 w - - 0 1", 0);
    G.CursorCol = 1;
    G.CursorRow = 7;
    EnterMove();
    G.CursorRow = 8;
    // No Enter follows. After Down the script is used up, which the headless backend reports as
    // the player leaving, with the cursor one step below the queen, on the rook.
    HeadlessScriptKeys(std::vector<std::string>{Down});
    EnterMove();
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(Cell(1, 8), Rook);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(RecordLines().back(), PlayerLine("1.   a7-a8", "Rook"));
}

// Columns are stored columns, all on row 1. With Black the board is turned, so the king starts on
// column 4, and castling long takes it to column 6, which is file 9 - 6 = 3, the c-file.
struct CastlingCase {
    const char* Name;
    int16_t PlayerIsBlack;
    int16_t KingFrom, KingTo, RookFrom, RookTo;
    const char* MoveField;
};

class CastlingTest : public PlayFixture, public testing::WithParamInterface<CastlingCase> {};

TEST_P(CastlingTest, RookJumpsOverTheKing) {
    const CastlingCase& c = GetParam();
    SetUpPosition(c.PlayerIsBlack == 1 ? "r3k2r/p6p/8/8/8/8/P6P/R3K2R b KQkq - 0 1"
                                       : "r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq - 0 1",
                  c.PlayerIsBlack);
    ASSERT_EQ(Cell(c.KingFrom, 1), King);
    EnterPlayerMove(c.KingFrom, 1, c.KingTo, 1);
    EXPECT_EQ(Cell(c.KingTo, 1), King);
    EXPECT_EQ(Cell(c.RookTo, 1), Rook);
    EXPECT_EQ(Cell(c.RookFrom, 1), EmptySquare);
    EXPECT_EQ(Cell(c.KingFrom, 1), EmptySquare);
    EXPECT_EQ(G.PlayerKingCol, c.KingTo);
    EXPECT_EQ(G.PlayerKingRow, 1);
    // Castling uses up both of the player's rights, also the one on the side not castled to, and
    // leaves both of the computer's.
    EXPECT_EQ(CastleRightOf(1, -1), 0);
    EXPECT_EQ(CastleRightOf(1, 1), 0);
    EXPECT_EQ(CastleRightOf(-1, -1), 1);
    EXPECT_EQ(CastleRightOf(-1, 1), 1);
    EXPECT_EQ(RecordLines().back(), PlayerLine(c.MoveField));
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, CastlingTest,
                         testing::Values(CastlingCase{"WhiteShort", 0, 5, 7, 8, 6, "1.   e1-g1"},
                                         CastlingCase{"WhiteLong", 0, 5, 3, 1, 4, "1.   e1-c1"},
                                         CastlingCase{"BlackLong", 1, 4, 6, 8, 5, "1.   e8-c8"},
                                         CastlingCase{"BlackShort", 1, 4, 2, 1, 3, "1.   e8-g8"}),
                         CaseName());

// The last four fields are the rights expected after the move, 1 for kept and 0 for lost. The
// player has White in these cases, so direction -1 is the long side.
struct CornerCase {
    const char* Name;
    const char* Fen;
    int16_t FromCol, FromRow, ToCol, ToRow;
    int16_t PlayerLong, PlayerShort, ComputerLong, ComputerShort;
};

class RookCornerTest : public PlayFixture, public testing::WithParamInterface<CornerCase> {};

TEST_P(RookCornerTest, MovesFromAndOntoRookCornersTakeTheRights) {
    const CornerCase& c = GetParam();
    SetUpPosition(c.Fen, 0);
    EnterPlayerMove(c.FromCol, c.FromRow, c.ToCol, c.ToRow);
    // Proves that the move was played; a refused move would leave all the rights standing and the
    // checks below would mislead.
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(CastleRightOf(1, -1), c.PlayerLong);
    EXPECT_EQ(CastleRightOf(1, 1), c.PlayerShort);
    EXPECT_EQ(CastleRightOf(-1, -1), c.ComputerLong);
    EXPECT_EQ(CastleRightOf(-1, 1), c.ComputerShort);
}

// A rook going from a1 to a8 costs both sides the long right: the player's rook has left its
// corner and the computer's has been taken on its own. The bishop from b2 costs only the
// computer's short right.
INSTANTIATE_TEST_SUITE_P(
    Corners, RookCornerTest,
    testing::Values(CornerCase{"BishopTakesTheRookOnH8", "r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 0 1",
                               2, 2, 8, 8, 1, 1, 1, 0},
                    CornerCase{"RookFromA1TakesOnA8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 1,
                               1, 8, 0, 1, 0, 1},
                    CornerCase{"RookFromH1TakesOnH8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 8, 1,
                               8, 8, 1, 0, 1, 0},
                    CornerCase{"RookLeavesA1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 1, 1, 4,
                               0, 1, 1, 1}),
    CaseName());

TEST_F(MoveEntryTest, NoLegalMoveWhenEnterIsPressedEndsTheGame) {
    // Stalemate: the king on h8 is not attacked, but g8, g7 and h7 are all covered. No keys are
    // scripted, so the wait on the game-over screen ends the program, which arrives here as
    // ProgramEnd.
    SetUpPosition("7K/5k2/6q1/8/8/8/8/8 w - - 0 1", 0);
    G.CursorCol = 8;
    G.CursorRow = 8;
    EXPECT_THROW(EnterMove(), ProgramEnd);
    EXPECT_EQ(CountLinesStartingWith(" COMMENT:      End"), 1);
    EXPECT_EQ(G.PlyCount, 0);
}

// After a change of sides with a piece selected, the selected square can hold
// a piece that has no move; Enter must still reach the player's pieces.
TEST_F(MoveEntryTest, SelectionLeftOverFromAChangeOfSidesDoesNotBlockTheGame) {
    SetUpPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0);
    G.CursorCol = 5;
    G.CursorRow = 2;
    EnterMove();
    ASSERT_EQ(G.SelectedCol, 5);
    SwapSides();
    ComputerTurn();
    ASSERT_EQ(G.SideToMove, 1);
    // Column 5, row 2 was e2 when the pawn was selected; on the turned board it is d7, from which
    // the player has no move. Without this the test would not reach the case it is about.
    ASSERT_EQ(IsFromSquare(5, 2), 0);

    // The positive king code is now the black king, the only piece the player has after the
    // change, so the cursor is put on it before Enter.
    ASSERT_TRUE(FindCode(King, G.CursorCol, G.CursorRow));
    EnterMove();
    EXPECT_EQ(G.SelectedCol, G.CursorCol);
    EXPECT_EQ(G.SelectedRow, G.CursorRow);
}

} // namespace
