// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games through the program's own main loop on the headless backend:
// the player's keys are scripted, the computer answers from its book or its
// search, and what the game leaves behind (the board, the record, the saved
// game that the next start resumes) is checked against the rules and the
// record format.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class GameRunTest : public PlayFixture {};

int RunWithKeys(const std::vector<std::string>& keys) {
    HeadlessScriptKeys(keys);
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    return RunProgram(1, argv);
}

void Append(std::vector<std::string>& keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
}

// The keys that take the cursor from one square to another and press Enter.
std::vector<std::string> CursorTo(int& col, int& row, int toCol, int toRow) {
    std::vector<std::string> keys;
    for (; col < toCol; ++col)
        keys.push_back(Right);
    for (; col > toCol; --col)
        keys.push_back(Left);
    for (; row < toRow; ++row)
        keys.push_back(Up);
    for (; row > toRow; --row)
        keys.push_back(Down);
    keys.push_back(Enter);
    return keys;
}

// The title key, then the player's moves (board squares, the player white),
// starting from the cursor of a new game.
std::vector<std::string> KeysForMoves(const std::vector<Move>& moves) {
    std::vector<std::string> keys = {"a"};
    int col = 5, row = 3;
    for (const Move& move : moves) {
        Append(keys, CursorTo(col, row, move.FromCol, move.FromRow));
        Append(keys, CursorTo(col, row, move.ToCol, move.ToRow));
    }
    return keys;
}

struct RecordedMove {
    bool ByPlayer;
    int Number;
    Move Squares;
    char Separator;
};

// The move lines of the record, in order; square names read with the
// player white.
std::vector<RecordedMove> RecordedMoves() {
    std::vector<RecordedMove> moves;
    for (const std::string& line : RecordLines()) {
        const bool player = line.rfind("  PLAYER:", 0) == 0;
        if (!player && line.rfind("COMPUTER:", 0) != 0) continue;
        EXPECT_GE(line.size(), 24u) << line;
        if (line.size() < 24) continue;
        const std::string field = line.substr(14, 10);
        RecordedMove move{
            player, std::atoi(field.c_str()),
            Move{static_cast<int16_t>(field[5] - 'a' + 1), static_cast<int16_t>(field[6] - '0'),
                 static_cast<int16_t>(field[8] - 'a' + 1), static_cast<int16_t>(field[9] - '0')},
            field[7]};
        moves.push_back(move);
    }
    return moves;
}

bool Listed(const Move& move, int16_t listEnd) {
    for (int i = 1; i < listEnd; ++i) {
        const Move& m = G.MoveStack[i];
        if (m.FromCol == move.FromCol && m.FromRow == move.FromRow && m.ToCol == move.ToCol &&
            m.ToRow == move.ToRow) {
            return true;
        }
    }
    return false;
}

// The playing squares with en-passant marks read as empty squares.
BoardCopy PiecesOnly(const BoardCopy& board) {
    BoardCopy pieces = board;
    for (int16_t& cell : pieces) {
        if (cell == EnPassantMark || cell == -EnPassantMark) cell = EmptySquare;
    }
    return pieces;
}

// Plays the recorded moves again from the initial position by the rules,
// checking that each was legal for its side when it was played, and returns
// the position they lead to.
BoardCopy ReplayFromStart(const std::vector<RecordedMove>& moves) {
    SetUpPosition(InitialFen, 0);
    for (size_t i = 0; i < moves.size(); ++i) {
        const RecordedMove& m = moves[i];
        EXPECT_EQ(m.ByPlayer, i % 2 == 0) << "move " << i + 1;
        EXPECT_EQ(m.Number, static_cast<int>(i / 2 + 1)) << "move " << i + 1;
        G.SideToMove = m.ByPlayer ? 1 : -1;
        int16_t listEnd = 1;
        if (m.ByPlayer) {
            GeneratePlayerMoves(listEnd);
        } else {
            GenerateComputerMoves(listEnd);
        }
        EXPECT_TRUE(Listed(m.Squares, listEnd)) << "move " << i + 1 << " is not legal";
        const int16_t mover = Cell(m.Squares.FromCol, m.Squares.FromRow);
        const int16_t target = Cell(m.Squares.ToCol, m.Squares.ToRow);
        const bool capture = (std::abs(target) >= Pawn && std::abs(target) <= King) ||
                             (std::abs(target) == EnPassantMark && std::abs(mover) == Pawn);
        ApplyMove(m.Squares);
        const bool check = m.ByPlayer ? ComputerInCheck() == 1 : PlayerInCheck() == 1;
        EXPECT_EQ(m.Separator, check ? '+' : capture ? 'x' : '-') << "move " << i + 1;
    }
    return CopyBoard();
}

