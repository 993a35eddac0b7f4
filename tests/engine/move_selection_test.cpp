// SPDX-License-Identifier: GPL-3.0-or-later
// ChooseComputerMove: the deepening, the time control, the interruption and
// the mate-solver-mode bookkeeping, on the virtual clock.
#include <gtest/gtest.h>

#include "display/screen.h"
#include "engine/trial_move.h"
#include "engine_fixture.h"
#include "platform/platform.h"
#include "support/positions.h"

namespace {

class MoveSelectionTest : public TempDirectoryTest {
  protected:
    // The computer to move; the player has used `player` seconds and the
    // computer `computer`, as UpdateClockDisplay will count them.
    static void SetClocks(float player, float computer) {
        const float now = TimeOfDay();
        G.PlayerClock = player;
        G.ComputerClock = computer;
        G.ClockStart = now - player - computer;
        G.LastClockUpdate = now;
    }
    // Node calls of the first iteration alone (D = 0), on a copy of the
    // position's state.
    static uint64_t FirstIterationCalls() {
        const GameState saved = G;
        int16_t bestIndex = 0, bestScore = 0;
        const uint64_t before = TheSearchThread.NodeCalls;
        SearchToDepth(0, bestIndex, bestScore);
        const uint64_t calls = TheSearchThread.NodeCalls - before;
        G = saved;
        return calls;
    }
    static Move Choose() {
        Move m{};
        ChooseComputerMove(m.FromCol, m.FromRow, m.ToCol, m.ToRow);
        return m;
    }
};

// The computer has only a king and pawns or minor pieces in these positions,
// so the mate solver does not run and the search alone decides.
constexpr const char* FiveMoves = "7k/p7/8/8/8/8/8/K7 b - - 0 1";
constexpr const char* ManyMoves = "4k3/ppp4p/8/8/8/8/PPP4P/4K3 b - - 0 1";
// The knights can check at once: Nd4-e2+ is the second move of the list.
constexpr const char* KnightChecks = "4k3/8/8/4n3/3n4/8/5PPP/6K1 b - - 0 1";

TEST_F(MoveSelectionTest, OneLegalMoveIsPlayedAfterOneIteration) {
    SetUpComputerToMove("7k/8/8/8/8/8/8/K5R1 b - - 0 1");
    SetClocks(100, 0);
    const uint64_t before = TheSearchThread.NodeCalls;
    const Move m = Choose();
    EXPECT_TRUE(SameMove(m, BoardMove("h8h7")));
    EXPECT_EQ(TheSearchThread.NodeCalls - before, 1u);
    EXPECT_EQ(G.PositionCount, 1);
    EXPECT_EQ(G.InterruptFlag, 0);
}

TEST_F(MoveSelectionTest, FewerThanSixMovesCheckTheTimeAfterEveryIteration) {
    SetUpComputerToMove(FiveMoves);
    ASSERT_EQ(ComputerLegalMoves().size(), 5u);
    const uint64_t firstIteration = FirstIterationCalls();

    // The computer is over its time: the check after the first iteration,
    // long before 0.2 seconds, ends the search.
    SetClocks(0, 100);
    uint64_t before = TheSearchThread.NodeCalls;
    EXPECT_TRUE(IsComputerLegal(Choose()));
    EXPECT_EQ(TheSearchThread.NodeCalls - before, firstIteration);

    // With a little time in hand it goes on.
    SetUpComputerToMove(FiveMoves);
    SetClocks(0.05f, 0);
    before = TheSearchThread.NodeCalls;
    EXPECT_TRUE(IsComputerLegal(Choose()));
    EXPECT_GT(TheSearchThread.NodeCalls - before, firstIteration);
}

TEST_F(MoveSelectionTest, FoundMateNoLongerFoundByTheSolverGivesBackTheTimeControl) {
    // The solver found a mate earlier (the counter is up), but now it cannot
    // continue it: here the computer has no mating material left, and then
    // it has no mate. The time control must apply again, or the search would
    // deepen on an allowance of 32000 seconds.
    for (const char* fen : {FiveMoves, "4k3/8/8/8/8/8/3q4/K7 b - - 0 1"}) {
        SetUpComputerToMove(fen);
        // The same random terms, and so the same bounds, in both searches.
        SeedRandom(1.0f);
        const uint64_t firstIteration = FirstIterationCalls();
        SeedRandom(1.0f);
        HeadlessSetClockStep(1.0);
        G.SolveCounter = 1;
        G.SolverWidth = 1;
        SetClocks(0, 100);
        const uint64_t before = TheSearchThread.NodeCalls;
        EXPECT_TRUE(IsComputerLegal(Choose())) << fen;
        EXPECT_EQ(G.SolveCounter, 0) << fen;
        EXPECT_EQ(TheSearchThread.NodeCalls - before, firstIteration) << fen;
    }
}

TEST_F(MoveSelectionTest, ComputerOverItsTimeStopsAfterTheFirstIterationPastAFifthOfASecond) {
    SetUpComputerToMove(ManyMoves);
    ASSERT_GE(ComputerLegalMoves().size(), 6u);
    const uint64_t firstIteration = FirstIterationCalls();

    // A quarter of a second passes at every reading of the clock.
    HeadlessSetClockStep(0.25);
    SetClocks(0, 100);
    uint64_t before = TheSearchThread.NodeCalls;
    EXPECT_TRUE(IsComputerLegal(Choose()));
    EXPECT_EQ(TheSearchThread.NodeCalls - before, firstIteration);
    EXPECT_GT(G.PeakPositionCount, 0);
    EXPECT_GT(G.SecondsPerPosition, 0);

    // Before 0.2 seconds have passed there is no time check.
    SetUpComputerToMove(ManyMoves);
    HeadlessSetClockStep(0.02);
    SetClocks(0, 100);
    before = TheSearchThread.NodeCalls;
    EXPECT_TRUE(IsComputerLegal(Choose()));
    EXPECT_GT(TheSearchThread.NodeCalls - before, firstIteration);
}

// In check with two or three replies an iteration costs some thirty times
// the one before, not n times: the prediction lets a 30-second allowance
// start an iteration that would run for minutes. The safety net ends it at
// twice the allowance plus a second, and the move is the search's own.
TEST_F(MoveSelectionTest, IterationStillRunningAtTwiceTheAllowanceEndsAsTheSearchsMove) {
    SetUpComputerToMove("1n3bnr/rpq1p2p/3pkp2/PNB2b2/2P2NP1/3PP3/P3Q1PP/R3KB1R b KQ - 4 16");
    ASSERT_LE(ComputerLegalMoves().size(), 3u);
    SeedRandom(1.0f);
    SetClocks(30, 0);
    const uint64_t start = PlatformMilliseconds();
    const Move m = Choose();
    const double seconds = static_cast<double>(PlatformMilliseconds() - start) / 1000.0;
    EXPECT_TRUE(IsComputerLegal(m));
    EXPECT_GT(seconds, 30.0) << "the allowance was used";
    EXPECT_LE(seconds, SafetyNetSeconds(30.0f) + 0.5);
    EXPECT_EQ(G.InterruptFlag, 0) << "recorded as the search's move, not as forced";
    EXPECT_EQ(TheSearchControl.DeadlineReached, 1);
    EXPECT_GT(G.MoveScore, -16000);
}

TEST_F(MoveSelectionTest, SpaceDuringTheFirstIterationStillGivesALegalMove) {
    SetUpComputerToMove(KnightChecks);
    const uint64_t firstIteration = FirstIterationCalls();
    // One second per clock reading. The Space becomes due 2.5 s after it is
    // scripted: after the keys are discarded at the start (at most two
    // readings later) and before the first answer to a check is searched
    // (the start of the search is the third or fourth reading).
    HeadlessSetClockStep(1.0);
    const float now = TimeOfDay();
    SetClocks(100, 0);
    G.LastClockUpdate = now + 2.0f;
    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 2.5}});
    // The search asks the backend every KeyPollInterval polls; here the
    // first poll is one of them.
    TheServiceThread.KeyPollCount = KeyPollInterval - 1;
    const uint64_t before = TheSearchThread.NodeCalls;
    const Move m = Choose();
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_LT(TheSearchThread.NodeCalls - before, firstIteration)
        << "not interrupted in the first iteration";
    EXPECT_TRUE(IsComputerLegal(m));
    EXPECT_EQ(G.MoveScore, 0);
    EXPECT_EQ(G.SolveCounter, 0);
}

