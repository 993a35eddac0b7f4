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

// One iteration over the candidates 1 .. n at depth D. Leaves bestScore and
// bestIndex at the best move found; stops early on a forced win (above ForcedWinScore)
// or an interruption. lastProgress is the time of the last progress text.
void RunRootIteration(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                      float& lastProgress) {
    DrawLevelBar(static_cast<int16_t>(depth / 4 + 1)); // the plies this iteration looks ahead
    bestScore = NoMoveScore;
    int16_t started = 0;
    for (int16_t f = 1; f <= n; ++f) {
        if (depth > 6) {
            const float now = TimeOfDay();
            if (std::fabs(now - lastProgress) > 0.5f) {
                lastProgress = now;
                ShowRootProgress(static_cast<int16_t>(n - started), n);
            }
        }
        ++started;

        const Move move = G.MoveStack[f];
        int m = CaptureTerm<ComputerSide>(Cell(move.ToCol, move.ToRow));
        TrialUndo undo;
        m += MakeTrialMove<ComputerSide, true>(move, undo, n);
        G.SideToMove = static_cast<int16_t>(-G.SideToMove);
        G.PositionCount += 1;
        // The extra 5 keeps a reply search from cutting off a move that the
        // random term could still lift above the best.
        const int x = m - bestScore + 5;
        int16_t childBound = static_cast<int16_t>(std::abs(x) >= ScoreBound ? ScoreBound : x);
        int16_t childScore = 0;
        int16_t childDepth = depth;
        int16_t childFirst = static_cast<int16_t>(n + 1);
        PlayerNode(childScore, childDepth, childFirst, childBound);
        G.SideToMove = static_cast<int16_t>(-G.SideToMove);
        const int16_t v = Nearest(static_cast<float>(m - childScore) + 5.0f * RandomNumber());
        if (v > bestScore) {
            bestScore = v;
            bestIndex = f;
        }
        UndoTrialMove<ComputerSide>(undo);

        if (bestScore > ForcedWinScore) {
            if (InSolveMode()) {
                ++G.SolveCounter;
                if (G.MateMoveLimit > 0) --G.MateMoveLimit;
                if (depth > 0) RecordEngineComment("..." + std::to_string((depth + 4) / 8));
            }
            break;
        }
        if (G.InterruptFlag == 1) break;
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

// The deadline counts from the first key poll after it was armed, so that
// arming it costs no reading of the clock.
uint64_t DeadlineSpanMs = 0; // 0: none armed
uint64_t DeadlineStartMs = 0;
bool DeadlineStarted = false;

// The deadline is never left armed for a later search, whatever way this
// one ends.
struct ArmedDeadline {
    explicit ArmedDeadline(float seconds) { ArmSearchDeadline(seconds); }
    ~ArmedDeadline() { DisarmSearchDeadline(); }
    ArmedDeadline(const ArmedDeadline&) = delete;
    ArmedDeadline& operator=(const ArmedDeadline&) = delete;
};

} // namespace

int16_t DeadlineReached = 0;
uint64_t SearchNodeLimit = 0;

float SafetyNetSeconds(float allowance) {
    return 2.0f * std::max(allowance, 0.0f) + 1.0f;
}

void ArmSearchDeadline(float seconds) {
    DeadlineSpanMs = static_cast<uint64_t>(std::max(seconds, 0.001f) * 1000.0f);
    DeadlineStarted = false;
    DeadlineReached = 0;
}

void DisarmSearchDeadline() {
    DeadlineSpanMs = 0;
}

void CheckForInterrupt() {
    if (KeyCheck()) {
        const std::string key = KeyNoWait();
        if (key == " " || QuitRequested()) G.InterruptFlag = 1;
    }
    if (SearchNodeLimit != 0 && SearchNodeCalls >= SearchNodeLimit && G.InterruptFlag == 0) {
        G.InterruptFlag = 1;
        DeadlineReached = 1;
    }
    if (DeadlineSpanMs == 0) return;
    const uint64_t nowMs = KeyCheckMilliseconds();
    if (!DeadlineStarted) {
        DeadlineStartMs = nowMs;
        DeadlineStarted = true;
    } else if (nowMs - DeadlineStartMs >= DeadlineSpanMs && G.InterruptFlag == 0) {
        G.InterruptFlag = 1;
        DeadlineReached = 1;
    }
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

bool EngineCommentsRecorded = true;

void RecordEngineComment(const std::string& note) {
    // A think cut short by a quit is abandoned with all it found.
    if (EngineCommentsRecorded && !QuitRequested())
        RecordMove("", "", "", "", note, NeutralTextColour());
}

float FixedAllowance = -1.0f;
Deepening TheDeepening;

float ThinkingAllowance() {
    if (FixedAllowance >= 0.0f && G.SolveCounter == 0) return FixedAllowance;
    return ClockDifference();
}

bool BeginDeepening() {
    // 5. to 7. The candidates.
    G.ShownTime.clear();
    UpdateClockDisplay();
    G.InterruptFlag = 0;
    int16_t end = 1;
    GenerateComputerMoves(end);
    if (end == 1 || !FilterRepetitions(end)) return false;
    Deepening& d = TheDeepening;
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

bool DeepenOnce() {
    Deepening& d = TheDeepening;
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

Move EndDeepening() {
    // 10. and 11. An interrupted iteration does not count: play the move of
    // the last completed one. When Space came during the very first iteration
    // there is none, so the best move of the interrupted one is played (there
    // always is one: the root examines a move before it looks at the flag).
    const Deepening& d = TheDeepening;
    int16_t chosen = d.BestIndex;
    if (G.InterruptFlag == 1) {
        G.SolveCounter = 0;
        if (d.PreviousBestIndex > 0) chosen = d.PreviousBestIndex;
        // Stopped by the safety net, the move is the search's own: the
        // record gives its score, not "(force using)".
        if (DeadlineReached == 1) {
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
        G.MateInMoves = MateSolverMoves;
        return MoveChoice::Chosen;
    }
    // A book answer with a non-positive coordinate is no move; do not let it
    // leak out through the game-over return below.
    fromCol = fromRow = toCol = toRow = 0;

    // 5. to 11.
    if (!BeginDeepening()) return MoveChoice::GameOver;
    {
        const ArmedDeadline deadline(SafetyNetSeconds(ThinkingAllowance()));
        while (DeepenOnce()) {
        }
    }
    const Move move = EndDeepening();
    // The plies of the iteration whose move is played: the one before the
    // last when the last was cut short.
    const Deepening& d = TheDeepening;
    const bool last = d.Completed || d.PreviousBestIndex == 0;
    G.SearchPlies = static_cast<int16_t>((last ? d.Depth : d.Depth - 4) / 4 + 1);
    fromCol = move.FromCol;
    fromRow = move.FromRow;
    toCol = move.ToCol;
    toRow = move.ToRow;
    return MoveChoice::Chosen;
}
