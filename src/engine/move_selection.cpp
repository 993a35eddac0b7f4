// SPDX-License-Identifier: GPL-3.0-or-later
// The computer's move selection: opening book, then the mate solver, then an
// iterative deepening over the computer's legal moves with a thinking-time
// control that balances the computer's time against the player's. Owns the
// root of the search: the candidate loop, the small random term, the progress
// text, the LEVEL gauge, the speed statistics and the mate-solver-mode
// bookkeeping.
#include <algorithm>
#include <cmath>
#include <string>

#include "display/screen.h"
#include "engine/engine.h"
#include "engine/root_search.h"
#include "engine/trial_move.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

// "35/35", " 9/35", " 7/8 ": moves still to search in this iteration (the
// one about to start included) over the candidates, in the five cells at the
// top right.
void ShowRootProgress(int16_t remaining, int16_t candidates) {
    UpdateClockDisplay();
    LocateText(1, 36);
    if (remaining < 10) PrintText(" ", false);
    const std::string total = (std::to_string(candidates) + " ").substr(0, 2);
    DrawShadedText(std::to_string(remaining) + "/" + total, 50, 50);
}

} // namespace

void ShowRootProgressIfDue(int16_t depth, int16_t remaining, int16_t candidates,
                           float& lastProgress) {
    if (depth <= 6) return;
    const float now = TimeOfDay();
    if (std::fabs(now - lastProgress) <= 0.5f) return;
    lastProgress = now;
    ShowRootProgress(remaining, candidates);
}

namespace {

// Makes candidate f, lets search fill in the bound and the reply, undoes it.
template <typename Search> RootTrial OnRootCandidate(int16_t f, int16_t n, Search search) {
    WorkingState& w = Working();
    const Move move = w.MoveStack[f];
    int m = CaptureTerm<ComputerSide>(Cell(move.ToCol, move.ToRow));
    TrialUndo undo;
    m += MakeTrialMove<ComputerSide, true>(move, undo, n);
    w.SideToMove = static_cast<int16_t>(-w.SideToMove);
    RootTrial trial{static_cast<int16_t>(m), 0, 0};
    search(trial);
    w.SideToMove = static_cast<int16_t>(-w.SideToMove);
    UndoTrialMove<ComputerSide>(undo);
    return trial;
}

} // namespace

RootTrial TryRootCandidate(int16_t f, int16_t n, int16_t depth, int16_t best) {
    return OnRootCandidate(f, n, [&](RootTrial& trial) {
        Working().PositionCount += 1;
        trial.Bound = RootBound(trial.Gain, best);
        int16_t childDepth = depth;
        int16_t childFirst = static_cast<int16_t>(n + 1);
        PlayerNode(trial.Reply, childDepth, childFirst, trial.Bound);
    });
}

RootTrial TraceRootCandidate(int16_t f, int16_t n, int16_t depth, ReplyTrace& trace) {
    return OnRootCandidate(f, n, [&](RootTrial& trial) {
        Working().PositionCount += 1;
        trial.Bound = trace.Bound.load();
        trial.Reply = TracedPlayerNode(depth, static_cast<int16_t>(n + 1), trace);
    });
}

int16_t RootGain(int16_t f, int16_t n) {
    return OnRootCandidate(f, n, [](RootTrial&) {}).Gain;
}

// Unlike the levels below, the root does not discount the reply by 0.97.
int16_t RootValue(const RootTrial& trial) {
    const int gain = TheSearchControl.QuickestMates && IsMateScore(trial.Reply) ? 0 : trial.Gain;
    return Nearest(static_cast<float>(gain - trial.Reply) + 5.0f * RandomNumber());
}

namespace {

// The candidates in order on this thread, until a forced win or an
// interruption.
void SearchCandidatesInOrder(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                             float& lastProgress) {
    for (int16_t f = 1; f <= n; ++f) {
        ShowRootProgressIfDue(depth, static_cast<int16_t>(n - f + 1), n, lastProgress);
        const Move move = Working().MoveStack[f];
        if (TheSearchControl.RootMoveReporter != nullptr)
            TheSearchControl.RootMoveReporter(f, move);
        const int16_t v = RootValue(TryRootCandidate(f, n, depth, bestScore));
        if (v > bestScore) {
            bestScore = v;
            bestIndex = f;
            if (TheSearchControl.ReportedSearch) StoreRootLine(move);
        }
        if ((bestScore > ForcedWinScore && !TheSearchControl.QuickestMates) || G.InterruptFlag == 1)
            return;
    }
}

// One iteration over the candidates 1 .. n at depth D. Leaves bestScore and
// bestIndex at the best move found; stops early on a forced win (above ForcedWinScore)
// or an interruption. lastProgress is the time of the last progress text.
void RunRootIteration(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                      float& lastProgress) {
    DrawLevelBar(static_cast<int16_t>(depth / 4 + 1)); // the plies this iteration looks ahead
    bestScore = NoMoveScore;
    if (SearchThreadCount() > 1 && n > 1 && n <= TracedMoves)
        SplitRootIteration(n, depth, bestIndex, bestScore, lastProgress);
    else
        SearchCandidatesInOrder(n, depth, bestIndex, bestScore, lastProgress);
    if (bestScore > ForcedWinScore && InSolveMode()) {
        ++G.SolveCounter;
        if (G.MateMoveLimit > 0) --G.MateMoveLimit;
        if (depth > 0) RecordEngineComment("..." + std::to_string((depth + 4) / 8));
    }
}

void LeaveSolveMode() {
    RecordEngineComment(NormalPlayNote);
    ResetClocks();
    G.ModeText = NormalModeText;
    G.SolveCounter = 0;
    G.MateMoveLimit = 0;
}

bool AllPositive(int16_t a, int16_t b, int16_t c, int16_t d) {
    return a > 0 && b > 0 && c > 0 && d > 0;
}

// The deadline is never left armed for a later search, whatever way this
// one ends.
struct ArmedDeadline {
    explicit ArmedDeadline(float seconds) { ArmSearchDeadline(seconds); }
    ~ArmedDeadline() { DisarmSearchDeadline(); }
    ArmedDeadline(const ArmedDeadline&) = delete;
    ArmedDeadline& operator=(const ArmedDeadline&) = delete;
};

} // namespace