// The diagram lines the record shows for a board with the player white.
std::vector<std::string> ExpectedDiagram(const BoardCopy& board) {
    static const char* const Texts[] = {"cK ", "cQ ", "cR ", "cB ", "cN ", "cP ", "   ",
                                        "pP ", "pN ", "pB ", "pR ", "pQ ", "pK "};
    const std::string letters = "           A   B   C   D   E   F   G   H";
    const std::string rule = "         +---+---+---+---+---+---+---+---+";
    std::vector<std::string> lines = {
        "           c=Computer      p=Player", "           P=PAWN N=KNIGHT B=BISHOP",
        "           R=ROOK Q=QUEEN  K=KING", letters, "   BOARD:+---+---+---+---+---+---+---+---+"};
    for (int row = 8; row >= 1; --row) {
        std::string line(9, ' ');
        for (int col = 1; col <= 8; ++col) {
            const int16_t cell = board[(col - 1) * 8 + row - 1];
            line += "|";
            line += cell >= -6 && cell <= 6 ? Texts[cell + 6] : "   ";
        }
        line += "| " + std::to_string(row);
        lines.push_back(line);
        if (row > 1) lines.push_back(rule);
    }
    lines.push_back(rule);
    lines.push_back(letters);
    return lines;
}

// Three moves that stay legal whatever the computer answers: nothing of the
// computer's can reach f3 or c3 or give check in two moves.
const std::vector<Move> OpeningMoves = {{5, 2, 5, 4}, {7, 1, 6, 3}, {2, 1, 3, 3}};

TEST_F(GameRunTest, ShortGameAgainstTheSearchThenResumedAfterEscEsc) {
    std::vector<std::string> keys = KeysForMoves(OpeningMoves);
    Append(keys, {Esc, Esc});
    ASSERT_EQ(RunWithKeys(keys), 0);

    // Six moves, then the game left during play.
    EXPECT_EQ(G.PlyCount, 6);
    const BoardCopy finalBoard = CopyBoard();
    const std::vector<std::string> firstRun = RecordLines();
    // Left during play, after searches: the brake line and the speed line.
    ASSERT_GE(firstRun.size(), 2u);
    EXPECT_EQ(firstRun[firstRun.size() - 2].rfind("   BRAKE:     01-02-2026    10:", 0), 0u);
    EXPECT_EQ(firstRun.back().rfind("   SPEED:      ", 0), 0u) << firstRun.back();
    EXPECT_NE(firstRun.back().find(" moves/sek."), std::string::npos) << firstRun.back();
    const std::vector<RecordedMove> moves = RecordedMoves();
    ASSERT_EQ(moves.size(), 6u);
    for (size_t i = 0; i < OpeningMoves.size(); ++i) {
        const Move& played = moves[2 * i].Squares;
        EXPECT_EQ(MoveName(played), MoveName(OpeningMoves[i])) << "player's move " << i + 1;
    }
    // No book: the computer's lines carry the search's score and count.
    for (const std::string& line : firstRun) {
        if (line.rfind("COMPUTER:", 0) != 0) continue;
        EXPECT_EQ(line.substr(28, 1), "(") << line;
        EXPECT_NE(line.find(" moves"), std::string::npos) << line;
    }
    EXPECT_EQ(PiecesOnly(ReplayFromStart(moves)), PiecesOnly(finalBoard));

    // The next start continues the same game.
    HeadlessReset();
    FullReset();
    ASSERT_EQ(RunWithKeys({"a", Esc, Esc}), 0);
    EXPECT_EQ(G.PlyCount, 6);
    EXPECT_EQ(CopyBoard(), finalBoard);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), firstRun.size() + 24);
    for (size_t i = 0; i < firstRun.size(); ++i)
        EXPECT_EQ(lines[i], firstRun[i]);
    EXPECT_EQ(lines[firstRun.size()].rfind("CONTINUE:     01-02-2026    10:00:", 0), 0u)
        << lines[firstRun.size()];
    const std::vector<std::string> diagram = ExpectedDiagram(finalBoard);
    for (size_t i = 0; i < diagram.size(); ++i) {
        EXPECT_EQ(lines[firstRun.size() + 1 + i], diagram[i]);
    }
    EXPECT_EQ(lines.back().rfind("   BRAKE:     01-02-2026    10:", 0), 0u) << lines.back();
}

