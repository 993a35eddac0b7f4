// SPDX-License-Identifier: GPL-3.0-or-later
// TrialMove make and undo, its equality with the rules' mover, and the
// MoveGain terms added while a move is made.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/trial_move.h"
#include "engine_fixture.h"
#include "rules/rules_fixture.h"
#include "support/positions.h"

namespace {

constexpr int16_t Mobility = 17;

// Makes the move with the gain terms, checks the undo restores everything,
// and returns the capture term plus the other terms.
template <int Side> int Gain(const std::string& text) {
    const Move move = BoardMove(text);
    const SearchSnapshot before = TakeSnapshot();
    const int capture = CaptureTerm<Side>(Cell(move.ToCol, move.ToRow));
    TrialUndo undo;
    const int rest = MakeTrialMove<Side, true>(move, undo, Mobility);
    UndoTrialMove<Side>(undo);
    ExpectUnchanged(before);
    return capture + rest;
}

int16_t ComputerKingTableAt(const std::string& square) {
    const Move m = BoardMove(square + square);
    return G.ComputerKingTable[m.FromCol][m.FromRow];
}

TEST(MoveGain, CastlingGains100AndNeverPaysForItsRights) {
    // Computer black, phase 1: the king table is the same along a row.
    SetUpComputerToMove("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1");
    EXPECT_EQ(Gain<ComputerSide>("e8g8"), 100 + Mobility);
    EXPECT_EQ(Gain<ComputerSide>("e8c8"), 100 + Mobility);

    const Move castle = BoardMove("e8g8");
    TrialUndo undo;
    MakeTrialMove<ComputerSide, true>(castle, undo, Mobility);
    EXPECT_EQ(Cell(7, 8), -King);
    EXPECT_EQ(Cell(6, 8), -Rook);
    EXPECT_EQ(Cell(8, 8), EmptySquare);
    EXPECT_EQ(CastleRightOf(-1, -1), 0);
    EXPECT_EQ(CastleRightOf(-1, 1), 0);
    UndoTrialMove<ComputerSide>(undo);
    EXPECT_EQ(Cell(8, 8), -Rook);
    EXPECT_EQ(CastleRightOf(-1, 1), 1);
}

TEST(MoveGain, KingMoveWithRightsKeptCosts50PerRightBeforeTheMiddleGame) {
    SetUpComputerToMove("r3k2r/pppp1ppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1");
    const int table = ComputerKingTableAt("e7") - ComputerKingTableAt("e8");
    EXPECT_EQ(table, -5); // phase 1: row x 5
    EXPECT_EQ(Gain<ComputerSide>("e8e7"), -100 + table + Mobility);
    CastleRightOf(-1, -1) = 0;
    EXPECT_EQ(Gain<ComputerSide>("e8e7"), -50 + table + Mobility);

    // From the middle game on the rights cost nothing.
    CastleRightOf(-1, -1) = 1;
    G.GamePhase = 2;
    PrepareEvaluation();
    EXPECT_EQ(Gain<ComputerSide>("e8e7"), -4 + Mobility);
}

TEST(MoveGain, PromotionGainsThePawnTableAtTheFromSquareAnd1300) {
    // The computer's pawn on f2 stands on the one -10 cell of its table.
    SetUpComputerToMove("rnbqkbnr/ppppp1pp/8/8/8/8/PPPPPp1P/RNBQ3K b - - 0 1");
    ASSERT_EQ(G.ComputerPawnTable[6][2], -10);
    EXPECT_EQ(Gain<ComputerSide>("f2f1"), -10 + 1300 + Mobility);

    const Move move = BoardMove("f2f1");
    TrialUndo undo;
    MakeTrialMove<ComputerSide, true>(move, undo, Mobility);
    EXPECT_EQ(Cell(6, 1), -Queen);
    UndoTrialMove<ComputerSide>(undo);
    EXPECT_EQ(Cell(6, 2), -Pawn);
    EXPECT_EQ(Cell(6, 1), EmptySquare);
}

TEST(MoveGain, PlayerPromotionCaptureAddsTheCapturedPiece) {
    SetUpPlayerToMove("3rk3/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(Gain<PlayerSide>("e7d8"), 1000 + G.PlayerPawnTable[5][7] + 1300 + Mobility);
}

TEST(MoveGain, CornersCostAndGain70PerRight) {
    SetUpComputerToMove("r3k3/1ppppppp/8/8/8/8/1PPPPPPP/R3K3 b Qq - 0 1");
    ASSERT_EQ(CastleRightOf(-1, -1), 1);
    // The computer's rook leaves its corner (1, 8).
    const Move leave = BoardMove("a8a3");
    const int pieceTable =
        G.ComputerPieceTable[leave.ToCol][leave.ToRow] - G.ComputerPieceTable[1][8];
    EXPECT_EQ(Gain<ComputerSide>("a8a3"), -70 + pieceTable + Mobility);
    TrialUndo undo;
    MakeTrialMove<ComputerSide, true>(leave, undo, Mobility);
    EXPECT_EQ(CastleRightOf(-1, -1), 0);
    UndoTrialMove<ComputerSide>(undo);
    EXPECT_EQ(CastleRightOf(-1, -1), 1);

    // The player's rook captures on that corner.
    SetUpPlayerToMove("r3k3/1ppppppp/8/8/8/8/1PPPPPPP/R3K3 w Qq - 0 1");
    const int playerTable = G.PlayerPieceTable[1][8] - G.PlayerPieceTable[1][1];
    // The player's rook also leaves its own corner with its right: -70.
    EXPECT_EQ(Gain<PlayerSide>("a1a8"), 1000 + 70 - 70 + playerTable + Mobility);
    MakeTrialMove<PlayerSide, true>(BoardMove("a1a8"), undo, Mobility);
    EXPECT_EQ(CastleRightOf(-1, -1), 0);
    EXPECT_EQ(CastleRightOf(1, -1), 0);
    UndoTrialMove<PlayerSide>(undo);
    EXPECT_EQ(CastleRightOf(-1, -1), 1);
    EXPECT_EQ(CastleRightOf(1, -1), 1);
}

TEST(MoveGain, KingLeavingItsCornerHasAlreadyLostItsRights) {
    // Rights can only be held with the king at home; give the corner king one
    // to see that the king term clears it before the corner term reads it.
    SetUpComputerToMove("7k/8/8/8/8/8/8/K7 b - - 0 1");
    G.GamePhase = 1;
    CastleRightOf(-1, 1) = 1;
    const int table = ComputerKingTableAt("h7") - ComputerKingTableAt("h8");
    EXPECT_EQ(Gain<ComputerSide>("h8h7"), -50 + table + Mobility);
}

TEST(TrialMove, EnPassantTakesTheVictimAndUndoPutsItBack) {
    // The computer's pawn went d7-d5; its mark stands on d6.
    SetUpPlayerToMove("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    ASSERT_EQ(Cell(4, 6), -EnPassantMark);
    const SearchSnapshot before = TakeSnapshot();
    const Move capture = BoardMove("e5d6");
    EXPECT_EQ(CaptureTerm<PlayerSide>(Cell(4, 6)), 200);
    TrialUndo undo;
    MakeTrialMove<PlayerSide, true>(capture, undo, Mobility);
    EXPECT_EQ(Cell(4, 5), EmptySquare);
    EXPECT_EQ(Cell(4, 6), Pawn);
    UndoTrialMove<PlayerSide>(undo);
    ExpectUnchanged(before);
}

TEST(TrialMove, DoubleStepPlacesTheMarkAndUndoRemovesIt) {
    SetUpComputerToMove("4k3/3p4/8/8/8/8/8/4K3 b - - 0 1");
    G.ComputerMarkCol = 2;
    const SearchSnapshot before = TakeSnapshot();
    TrialUndo undo;
    MakeTrialMove<ComputerSide, false>(BoardMove("d7d5"), undo, 0);
    EXPECT_EQ(Cell(4, 6), -EnPassantMark);
    EXPECT_EQ(G.ComputerMarkCol, 4);
    UndoTrialMove<ComputerSide>(undo);
    ExpectUnchanged(before);
}

TEST(TrialMove, ASliderOntoTheMarkTakesNoPawn) {
    SetUpPlayerToMove("4k3/8/R7/3pP3/8/8/8/4K3 w - d6 0 1");
    TrialUndo undo;
    MakeTrialMove<PlayerSide, false>(BoardMove("a6d6"), undo, 0);
    EXPECT_EQ(Cell(4, 6), Rook);
    EXPECT_EQ(Cell(4, 5), -Pawn) << "only a pawn takes en passant";
    UndoTrialMove<PlayerSide>(undo);
    EXPECT_EQ(Cell(4, 6), -EnPassantMark);
}

TEST(TrialMove, UnscoredMakeChangesTheBoardTheSameWay) {
    SetUpComputerToMove("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1");
    for (const char* text : {"e8g8", "e8c8", "a8b8", "h8f8", "e8f8", "b7b5"}) {
        const Move move = BoardMove(text);
        TrialUndo scored, unscored;
        MakeTrialMove<ComputerSide, true>(move, scored, Mobility);
        const SearchSnapshot afterScored = TakeSnapshot();
        UndoTrialMove<ComputerSide>(scored);
        MakeTrialMove<ComputerSide, false>(move, unscored, Mobility);
        ExpectUnchanged(afterScored);
        UndoTrialMove<ComputerSide>(unscored);
    }
}

// What a move of either mover may change besides the side to move, which
// the trial leaves to its caller.
struct MoverState {
    Position Cells;
    bool operator==(const MoverState& other) const {
        const Position& a = Cells;
        const Position& b = other.Cells;
        PositionWide wideA = a;
        const PositionWide& wideB = b;
        wideA.SideToMove = wideB.SideToMove;
        return std::memcmp(a.Board, b.Board, sizeof a.Board) == 0 && wideA == wideB;
    }
};

MoverState CurrentState() {
    return {G};
}

// Both movers on one move of Side from the current position: the same board,
// rights, marks and king caches after the move, and the position of before
// after taking it back, except that the trial leaves the mover's king cache
// where its king went (a hint the king finders verify).
template <int Side> void ExpectTrialMatchesRules(const Move& move, const std::string& where) {
    const MoverState before = CurrentState();
    MoveUndo undo;
    MakeMove(move, undo);
    const MoverState byRules = CurrentState();
    UnmakeMove(undo);
    ASSERT_TRUE(CurrentState() == before) << where;

    TrialUndo trial;
    MakeTrialMove<Side, true>(move, trial, 0);
    ASSERT_TRUE(CurrentState() == byRules) << where << ": made differently";
    UndoTrialMove<Side>(trial);
    MoverState expected = before;
    if (undo.Moved == Side * King) {
        int16_t& col =
            Side == PlayerSide ? expected.Cells.PlayerKingCol : expected.Cells.ComputerKingCol;
        int16_t& row =
            Side == PlayerSide ? expected.Cells.PlayerKingRow : expected.Cells.ComputerKingRow;
        col = move.ToCol;
        row = move.ToRow;
    }
    ASSERT_TRUE(CurrentState() == expected) << where << ": taken back differently";
    // The trial leaves the cache as a hint; the rules' own state goes on.
    SetPosition(before.Cells);
}

TEST(TrialMove, EqualsTheRulesMoverForEveryLegalMoveAlongRandomGames) {
    const char* const fens[] = {
        InitialFen, Kiwipete, Position4, Position3, "4k3/1P4p1/8/2pP4/8/8/1p4P1/R3K2R w KQ c6 0 1",
    };
    std::mt19937 random(2026);
    int compared = 0;
    for (const char* fen : fens) {
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            SetUpFen(fen, playerIsBlack);
            for (int ply = 0; ply < 100; ++ply) {
                const int side = G.SideToMove;
                const int16_t next = GenerateForSideToMove();
                if (next == 1) break;
                for (int i = 1; i < next; ++i) {
                    std::ostringstream where;
                    where << fen << " (player black " << playerIsBlack << ") ply " << ply << " "
                          << MoveName(G.MoveStack[i]);
                    if (side > 0)
                        ExpectTrialMatchesRules<PlayerSide>(G.MoveStack[i], where.str());
                    else
                        ExpectTrialMatchesRules<ComputerSide>(G.MoveStack[i], where.str());
                    ++compared;
                }
                ApplyMove(G.MoveStack[1 + random() % (next - 1)]);
            }
        }
    }
    EXPECT_GT(compared, 10000);
}

} // namespace
