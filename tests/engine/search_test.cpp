// SPDX-License-Identifier: GPL-3.0-or-later
// ComputerNode and PlayerNode: the horizon, check answering, the capture
// extension, mate and stalemate scores, cut-offs, the key poll, and the
// board left exactly as found.
#include <gtest/gtest.h>

#include "engine/trial_move.h"
#include "engine_fixture.h"
#include "platform/platform.h"
#include "support/positions.h"

namespace {

constexpr int16_t First = 100;

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        SeedRandom(1.0f);
    }
};

int16_t RunPlayerNode(int16_t depth, int16_t bound = 32000) {
    int16_t score = 12345, first = First;
    PlayerNode(score, depth, first, bound);
    return score;
}

int16_t RunComputerNode(int16_t depth, int16_t bound = 32000) {
    int16_t score = 12345, first = First;
    ComputerNode(score, depth, first, bound);
    return score;
}

TEST_F(SearchTest, QuietHorizonIsWorthZeroWithoutGenerating) {
    SetUpPlayerToMove(InitialFen);
    G.MoveStack[First] = Move{9, 9, 9, 9};
    G.PositionCount = 0;
    const uint64_t calls = TheSearchThread.NodeCalls;
    EXPECT_EQ(RunPlayerNode(0), 0);
    EXPECT_TRUE(SameMove(G.MoveStack[First], Move{9, 9, 9, 9})) << "moves were generated";
    EXPECT_EQ(G.PositionCount, 0);
    EXPECT_EQ(TheSearchThread.NodeCalls, calls + 1);
}

TEST_F(SearchTest, CheckAtTheHorizonIsAnswered) {
    // The computer's bishop checks the player's king; three answers.
    SetUpPlayerToMove("4k3/8/8/8/8/8/5b2/6K1 w - - 0 1");
    ASSERT_EQ(PlayerInCheck(), 1);
    G.PositionCount = 0;
    const uint64_t calls = TheSearchThread.NodeCalls;
    const int16_t score = RunPlayerNode(0);
    // Kxf2 wins the bishop: 600 plus the king-table and mobility terms.
    EXPECT_GT(score, 600);
    int16_t end = First;
    GeneratePlayerMoves(end);
    const int moves = end - First;
    EXPECT_EQ(TheSearchThread.NodeCalls, calls + 1 + moves) << "every answer searched at depth -4";
    EXPECT_EQ(G.PositionCount, moves + 1);
}

TEST_F(SearchTest, MatedAtTheHorizonScoresMinus12000) {
    SetUpPlayerToMove("8/8/8/8/8/5k2/6q1/7K w - - 0 1");
    EXPECT_EQ(RunPlayerNode(0), -12000);
    EXPECT_EQ(RunPlayerNode(8), -12000);
}