// Backspace before the first move: the computer opens with the white pieces
// that were the player's, and the player answers with black, whose knight
// from b8 stands on the stored board at column 7, row 1.
TEST_F(GameRunTest, BackspaceAtTheStartGivesTheComputerWhite) {
    std::vector<std::string> keys = {"a", Backspace};
    int col = 5, row = 3;
    Append(keys, CursorTo(col, row, 7, 1));
    Append(keys, CursorTo(col, row, 6, 3));
    Append(keys, {Esc, Esc});
    ASSERT_EQ(RunWithKeys(keys), 0);

    EXPECT_EQ(G.PlayerIsBlack, 1);
    EXPECT_EQ(G.PlyCount, 3);
    EXPECT_EQ(G.PlayerColourBase, 0);
    EXPECT_EQ(G.ComputerColourBase, 20);
    EXPECT_EQ(Cell(6, 3), Knight);
    EXPECT_EQ(Cell(7, 1), EmptySquare);
    EXPECT_EQ(Cell(4, 1), King);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[4], Zoned({" COMMENT:", "Turn.", "", "", ""}));
    // The computer's moves are White's; its first reply to the knight is
    // the third move of the game.
    ASSERT_EQ(lines[5].rfind("COMPUTER:     1.   ", 0), 0u) << lines[5];
    EXPECT_TRUE(lines[5][20] == '1' || lines[5][20] == '2') << lines[5];
    EXPECT_EQ(lines[6], PlayerLine("1.   b8-c6"));
    EXPECT_EQ(lines[7].rfind("COMPUTER:     2.   ", 0), 0u) << lines[7];
    EXPECT_EQ(lines[8].rfind("   BRAKE:", 0), 0u) << lines[8];
}

// Lines of the book, each an 80-byte record, in descending order.
void WriteBook(const std::vector<std::string>& lines) {
    std::ofstream book("avaukset.rnd", std::ios::binary);
    for (std::string line : lines) {
        line.resize(80, ' ');
        book << line;
    }
}

// Equal byte for byte, except that a '#' of the expected text stands for
// any digit: the seconds of the record's clock times.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << actual;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '#') {
            EXPECT_TRUE(actual[i] >= '0' && actual[i] <= '9') << "byte " << i << "\n" << actual;
        } else {
            ASSERT_EQ(actual[i], expected[i]) << "byte " << i << "\n" << actual;
        }
    }
}

// The record of two book move pairs, up to the last move.
const std::string BookGameRecord = " PROGRAM:     MORVELIN.EXE\r\n"
                                   " VERSION:     v:6.8\r\n"
                                   "   PARAM:     \r\n"
                                   "   START:     01-02-2026    10:00:00\r\n"
                                   "  PLAYER:     1.   e2-e4                                \r\n"
                                   "COMPUTER:     1.   e7-e5    (from book)                 \r\n"
                                   "  PLAYER:     2.   g1-f3                                \r\n"
                                   "COMPUTER:     2.   b8-c6    (from book)                 \r\n";