TEST_F(MoveSelectionTest, InterruptedLaterIterationPlaysTheLastCompletedOne) {
    SetUpComputerToMove(KnightChecks);
    G.SolveCounter = 0;
    SetClocks(100, 0);
    // Due long after the first iterations.
    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 0.3}});
    const Move m = Choose();
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_TRUE(IsComputerLegal(m));
    EXPECT_NE(G.MoveScore, 0);
}

TEST_F(MoveSelectionTest, QuitRequestEndsTheSearchWithALegalMove) {
    SetUpComputerToMove(KnightChecks);
    SetClocks(100, 0);
    HeadlessRequestQuit();
    const Move m = Choose();
    EXPECT_EQ(G.InterruptFlag, 1);
    EXPECT_TRUE(IsComputerLegal(m));
}

TEST_F(MoveSelectionTest, RootMateScoresTheGainPlus12000AndTheRandomTerm) {
    // A smothered mate by the knight alone, which the mate solver leaves to
    // the search.
    SetUpComputerToMove("1k6/8/8/8/6n1/8/6PP/6RK b - - 0 1");
    ASSERT_EQ(LacksMatingForce(-1), 1);
    const std::vector<Move> moves = ComputerLegalMoves();
    const Move mate = BoardMove("g4f2");
    TrialUndo undo;
    const int m = MakeTrialMove<ComputerSide, true>(mate, undo, static_cast<int16_t>(moves.size()));
    UndoTrialMove<ComputerSide>(undo);
    HeadlessSetClockStep(0.25);
    SetClocks(0, 100);
    const Move chosen = Choose();
    EXPECT_TRUE(SameMove(chosen, mate));
    EXPECT_GE(G.MoveScore, m + 12000);
    EXPECT_LE(G.MoveScore, m + 12005);
}

