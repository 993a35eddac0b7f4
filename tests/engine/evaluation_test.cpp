// SPDX-License-Identifier: GPL-3.0-or-later
// PrepareEvaluation: material balance, game phase and the six tables.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine_fixture.h"
#include "rules/board.h"

namespace {

// A table of the board as it is read: the top row first, columns 1 to 8.
using BoardTable = int[8][8];
int At(const BoardTable& table, int col, int row) {
    return table[8 - row][col - 1];
}

// ASSERT_TRUE needs a void function and leaves just this helper on a bad FEN; the calling test
// goes on with whatever G then holds.
void PrepareFromFen(const std::string& fen, int16_t phase) {
    std::string error;
    ASSERT_TRUE(SetPositionFromFen(fen, 0, error)) << error;
    G.GamePhase = phase;
    PrepareEvaluation();
}

TEST(Evaluation, OpeningPieceTablesAreRowPlusColumnTerms) {
    PrepareFromFen(InitialFen, 1);
    // Index 0 is padding so that the arrays can be read with board coordinates. The computer's row
    // terms mirror the player's: row r of one equals row 9 - r of the other.
    const int columnTerm[9] = {0, 8, 10, 12, 14, 16, 14, 12, 10};
    const int playerRow[9] = {0, 13, 15, 15, 13, 11, 9, 7, 5};
    const int computerRow[9] = {0, 5, 7, 9, 11, 13, 15, 15, 13};
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            EXPECT_EQ(G.PlayerPieceTable[c][r], columnTerm[c] + playerRow[r]) << c << "," << r;
            EXPECT_EQ(G.ComputerPieceTable[c][r], columnTerm[c] + computerRow[r]) << c << "," << r;
        }
    }
    // Column 5 gives 16 and row 2 gives 15; the computer's corner below is 8 + 5.
    EXPECT_EQ(G.PlayerPieceTable[5][2], 31);
    EXPECT_EQ(G.ComputerPieceTable[1][1], 13);
}

TEST(Evaluation, KingTablesScaleWithThePhase) {
    // By row (entries 1 to 8), the same on every column: each king is kept home.
    struct Case {
        int16_t Phase;
        int PlayerRows[9];
        int ComputerRows[9];
    };
    for (const Case& c :
         {Case{0, {0, 48, 42, 36, 30, 24, 18, 12, 6}, {0, 6, 12, 18, 24, 30, 36, 42, 48}},
          Case{1, {0, 40, 35, 30, 25, 20, 15, 10, 5}, {0, 5, 10, 15, 20, 25, 30, 35, 40}},
          Case{2, {0, 32, 28, 24, 20, 16, 12, 8, 4}, {0, 4, 8, 12, 16, 20, 24, 28, 32}}}) {
        PrepareFromFen(InitialFen, c.Phase);
        for (int col = 1; col <= 8; ++col) {
            for (int row = 1; row <= 8; ++row) {
                EXPECT_EQ(G.PlayerKingTable[col][row], c.PlayerRows[row]) << c.Phase;
                EXPECT_EQ(G.ComputerKingTable[col][row], c.ComputerRows[row]) << c.Phase;
            }
        }
    }
}

TEST(Evaluation, OpeningPawnTablesHoldOnlyTheTwoMarkedCells) {
    PrepareFromFen(InitialFen, 0);
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            EXPECT_EQ(G.PlayerPawnTable[c][r], c == 6 && r == 7 ? -10 : 0);
            EXPECT_EQ(G.ComputerPawnTable[c][r], c == 6 && r == 2 ? -10 : 0);
        }
    }
}