TEST_F(SearchTest, StalemateIsWorthTheMaterialBalance) {
    SetUpPlayerToMove("7k/8/8/8/8/8/2q5/K7 w - - 0 1");
    G.MaterialBalance = 600;
    EXPECT_EQ(RunPlayerNode(4), -600);
    // At depth 0 a quiet node does not look, so it does not see the stalemate.
    EXPECT_EQ(RunPlayerNode(0), 0);

    SetUpComputerToMove("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
    G.MaterialBalance = 600;
    EXPECT_EQ(RunComputerNode(4), 600);
}

TEST_F(SearchTest, StalematingMoveIsWorthItsGainPlusTheDiscountedBalance) {
    // The computer's Qd3-c2 stalemates the player, who is 600 ahead.
    SetUpComputerToMove("7k/8/8/8/8/3q4/8/K7 b - - 0 1");
    G.MaterialBalance = 600;
    const Move move = BoardMove("d3c2");
    TrialUndo undo;
    const int16_t mobility = static_cast<int16_t>(ComputerLegalMoves().size());
    const int m = MakeTrialMove<ComputerSide, true>(move, undo, mobility);
    G.SideToMove = 1;
    const int16_t reply = RunPlayerNode(4);
    G.SideToMove = -1;
    UndoTrialMove<ComputerSide>(undo);
    EXPECT_EQ(reply, -600);
    EXPECT_EQ(Nearest(static_cast<float>(m) - 0.97f * reply), m + 582);
}

TEST_F(SearchTest, ComputerCaptureAtTheHorizonSeesTheRecapture) {
    // Qxd4 would win a pawn, but e3 takes the queen back: with the capture
    // extended, no move of this node is worth a pawn.
    SetUpComputerToMove("k2q4/8/8/8/3P4/4P3/8/7K b - - 0 1");
    EXPECT_LT(RunComputerNode(4), 200);
}

TEST_F(SearchTest, ComputerCaptureEnPassantAtTheHorizonIsExtendedToo) {
    // dxe3 takes the pawn that has just passed e3, and fxe3 takes back. The
    // capture onto the player's mark counts as a capture, so the recapture is
    // seen and no move of this node is worth a pawn.
    SetUpComputerToMove("k7/8/8/8/3pP3/8/5P2/7K b - e3 0 1");
    ASSERT_EQ(Cell(5, 3), EnPassantMark);
    EXPECT_LT(RunComputerNode(4), 200);
}

TEST_F(SearchTest, PlayerCaptureAtTheHorizonIsNotExtended) {
    // The same for the player: Qxd5 is met by exd5, but the player's capture
    // at depth 4 hands depth 0 to the computer, which does not look.
    SetUpPlayerToMove("7k/8/4p3/3p4/8/8/8/K2Q4 w - - 0 1");
    EXPECT_GE(RunPlayerNode(4), 200);
}

TEST_F(SearchTest, MateOnTheMoveScoresGainPlus11640AndStopsTheNode) {
    // Rd8-d1 mates; it is the seventh move of the list (d7 .. d1 first).
    SetUpComputerToMove("3r3k/8/8/8/8/8/5PPP/6K1 b - - 0 1");
    const std::vector<Move> moves = ComputerLegalMoves();
    ASSERT_TRUE(SameMove(moves[6], BoardMove("d8d1")));
    TrialUndo undo;
    const int m =
        MakeTrialMove<ComputerSide, true>(moves[6], undo, static_cast<int16_t>(moves.size()));
    UndoTrialMove<ComputerSide>(undo);

    G.PositionCount = 0;
    EXPECT_EQ(RunComputerNode(4), m + 11640);
    // Seven moves examined, the loop left early: no extra count.
    EXPECT_EQ(G.PositionCount, 7);
}

TEST_F(SearchTest, BoundCutsTheNodeAfterTheFirstMoveAboveIt) {
    SetUpComputerToMove("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    G.PositionCount = 0;
    const int16_t first = RunComputerNode(4, -20000);
    EXPECT_EQ(G.PositionCount, 1);
    G.PositionCount = 0;
    const int16_t full = RunComputerNode(4);
    EXPECT_EQ(G.PositionCount, 20 + 1);
    EXPECT_LE(first, full);
}

TEST_F(SearchTest, SearchesLeaveBoardMarksRightsAndSideAsFound) {
    const char* fens[] = {
        // Castling both ways available to both sides.
        BothMayCastle,
        // The player's mark on e3.
        AfterKingsPawn,
        Kiwipete,
        // Promotions on both sides.
        "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        SetUpComputerToMove(fen);
        const SearchSnapshot before = TakeSnapshot();
        int16_t bestIndex = 0, bestScore = 0;
        SearchToDepth(12, bestIndex, bestScore);
        ExpectUnchanged(before);
        EXPECT_GT(bestIndex, 0) << fen;
    }
}

TEST_F(SearchTest, OtherKeysAreSwallowedAndSpaceInterrupts) {
    SetUpComputerToMove(BothMayCastle);
    uint64_t calls = TheSearchThread.NodeCalls;
    G.InterruptFlag = 0;
    RunComputerNode(8);
    const uint64_t quiet = TheSearchThread.NodeCalls - calls;

    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}});
    calls = TheSearchThread.NodeCalls;
    RunComputerNode(8);
    EXPECT_EQ(G.InterruptFlag, 0);
    EXPECT_EQ(TheSearchThread.NodeCalls - calls, quiet);
    EXPECT_FALSE(KeyWaiting()) << "the key was consumed";

    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 0.0}});
    const SearchSnapshot before = TakeSnapshot();
    // The next poll asks the backend, whatever the tests before left.
    TheServiceThread.KeyPollCount = KeyPollInterval - 1;
    calls = TheSearchThread.NodeCalls;
    RunComputerNode(8);
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_LT(TheSearchThread.NodeCalls - calls, quiet / 10);
    ExpectUnchanged(before);
    G.InterruptFlag = 0;
}

// A question to the backend costs a call or, in a window, an event pump;
// the poll after every examined move asks only every KeyPollInterval polls,
// and a Space is still seen at the first question after it arrived.
TEST_F(SearchTest, KeyPollAsksTheBackendOnlyEverySoManyMoves) {
    SetUpComputerToMove(BothMayCastle);
    G.InterruptFlag = 0;
    const uint64_t calls = TheSearchThread.NodeCalls;
    const int64_t questions = HeadlessInputQuestions();
    RunComputerNode(20);
    const uint64_t nodes = TheSearchThread.NodeCalls - calls;
    ASSERT_GT(nodes, 100000u);
    // Every node but the first is entered from a poll's move.
    EXPECT_LE(HeadlessInputQuestions() - questions,
              static_cast<int64_t>(nodes / KeyPollInterval + 2));

    // Each question reads the test clock once, which moves it by 1 ms: a
    // Space arriving at 50 ms is seen within the next millisecond.
    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 0.05}});
    const uint64_t start = PlatformMilliseconds();
    RunComputerNode(20);
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_LE(PlatformMilliseconds() - start, 52u);
    EXPECT_GE(PlatformMilliseconds() - start, 50u);
    G.InterruptFlag = 0;
}

TEST_F(SearchTest, QuitRequestInterruptsLikeSpace) {
    SetUpComputerToMove(BothMayCastle);
    G.InterruptFlag = 0;
    HeadlessRequestQuit();
    RunComputerNode(8);
    EXPECT_EQ(G.InterruptFlag, 1);
    HeadlessReset();
    G.InterruptFlag = 0;
}

TEST_F(SearchTest, NodeCountIsReproducible) {
    SetUpComputerToMove(Kiwipete);
    int16_t bestIndex = 0, bestScore = 0;
    SeedRandom(1.0f);
    uint64_t calls = TheSearchThread.NodeCalls;
    SearchToDepth(8, bestIndex, bestScore);
    const uint64_t once = TheSearchThread.NodeCalls - calls;
    const Move chosen = G.MoveStack[bestIndex];
    SeedRandom(1.0f);
    calls = TheSearchThread.NodeCalls;
    SearchToDepth(8, bestIndex, bestScore);
    EXPECT_EQ(TheSearchThread.NodeCalls - calls, once);
    EXPECT_TRUE(SameMove(G.MoveStack[bestIndex], chosen));
}

} // namespace