TEST_F(MoveSelectionTest, SolveModeEndsAfterTheAskedDepthWithANormComment) {
    // King and rook against the king in the middle: no mate in two. The
    // search runs D = 0 and 8, then leaves the mode (8 / 8 + 1 = 2).
    SetUpComputerToMove("8/8/3k4/8/8/4K3/8/R7 w - - 0 1");
    G.ModeText = SolveModeText;
    G.SolveCounter = 100;
    G.MateMoveLimit = 2;
    G.SolverWidth = 0;
    const Move m = Choose();
    EXPECT_TRUE(IsComputerLegal(m));
    EXPECT_EQ(G.ModeText, "v:6.8");
    EXPECT_EQ(G.SolveCounter, 0);
    EXPECT_EQ(G.MateMoveLimit, 0);
    EXPECT_EQ(CommentNotes(), std::vector<std::string>{"Norm."});
}

TEST_F(MoveSelectionTest, BookMoveComesFirst) {
    std::string error;
    ASSERT_TRUE(SetPositionFromFen(AfterKingsPawn, 0, error));
    G.MoveText = "e2e4";
    {
        std::ofstream book("avaukset.rnd", std::ios::binary);
        std::string line = "e2e4e7e5";
        line.resize(80, ' ');
        book << line;
    }
    const Move m = Choose();
    EXPECT_TRUE(SameMove(m, BoardMove("e7e5")));
    EXPECT_EQ(G.GamePhase, 0);
}

TEST_F(MoveSelectionTest, LevelGaugeShowsThePliesOfTheLastIteration) {
    SetUpComputerToMove(ManyMoves);
    int16_t bestIndex = 0, bestScore = 0;
    SearchToDepth(8, bestIndex, bestScore);
    // Level 3: the three lowest of the 21 segments lit (i = 19, 20, 21).
    for (int i = 1; i <= 21; ++i) {
        const int base = i % 2 == 0 ? G.PlayerColourBase : G.ComputerColourBase;
        const bool lit = i >= 19;
        EXPECT_EQ(ReadPixel(290, 5 * i + 12), base + (lit ? 13 : 7)) << "segment " << i;
    }
}

} // namespace

namespace {

// The five text cells at the top right, pixel rows 0..7.
std::vector<int> TopRightCells() {
    std::vector<int> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 280; x < 320; ++x)
            pixels.push_back(ReadPixel(x, y));
    return pixels;
}

std::vector<int> Rendered(const std::string& text) {
    FillBox(280, 0, 319, 7, 0);
    LocateText(1, 36);
    if (text[0] == ' ') PrintText(" ", false);
    DrawShadedText(text[0] == ' ' ? text.substr(1) : text, 50, 50);
    return TopRightCells();
}

class ProgressTextTest : public MoveSelectionTest {};

TEST_F(ProgressTextTest, ShowsTheMovesLeftOverTheCandidates) {
    struct Case {
        const char* Fen;
        double ClockStep; // seconds per clock reading
        const char* Shown;
    };
    // With quick clock readings only the first root move of an iteration
    // shows its count; with readings more than half a second apart every
    // one does, down to the last.
    const Case cases[] = {
        {BothMayCastle, 0.001, ""},
        {FiveMoves, 0.001, ""},
        {"4k3/ppp4p/8/8/8/8/PPP4P/4K3 b - - 0 1", 0.6, " 1/"},
    };
    for (const Case& c : cases) {
        SetUpComputerToMove(c.Fen);
        const size_t n = ComputerLegalMoves().size();
        HeadlessSetClockStep(c.ClockStep);
        FillBox(280, 0, 319, 7, 0);
        int16_t bestIndex = 0, bestScore = 0;
        SearchToDepth(8, bestIndex, bestScore);
        const std::vector<int> shown = TopRightCells();
        std::string expected = c.Shown;
        if (expected.empty()) expected = (n < 10 ? " " : "") + std::to_string(n) + "/";
        expected += (std::to_string(n) + " ").substr(0, 2);
        ASSERT_EQ(expected.size(), 5u) << expected;
        EXPECT_EQ(shown, Rendered(expected)) << "expected \"" << expected << "\"";
    }
}

} // namespace