TEST(Evaluation, BalanceCountsPiecesNotMarksOrKings) {
    PrepareFromFen(InitialFen, 1);
    EXPECT_EQ(G.MaterialBalance, 0);
    EXPECT_EQ(G.GamePhase, 1);
    // The player has won a knight; an en-passant mark is not material.
    PrepareFromFen("r1bqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1);
    // Without a mark on e3 the balance below would prove nothing about marks.
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
    EXPECT_EQ(G.MaterialBalance, 600);
}

TEST(Evaluation, PhaseAdvancesByPlyCountAndMaterial) {
    std::string error;
    ASSERT_TRUE(SetPositionFromFen(InitialFen, 0, error));
    G.GamePhase = 1;
    G.PlyCount = 18;
    PrepareEvaluation();
    EXPECT_EQ(G.GamePhase, 1);
    // Phase 1 is carried over from the call above, so the ply count alone causes the step: 18 is
    // still the opening, 19 is past it.
    G.PlyCount = 19;
    PrepareEvaluation();
    EXPECT_EQ(G.GamePhase, 2);
    // Six pawns and pieces for the computer: the endgame, even from phase 0.
    PrepareFromFen("4k3/pppppp2/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0);
    EXPECT_EQ(G.GamePhase, 3);
    // An endgame with a difference above 3800 is phase 4, reached through
    // phase 3 in the same call; it stays there.
    PrepareFromFen("4k3/8/8/8/8/8/8/QQQK4 w - - 0 1", 1);
    // Three queens at 1600; further down, two queens and a bishop make 3200 + 600.
    EXPECT_EQ(G.MaterialBalance, 4800);
    EXPECT_EQ(G.GamePhase, 4);
    PrepareEvaluation();
    EXPECT_EQ(G.GamePhase, 4);
    // Exactly 3800 is not enough.
    PrepareFromFen("4k3/8/8/8/8/8/8/QQBK4 w - - 0 1", 1);
    EXPECT_EQ(G.MaterialBalance, 3800);
    EXPECT_EQ(G.GamePhase, 3);
}

TEST(Evaluation, EndgameWithPlayerWellAheadDrawsTowardTheComputersKing) {
    // Player: king a1, rook h2, pawn b2, bishop c1; computer: king e5, pawn a7.
    // Balance 200 + 1000 + 600 - 200 = 1600.
    PrepareFromFen("8/p7/8/4k3/8/8/1P5R/K1B5 w - - 0 1", 3);
    ASSERT_EQ(G.MaterialBalance, 1600);
    ASSERT_EQ(G.GamePhase, 3);
    // Highest on the computer's king, on e5.
    const BoardTable towardE5 = {
        {27, 30, 33, 36, 39, 36, 33, 30}, {30, 33, 36, 39, 42, 39, 36, 33},
        {33, 36, 39, 42, 45, 42, 39, 36}, {36, 39, 42, 45, 48, 45, 42, 39},
        {33, 36, 39, 42, 45, 42, 39, 36}, {30, 33, 36, 39, 42, 39, 36, 33},
        {27, 30, 33, 36, 39, 36, 33, 30}, {24, 27, 30, 33, 36, 33, 30, 27},
    };
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            EXPECT_EQ(G.PlayerPawnTable[c][r], r);
            EXPECT_EQ(G.ComputerPawnTable[c][r], 9 - r);
            EXPECT_EQ(G.PlayerKingTable[c][r], At(towardE5, c, r)) << c << "," << r;
        }
    }
    const int centring[9] = {0, 9, 11, 13, 15, 15, 13, 11, 9};
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(G.ComputerKingTable[2][r], centring[r]);
    // (8 - |r - 5|) x 1600 / 500 + 3 x (8 - |c - 5|): fractions round to even.
    EXPECT_EQ(G.PlayerPieceTable[5][5], 26 + 24); // 25.6 + 24
    EXPECT_EQ(G.PlayerPieceTable[1][1], 13 + 12); // 12.8 + 12
    EXPECT_EQ(G.PlayerPieceTable[8][3], 19 + 15); // 19.2 + 15
    EXPECT_EQ(G.PlayerPieceTable[3][8], 16 + 18); // 16.0 + 18
}

TEST(Evaluation, EndgameOtherwiseDrawsTheComputerTowardThePlayersKing) {
    // Computer ahead: king d4 and queen against the player's king b7... from
    // the player's side the balance is negative.
    PrepareFromFen("8/1K6/8/8/3k4/8/8/6q1 w - - 0 1", 1);
    ASSERT_EQ(G.MaterialBalance, -1600);
    ASSERT_EQ(G.GamePhase, 3);
    // Highest on the player's king, on b7.
    const BoardTable towardB7 = {
        {42, 45, 42, 39, 36, 33, 30, 27}, {45, 48, 45, 42, 39, 36, 33, 30},
        {42, 45, 42, 39, 36, 33, 30, 27}, {39, 42, 39, 36, 33, 30, 27, 24},
        {36, 39, 36, 33, 30, 27, 24, 21}, {33, 36, 33, 30, 27, 24, 21, 18},
        {30, 33, 30, 27, 24, 21, 18, 15}, {27, 30, 27, 24, 21, 18, 15, 12},
    };
    const int centring[9] = {0, 9, 11, 13, 15, 15, 13, 11, 9};
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            EXPECT_EQ(G.ComputerKingTable[c][r], At(towardB7, c, r)) << c << "," << r;
            EXPECT_EQ(G.ComputerPieceTable[c][r], At(towardB7, c, r)) << c << "," << r;
            EXPECT_EQ(G.PlayerKingTable[c][r], centring[r]);
        }
    }
}

TEST(Evaluation, BalanceOfExactlyOneRookReversesPawnsAndClearsTheRest) {
    PrepareFromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1);
    ASSERT_EQ(G.MaterialBalance, 1000);
    ASSERT_EQ(G.GamePhase, 3);
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            // The direction is the opposite of the two-sided endgame above: a player's pawn on row
            // 2 is worth 7, on row 7 just 2.
            EXPECT_EQ(G.PlayerPawnTable[c][r], 9 - r);
            EXPECT_EQ(G.ComputerPawnTable[c][r], r);
            EXPECT_EQ(G.PlayerKingTable[c][r], 0);
            EXPECT_EQ(G.ComputerKingTable[c][r], 0);
            EXPECT_EQ(G.PlayerPieceTable[c][r], 0);
            EXPECT_EQ(G.ComputerPieceTable[c][r], 0);
        }
    }
}

TEST(Evaluation, TablesNotNamedByARuleKeepTheirValues) {
    // Player ahead: the computer's piece table is left as the opening wrote it.
    PrepareFromFen(InitialFen, 1);
    // This is 14 + 15 = 29, from the opening's column and row terms.
    const int16_t openingValue = G.ComputerPieceTable[4][6];
    std::string error;
    ASSERT_TRUE(SetPositionFromFen("8/p7/8/4k3/8/8/1P5R/K1B5 w - - 0 1", 0, error));
    G.GamePhase = 3;
    // Written again after loading, so the result doesn't depend on whether loading a position
    // touches the tables.
    G.ComputerPieceTable[4][6] = openingValue;
    PrepareEvaluation();
    EXPECT_EQ(G.ComputerPieceTable[4][6], openingValue);
}

} // namespace