SearchControl TheSearchControl;

float SafetyNetSeconds(float allowance) {
    return 2.0f * std::max(allowance, 0.0f) + 1.0f;
}

void ArmSearchDeadline(float seconds) {
    SearchControl& c = TheSearchControl;
    c.DeadlineSpanMs = static_cast<uint64_t>(std::max(seconds, 0.001f) * 1000.0f);
    c.DeadlineStarted = false;
    c.DeadlineReached = 0;
}

void DisarmSearchDeadline() {
    TheSearchControl.DeadlineSpanMs = 0;
}

void CheckForInterrupt() {
    if (HelperInterruptCheck()) return;
    if (KeyCheck()) {
        const std::string key = KeyNoWait();
        if (key == KeyText::Space || QuitRequested()) {
            G.InterruptFlag = 1;
            StopSplitHelpers();
        }
    }
    SearchControl& c = TheSearchControl;
    const SearchThreadState& t = TheSearchThread;
    if (c.NodeLimit != 0 && t.NodeCalls + t.MateSolverNodeCalls >= c.NodeLimit &&
        G.InterruptFlag == 0) {
        G.InterruptFlag = 1;
        c.DeadlineReached = 1;
        StopSplitHelpers();
    }
    if (c.DeadlineSpanMs != 0) {
        const uint64_t nowMs = KeyCheckMilliseconds();
        if (!c.DeadlineStarted) {
            c.DeadlineStartMs = nowMs;
            c.DeadlineStarted = true;
        } else if (nowMs - c.DeadlineStartMs >= c.DeadlineSpanMs && G.InterruptFlag == 0) {
            G.InterruptFlag = 1;
            c.DeadlineReached = 1;
            StopSplitHelpers();
        }
    }
    if (OwnSplitTaskAbandoned()) G.InterruptFlag = 1;
}

void SearchToDepth(int16_t lastDepth, int16_t& bestIndex, int16_t& bestScore) {
    int16_t end = 1;
    GenerateComputerMoves(end);
    const int16_t n = static_cast<int16_t>(end - 1);
    bestIndex = 0;
    bestScore = 0;
    if (n == 0) return;
    float lastProgress = 0.0f;
    for (int16_t depth = 0; depth <= lastDepth; depth = static_cast<int16_t>(depth + 4)) {
        RunRootIteration(n, depth, bestIndex, bestScore, lastProgress);
        lastProgress = TimeOfDay() - 1.0f;
    }
}

void RecordEngineComment(const std::string& note) {
    // A think cut short by a quit is abandoned with all it found.
    if (TheSearchControl.CommentsRecorded && !QuitRequested())
        RecordMove("", "", "", "", note, NeutralTextColour());
}

float ThinkingAllowance() {
    const float fixed = TheSearchControl.FixedAllowance;
    if (fixed >= 0.0f && G.SolveCounter == 0) return fixed;
    return ClockDifference();
}

bool BeginDeepening(Deepening& d) {
    // 5. to 7. The candidates.
    G.ShownTime.clear();
    UpdateClockDisplay();
    G.InterruptFlag = 0;
    int16_t end = 1;
    GenerateComputerMoves(end);
    if (end == 1 || !FilterRepetitions(end)) return false;
    d = Deepening{};
    d.Candidates = static_cast<int16_t>(end - 1);
    // A found mate is being played out only while the solver keeps finding
    // its next move. When it did not (the mating material was given up, or
    // the sides were changed), the unlimited allowance would let the search
    // deepen for hours; with a single candidate there is no deepening.
    if (d.Candidates >= 2 && G.SolveCounter > 0 && !InSolveMode()) G.SolveCounter = 0;
    // 8.
    d.Start = TimeOfDay();
    d.Depth = -1;
    return true;
}

