// SPDX-License-Identifier: GPL-3.0-or-later
// The search on several threads against the search on one: for positions
// from random games, every iteration depth's move, score and node counts
// must be the one-thread search's, in normal play and in mate-solver mode
// (where a forced win ends the iteration and is booked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "platform/platform.h"

namespace {

struct GamePosition {
    std::string Fen;
    int16_t PlayerIsBlack;
};

// Positions with the computer to move, every third ply of random games
// (from the initial position, with the player on either colour), after the
// first few plies.
std::vector<GamePosition> RandomGamePositions(size_t wanted) {
    std::vector<GamePosition> positions;
    std::mt19937 random(2027);
    std::string error;
    for (int game = 0; positions.size() < wanted; ++game) {
        const int16_t playerIsBlack = static_cast<int16_t>(game % 2);
        EXPECT_TRUE(SetPositionFromFen(InitialFen, playerIsBlack, error));
        for (int ply = 0; ply < 160 && positions.size() < wanted; ++ply) {
            int16_t next = 1;
            GenerateSideToMoveMoves(next);
            if (next == 1) break;
            if (G.SideToMove < 0 && ply >= 4 && ply % 3 == 0)
                positions.push_back({PositionFen(), playerIsBlack});
            const Move move = G.MoveStack[1 + random() % (next - 1)];
            MoveUndo undo;
            MakeMove(move, undo);
            TakeOffOwnMark(G.SideToMove);
        }
    }
    return positions;
}

struct Outcome {
    int16_t BestIndex, BestScore, SolveCounter, MateMoveLimit;
    uint64_t NodeCalls;
    double PositionCount;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "move " << o.BestIndex << " score " << o.BestScore << " solve counter "
               << o.SolveCounter << " limit " << o.MateMoveLimit << " node calls " << o.NodeCalls
               << " positions " << o.PositionCount;
}

class ThreadedSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        TheSearchControl.CommentsRecorded = false;
    }
    void TearDown() override {
        SetSearchThreads(1);
        TheSearchControl.CommentsRecorded = true;
    }

    // The deepening to depth on `threads` threads from the position, with
    // the same random numbers; solving: in mate-solver mode.
    static Outcome Search(const GamePosition& p, int16_t depth, int threads, bool solving) {
        std::string error;
        EXPECT_TRUE(SetPositionFromFen(p.Fen, p.PlayerIsBlack, error)) << p.Fen;
        G.GamePhase = OutOfBookPhase;
        G.ModeText = solving ? SolveModeText : NormalModeText;
        G.SolveCounter = solving ? SolveModeCounter : 0;
        G.MateMoveLimit = solving ? 9 : 0;
        G.InterruptFlag = 0;
        G.PositionCount = 0;
        PrepareEvaluation();
        SetSearchThreads(threads);
        SeedRandom(1.0f);
        Outcome o{};
        const uint64_t before = TheSearchThread.NodeCalls;
        SearchToDepth(depth, o.BestIndex, o.BestScore);
        o.NodeCalls = TheSearchThread.NodeCalls - before;
        o.PositionCount = G.PositionCount;
        o.SolveCounter = G.SolveCounter;
        o.MateMoveLimit = G.MateMoveLimit;
        EXPECT_EQ(G.InterruptFlag, 0);
        return o;
    }

    static void ExpectSameOnEveryThreadCount(const std::vector<GamePosition>& positions,
                                             bool solving) {
        for (const GamePosition& p : positions) {
            for (int16_t depth = 0; depth <= 16; depth = static_cast<int16_t>(depth + 4)) {
                const Outcome alone = Search(p, depth, 1, solving);
                for (const int threads : {2, 4, 8})
                    ASSERT_EQ(Search(p, depth, threads, solving), alone)
                        << p.Fen << " player black " << p.PlayerIsBlack << " depth " << depth
                        << " threads " << threads;
            }
        }
    }
};

TEST_F(ThreadedSearchTest, SlowEveryIterationAsOnOneThreadInPositionsFromRandomGames) {
    ExpectSameOnEveryThreadCount(RandomGamePositions(300), false);
}

TEST_F(ThreadedSearchTest, SlowEveryIterationAsOnOneThreadInMateSolverMode) {
    // Mates in two and three, and positions from random games.
    std::vector<GamePosition> positions = {
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 1},
        {"r2qk2r/pb4pp/1n2Pb2/2B2Q2/p1p5/2P5/2B2PPP/RN2R1K1 w - - 1 1", 1},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 0},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 0},
        {"r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1", 1},
    };
    for (const GamePosition& p : RandomGamePositions(40))
        positions.push_back(p);
    ExpectSameOnEveryThreadCount(positions, true);
}

TEST_F(ThreadedSearchTest, ThreadCountIsKeptAndAtLeastOne) {
    SetSearchThreads(3);
    EXPECT_EQ(SearchThreadCount(), 3);
    SetSearchThreads(0);
    EXPECT_EQ(SearchThreadCount(), 1);
}

TEST_F(ThreadedSearchTest, GameThreadsComeFromTheEnvironmentOrTheCores) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int byCores = std::min(cores, GameThreadLimit);
    const struct {
        const char* Value; // nullptr: not set
        int Threads;
    } cases[] = {{nullptr, byCores}, {"6", 6},        {"1", 1},      {"0", byCores},
                 {"-2", byCores},    {"3x", byCores}, {"", byCores}, {"100000", 256}};
    for (const auto& c : cases) {
        if (c.Value == nullptr)
            unsetenv("MORVELIN_THREADS");
        else
            setenv("MORVELIN_THREADS", c.Value, 1);
        EXPECT_EQ(GameSearchThreads(), c.Threads) << (c.Value ? c.Value : "(not set)");
    }
    unsetenv("MORVELIN_THREADS");
}

} // namespace