TEST_F(GameRunTest, BookGameRecordIsWrittenByteForByte) {
    WriteBook({"g1f3d7d5", "e2e4e7e5g1f3b8c6", "d2d4d7d5"});
    std::vector<std::string> keys = KeysForMoves({{5, 2, 5, 4}, {7, 1, 6, 3}});
    Append(keys, {Esc, Esc});
    ASSERT_EQ(RunWithKeys(keys), 0);

    ExpectSameBytes(FileText("lastgame.txt"),
                    BookGameRecord + "   BRAKE:     01-02-2026    10:00:##\r\n");
    EXPECT_EQ(G.MoveText, "e2e4e7e5g1f3b8c6");
    EXPECT_EQ(G.PlyCount, 4);
    EXPECT_EQ(Cell(3, 6), -Knight);
    EXPECT_EQ(Cell(5, 5), -Pawn);
    EXPECT_EQ(Cell(6, 3), Knight);
    EXPECT_EQ(Cell(5, 4), Pawn);
}

// Killed after the book game's second move pair, before any end screen:
// the record ends with the last move, and the saved game is the one written
// after that move, word for word.
TEST_F(GameRunTest, BookGameKilledInPlayIsSavedAfterItsLastMoveByteForByte) {
    WriteBook({"g1f3d7d5", "e2e4e7e5g1f3b8c6", "d2d4d7d5"});
    ASSERT_TRUE(RunScriptedAndKilled(IdleScript(KeysForMoves({{5, 2, 5, 4}, {7, 1, 6, 3}}))));

    ExpectSameBytes(FileText("lastgame.txt"), BookGameRecord);

    // The words before the history: colours, flag 1, format 68, no solving;
    // the squares column by column; the cursor on f3 where the player left
    // it; the castling rights (the spare row 0: the player to move); book
    // phase, the marks of both double steps, four plies, nothing taken, the
    // computer's b8-c6 and the three entries of the history since the last pawn
    // move.
    std::vector<int16_t> words = {0, 20, 0, 1, 68, 0};
    const int16_t columns[8][8] = {{4, 1, 0, 0, 0, 0, -1, -4},  {2, 1, 0, 0, 0, 0, -1, 0},
                                   {3, 1, 0, 0, 0, -2, -1, -3}, {5, 1, 0, 0, 0, 0, -1, -5},
                                   {6, 0, 0, 1, -1, 0, 0, -6},  {3, 1, 2, 0, 0, 0, -1, -3},
                                   {0, 1, 0, 0, 0, 0, -1, -2},  {4, 1, 0, 0, 0, 0, -1, -4}};
    for (const auto& column : columns)
        words.insert(words.end(), column, column + 8);
    const std::vector<int16_t> rest = {6, 3, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0,
                                       1, 0, 5, 5, 4, 0, 2, 8, 3, 6, 3};
    words.insert(words.end(), rest.begin(), rest.end());
    std::string expected;
    for (const int16_t word : words) {
        expected += static_cast<char>(word & 0xFF);
        expected += static_cast<char>((word >> 8) & 0xFF);
    }
    const std::string saved = FileText("tilanne.bin");
    ASSERT_EQ(saved.size(), 186u + 3 * 34 + 16 * 2);
    ExpectSameBytes(saved.substr(0, 186), expected);
    std::string moveText;
    for (size_t at = 186 + 3 * 34; at < saved.size(); at += 2) {
        EXPECT_EQ(saved[at + 1], '\0');
        moveText += saved[at];
    }
    EXPECT_EQ(moveText, "e2e4e7e5g1f3b8c6");

    // The next start goes on from there.
    ASSERT_EQ(RunWithKeys({"a", Esc, Esc}), 0);
    EXPECT_EQ(G.PlyCount, 4);
    EXPECT_EQ(G.MoveText, "e2e4e7e5g1f3b8c6");
    EXPECT_EQ(Cell(3, 6), -Knight);
}

} // namespace
