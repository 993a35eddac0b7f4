// SPDX-License-Identifier: GPL-3.0-or-later
// MateSolver, MateDefence, MateAttack and LacksMatingForce: mates in one,
// two and three with their comment lines, mate-solver mode, the dropped
// stalemate, the widening and the limits.
#include <gtest/gtest.h>

#include "display/screen.h"
#include "engine_fixture.h"
#include "support/positions.h"

namespace {

class MateSolverTest : public TempDirectoryTest {
  protected:
    static Move Solve() {
        Move m{};
        MateSolver(m.FromCol, m.FromRow, m.ToCol, m.ToRow);
        return m;
    }
    // The move mates: afterwards the player is in check without a reply.
    static bool Mates(const Move& move) {
        const GameState saved = G;
        ApplyMove(move);
        int16_t end = 3000;
        GeneratePlayerMoves(end);
        const bool mate = end == 3000 && PlayerInCheck() == 1;
        G = saved;
        return mate;
    }
    // The five text cells at the top right against `text` drawn there in
    // the solver's colours.
    static void ExpectSolverText(const std::string& text) {
        const std::vector<int> shown = TopRightCells();
        FillBox(280, 0, 319, 7, 0);
        LocateText(1, 36);
        DrawShadedText(text, 30, 30);
        EXPECT_EQ(shown, TopRightCells()) << "expected \"" << text << "\"";
    }
    static std::vector<int> TopRightCells() {
        std::vector<int> pixels;
        for (int y = 0; y < 8; ++y)
            for (int x = 280; x < 320; ++x)
                pixels.push_back(ReadPixel(x, y));
        return pixels;
    }
    // The LEVEL gauge shows the negative level -lit: the top `lit` segments.
    static void ExpectNegativeLevel(int lit) {
        for (int i = 1; i <= 21; ++i) {
            const int base = i % 2 == 0 ? G.PlayerColourBase : G.ComputerColourBase;
            const bool on = 21 - i < lit;
            EXPECT_EQ(ReadPixel(290, 122 - 5 * i), base + (on ? 13 : 7)) << "segment " << i;
        }
    }
};

TEST_F(MateSolverTest, MateInOneIsFoundByTheFirstPassWithoutAComment) {
    // Qd3-c2 would stalemate and comes first in the list; it is dropped.
    SetUpComputerToMove("8/8/8/8/8/1k1q4/8/K7 b - - 0 1");
    const std::vector<Move> moves = ComputerLegalMoves();
    const Move stalemate = BoardMove("d3c2");
    size_t stalemateAt = moves.size(), firstMateAt = moves.size();
    for (size_t i = 0; i < moves.size(); ++i) {
        if (SameMove(moves[i], stalemate)) stalemateAt = i;
        if (firstMateAt == moves.size() && Mates(moves[i])) firstMateAt = i;
    }
    ASSERT_LT(stalemateAt, firstMateAt);

    const Move m = Solve();
    EXPECT_TRUE(SameMove(m, moves[firstMateAt]));
    EXPECT_EQ(G.SolveCounter, 1);
    EXPECT_TRUE(CommentNotes().empty());
    ExpectNegativeLevel(2);
}

TEST_F(MateSolverTest, MateInTwoWritesTheCommentOfItsDepth) {
    // Qd8+ Bxd8 Re8#.
    SetUpComputerToMove("r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1");
    const Move m = Solve();
    EXPECT_TRUE(SameMove(m, BoardMove("d5d8")));
    EXPECT_EQ(CommentNotes(), std::vector<std::string>{"...1"});
    ExpectNegativeLevel(4);
}

TEST_F(MateSolverTest, MateInThreeWritesTheCommentOfItsDepth) {
    // Bb5+ c6 Qe6+ Qe7 Qxe7#.
    SetUpComputerToMove("r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1");
    const Move m = Solve();
    EXPECT_TRUE(SameMove(m, BoardMove("c4b5")));
    EXPECT_EQ(CommentNotes(), std::vector<std::string>{"...2"});
}

TEST_F(MateSolverTest, SolveModeCountsTheMateMovesDown) {
    SetUpComputerToMove("r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1");
    G.ModeText = SolveModeText;
    G.SolveCounter = 100;
    G.MateMoveLimit = 2;
    G.SolverWidth = 0;
    const Move first = Solve();
    EXPECT_TRUE(SameMove(first, BoardMove("d5d8")));
    EXPECT_EQ(G.MateMoveLimit, 1);
    EXPECT_EQ(G.SolveCounter, 101);
    EXPECT_EQ(CommentNotes(), std::vector<std::string>{"...1"});

    // The reply Bxd8; the next call looks for a mate in one.
    ApplyMove(first);
    ApplyMove(BoardMove("e7d8"));
    ASSERT_EQ(G.SideToMove, -1);
    const Move second = Solve();
    EXPECT_TRUE(SameMove(second, BoardMove("e1e8")));
    EXPECT_TRUE(Mates(second));
    EXPECT_EQ(G.MateMoveLimit, 0);
    EXPECT_EQ(G.SolveCounter, 102);
    EXPECT_EQ(CommentNotes(), std::vector<std::string>{"...1"});
}

TEST_F(MateSolverTest, NormalPlayWidensUpToSixAndStopsAfterThatPass) {
    // The player always has far more than five replies: nothing survives.
    SetUpComputerToMove(InitialFen);
    FillBox(280, 0, 319, 7, 0);
    const Move m = Solve();
    EXPECT_EQ(m.FromCol, 0);
    EXPECT_EQ(G.SolverWidth, 6);
    ExpectNegativeLevel(2);
    // The text after the width-5 pass names that width and the next mate
    // length, D + 1 with D already raised; the width-6 pass at D = 0 shows
    // nothing.
    ExpectSolverText("5/2  ");
}

TEST_F(MateSolverTest, NormalPlayDeepensUntilWidthTimesDepthPasses20) {
    // Every line is forcing and none mates: the player's king can only step
    // between h1 and g1, and the computer's rook and bishop are walled in.
    // The width is kept (a found mate is being played out), so the passes
    // deepen with it until width x D > 20 ends the attempt after that pass;
    // the gauge shows -2D - 2 of the last pass.
    struct Case {
        int16_t Width;
        int LastDepth;
    };
    for (const Case& c : {Case{4, 6}, Case{5, 5}, Case{6, 0}}) {
        SetUpComputerToMove("rb5k/p1p5/P1P5/8/8/4p1p1/4P1P1/5B1K b - - 0 1");
        G.SolveCounter = 1;
        G.SolverWidth = c.Width;
        FillBox(280, 0, 319, 7, 0);
        const Move m = Solve();
        EXPECT_EQ(m.FromCol, 0);
        EXPECT_EQ(G.SolverWidth, c.Width);
        ExpectNegativeLevel(2 * c.LastDepth + 2);
        // A pass with D > 0 counts its candidates down before each one: the
        // last reads 1.
        if (c.LastDepth > 0) ExpectSolverText(std::to_string(c.Width) + "/1  ");
    }
}

TEST_F(MateSolverTest, NormalPlayStopsAtItsTimeLimit) {
    SetUpComputerToMove(InitialFen);
    HeadlessSetClockStep(0.25);
    const Move m = Solve();
    EXPECT_EQ(m.FromCol, 0);
    EXPECT_EQ(G.SolverWidth, 1) << "the first pass already took longer than 0.2 s";
}

TEST_F(MateSolverTest, SolveModeWidensTo27AtTheAskedDepth) {
    SetUpComputerToMove("8/8/3k4/8/8/4K3/8/R7 w - - 0 1");
    G.ModeText = SolveModeText;
    G.SolveCounter = 100;
    G.MateMoveLimit = 1;
    G.SolverWidth = 0;
    FillBox(280, 0, 319, 7, 0);
    const Move m = Solve();
    EXPECT_EQ(m.FromCol, 0);
    EXPECT_EQ(G.SolverWidth, 27);
    EXPECT_EQ(G.SolveCounter, 100);
    ExpectNegativeLevel(2);
    // After each pass: the width just searched over the moves asked for.
    ExpectSolverText("26/1 ");
}

TEST_F(MateSolverTest, SpaceEndsTheAttemptWithoutAMove) {
    SetUpComputerToMove(InitialFen);
    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 0.0}});
    // The search asks the backend every KeyPollInterval polls; here the
    // first poll is one of them.
    TheServiceThread.KeyPollCount = KeyPollInterval - 1;
    const Move m = Solve();
    EXPECT_EQ(m.FromCol, 0);
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_EQ(G.SolverWidth, 1);
    G.InterruptFlag = 0;
}