bool DeepenOnce(Deepening& d) {
    const int16_t n = d.Candidates;
    if (d.Depth < 0)
        d.Depth = 0;
    else
        d.Depth = static_cast<int16_t>(d.Depth + (InSolveMode() ? 8 : 4));
    const int16_t depth = d.Depth;

    // 9. One iteration, then the rules that end the deepening.
    d.PreviousBestIndex = d.BestIndex;
    // After an interrupted iteration this holds the last completed one's.
    G.MoveScore = d.BestScore;
    RunRootIteration(n, depth, d.BestIndex, d.BestScore, d.LastProgress);
    d.Completed = G.InterruptFlag == 0;
    // The next iteration shows its progress at its first root move.
    d.LastProgress = TimeOfDay() - 1.0f;

    if (InSolveMode() && (depth / 8 + 1 >= G.MateMoveLimit || G.InterruptFlag == 1)) {
        LeaveSolveMode();
        // The solving had all the time it wanted; the normal play that
        // follows has the normal allowance.
        if (G.InterruptFlag == 0) ArmSearchDeadline(SafetyNetSeconds(ThinkingAllowance()));
    }
    if (n < 2 || depth / 4 > 20) return false;

    const float now = TimeOfDay();
    const double elapsed = std::fabs(now - d.Start);
    if (elapsed > 0.2 || n < 6) {
        UpdateClockDisplay();
        if (!InSolveMode() && G.PositionCount != 0) {
            const double perPosition = elapsed / G.PositionCount;
            if (G.PositionCount > G.PeakPositionCount && elapsed < 43200) {
                G.PeakPositionCount = G.PositionCount;
                G.SecondsPerPosition = perPosition;
            }
            // The next iteration is expected to take n times as long as
            // everything searched so far.
            const double allowance = ThinkingAllowance();
            if (n * G.PositionCount * perPosition > allowance) return false;
        }
    }
    return G.InterruptFlag == 0;
}

Move EndDeepening(const Deepening& d) {
    // 10. and 11. An interrupted iteration does not count: play the move of
    // the last completed one. When Space came during the very first iteration
    // there is none, so the best move of the interrupted one is played (there
    // always is one: the root examines a move before it looks at the flag).
    int16_t chosen = d.BestIndex;
    if (G.InterruptFlag == 1) {
        G.SolveCounter = 0;
        if (d.PreviousBestIndex > 0) chosen = d.PreviousBestIndex;
        // Stopped by the safety net, the move is the search's own: the
        // record gives its score, not "(force using)".
        if (TheSearchControl.DeadlineReached == 1) {
            G.InterruptFlag = 0;
            if (d.PreviousBestIndex == 0) G.MoveScore = d.BestScore;
        }
    } else {
        G.MoveScore = d.BestScore;
    }
    if (chosen < 1) chosen = 1;
    G.ShownTime.clear();
    DrawLevelBar(0);
    return G.MoveStack[chosen];
}

MoveChoice ChooseComputerMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow) {
    // 1. Keys pressed before the computer starts thinking do not count. Once
    // a quit is requested a key is waiting for ever; the search's first poll
    // then stops it.
    G.InterruptFlag = 0;
    G.PositionCount = 0;
    G.SearchPlies = 0;
    G.MateInMoves = 0;
    UpdateClockDisplay();
    while (!QuitRequested() && KeyWaiting())
        KeyNoWait();
    fromCol = fromRow = toCol = toRow = 0;

    // 2. to 4. Nothing to choose, the book, the mate solver.
    if (G.NewGameRequested == 1) return MoveChoice::NoMove;
    // Solving without a number of moves left would search no depth for ever:
    // a saved game from before the limit was stored resumes in mate-solver
    // mode without it.
    if (InSolveMode() && G.MateMoveLimit < 1) LeaveSolveMode();
    BookMove(fromCol, fromRow, toCol, toRow);
    if (AllPositive(fromCol, fromRow, toCol, toRow)) return MoveChoice::Chosen;
    MateSolver(fromCol, fromRow, toCol, toRow);
    DrawLevelBar(0);
    if (AllPositive(fromCol, fromRow, toCol, toRow)) {
        G.MoveScore = MateScore;
        return MoveChoice::Chosen;
    }
    // A book answer with a non-positive coordinate is no move; do not let it
    // leak out through the game-over return below.
    fromCol = fromRow = toCol = toRow = 0;

    // 5. to 11.
    Deepening d;
    if (!BeginDeepening(d)) return MoveChoice::GameOver;
    {
        const ArmedDeadline deadline(SafetyNetSeconds(ThinkingAllowance()));
        while (DeepenOnce(d)) {
        }
    }
    const Move move = EndDeepening(d);
    // The plies of the iteration whose move is played: the one before the
    // last when the last was cut short.
    const bool last = d.Completed || d.PreviousBestIndex == 0;
    G.SearchPlies = static_cast<int16_t>((last ? d.Depth : d.Depth - 4) / 4 + 1);
    fromCol = move.FromCol;
    fromRow = move.FromRow;
    toCol = move.ToCol;
    toRow = move.ToRow;
    return MoveChoice::Chosen;
}