TEST_F(MateSolverTest, NotTriedInTheBookOrWithoutMaterialOrWithOneMove) {
    SetUpComputerToMove("8/8/8/8/8/1k1q4/8/K7 b - - 0 1");
    G.GamePhase = 0;
    EXPECT_EQ(Solve().FromCol, 0);

    // King, bishop and bishop: not enough to try, mate in one or not.
    SetUpComputerToMove("8/8/8/8/8/1k1bb3/8/K7 b - - 0 1");
    EXPECT_EQ(Solve().FromCol, 0);

    // A single legal move (the rook is pinned) is left to the search.
    SetUpComputerToMove("7k/4N1r1/p7/6N1/3B4/8/8/K7 b - - 0 1");
    ASSERT_EQ(ComputerLegalMoves().size(), 1u);
    EXPECT_EQ(Solve().FromCol, 0);
}

TEST_F(MateSolverTest, DefenceAndAttackLeaveTheBoardAsFound) {
    SetUpComputerToMove("r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1");
    G.SolverWidth = 27;
    const SearchSnapshot before = TakeSnapshot();
    int16_t score = 0, depth = 3, first = 1;
    MateAttack(score, depth, first);
    EXPECT_EQ(score, 12000);
    ExpectUnchanged(before);
}

TEST(LacksMatingForce, CountsQueensRooksAndKnightBishopPairs) {
    struct Case {
        const char* Fen;
        int16_t Computer;
        int16_t Player;
    };
    const Case cases[] = {
        {BareKings, 1, 1},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 1, 1},
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1, 1},
        {"1n2k1n1/8/8/8/8/8/8/1N2K1N1 w - - 0 1", 1, 1},
        {"1n2kb2/8/8/8/8/8/8/1N2KB2 w - - 0 1", 0, 0},
        {"4k2r/8/8/8/8/8/8/4K3 w - - 0 1", 0, 1},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(SetPositionFromFen(c.Fen, 0, error)) << c.Fen << ": " << error;
        EXPECT_EQ(LacksMatingForce(-1), c.Computer) << c.Fen;
        EXPECT_EQ(LacksMatingForce(1), c.Player) << c.Fen;
    }
}

} // namespace
