// SPDX-License-Identifier: GPL-3.0-or-later
// The mate solver: a hunt for a forced mate by the computer along forcing
// lines only. At every turn of the player the line is followed only when the
// player has at most SolverWidth replies, and then every reply must be met by
// a mate within the remaining moves. The root deepens while promising first
// moves remain and widens SolverWidth when none do. Briefly on every move out
// of the book, at length in mate-solver mode.
#include <cmath>
#include <string>
#include <vector>

#include "display/screen.h"
#include "engine/engine.h"
#include "engine/trial_move.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

// Per root candidate: 0 takes part in the next pass, -100 is dropped, any
// other value is the candidate's value in the pass just run.
constexpr int16_t Dropped = -100;

int16_t Defence(int16_t depth, int16_t first);

// Takes the side's own EnPassantMark off the board for the duration of a
// node (it only ever lives for the opponent's next move) and says whether
// it did.
template <int Side> bool LiftOwnMark() {
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    int16_t& square = Cell(trial_detail::OwnMarkCol<Side>(), markRow);
    if (square != Side * EnPassantMark) return false;
    square = EmptySquare;
    return true;
}

template <int Side> void PutOwnMarkBack(bool lifted) {
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    if (lifted) Cell(trial_detail::OwnMarkCol<Side>(), markRow) = Side * EnPassantMark;
}

// The computer to move, `depth` further moves of its own allowed.
int16_t Attack(int16_t depth, int16_t first) {
    ++TheSearchThread.MateSolverNodeCalls;
    if (depth < 1) return 100;
    const bool lifted = LiftOwnMark<ComputerSide>();
    int16_t end = first;
    GenerateComputerMoves(end);
    int16_t score = -MateScore; // checkmated and stalemated alike
    if (end != first) {
        score = -ScoreBound;
        for (int16_t i = first; i < end; ++i) {
            TrialUndo undo;
            MakeTrialMove<ComputerSide, false>(G.MoveStack[i], undo, 0);
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            const int16_t child = Defence(static_cast<int16_t>(depth - 1), end);
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            if (-child > score) score = static_cast<int16_t>(-child);
            UndoTrialMove<ComputerSide>(undo);
            PollInterruptKey();
            if (G.InterruptFlag == 1 || score > ForcedWinScore) break;
        }
    }
    PutOwnMarkBack<ComputerSide>(lifted);
    return score;
}

// The player to move. 100: not a forcing line (stalemate, or more than
// SolverWidth replies); -100: forcing but no depth left, promising; -12000:
// mated.
int16_t Defence(int16_t depth, int16_t first) {
    ++TheSearchThread.MateSolverNodeCalls;
    const bool lifted = LiftOwnMark<PlayerSide>();
    int16_t end = first;
    GeneratePlayerMoves(end);
    int16_t score = 100;
    if (end == first) {
        if (PlayerInCheck()) score = -MateScore;
    } else if (end - first > G.SolverWidth) {
        score = 100;
    } else if (depth < 1) {
        score = -100;
    } else {
        score = -ScoreBound;
        for (int16_t i = first; i < end; ++i) {
            TrialUndo undo;
            MakeTrialMove<PlayerSide, false>(G.MoveStack[i], undo, 0);
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            const int16_t child = Attack(depth, end);
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            if (-child > score) score = static_cast<int16_t>(-child);
            UndoTrialMove<PlayerSide>(undo);
            PollInterruptKey();
            if (G.InterruptFlag == 1 || score > ForcedWinScore) break;
        }
    }
    PutOwnMarkBack<PlayerSide>(lifted);
    return score;
}

// "a/b" padded with blanks, or cut, to the five cells at the top right.
void ShowSolverText(int a, int b) {
    std::string text = std::to_string(a) + "/" + std::to_string(b);
    text.resize(5, ' ');
    LocateText(1, 36);
    DrawShadedText(text, 30, 30);
}

} // namespace

int16_t LacksMatingForce(int16_t side) {
    int queens = 0, rooks = 0, bishops = 0, knights = 0;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int code = Cell(col, row) * side;
            if (code == Queen)
                ++queens;
            else if (code == Rook)
                ++rooks;
            else if (code == Bishop)
                ++bishops;
            else if (code == Knight)
                ++knights;
        }
    }
    return queens == 0 && rooks == 0 && knights * bishops == 0 ? 1 : 0;
}

void MateDefence(int16_t& score, int16_t& depth, int16_t& first) {
    score = Defence(depth, first);
}

void MateAttack(int16_t& score, int16_t& depth, int16_t& first) {
    score = Attack(depth, first);
}

void MateSolver(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow) {
    // 1. to 4. Not in the book phase, not without mating material, not with a
    // forced reply.
    if (G.GamePhase == BookPhase) return;
    if (LacksMatingForce(-1) == 1) return;
    const float limit = std::fmax(ThinkingAllowance() / 30.0f, 0.2f);
    UpdateClockDisplay();
    const float start = TimeOfDay();
    int16_t end = 1;
    GenerateComputerMoves(end);
    const int16_t n = static_cast<int16_t>(end - 1);
    if (n < 2) return;

    // 5. D is the number of the computer's moves after its first; K the
    // candidates taking part in the pass.
    std::vector<int16_t> marks(static_cast<size_t>(n) + 1, 0);
    if (G.SolveCounter == 0) G.SolverWidth = 1;
    int16_t depth = 0;
    int16_t taking = n;
    for (;;) {
        const bool solving = InSolveMode();
        if (solving) depth = static_cast<int16_t>(G.MateMoveLimit - 1);
        DrawLevelBar(static_cast<int16_t>(-2 * depth - 2));
        int16_t best = -ScoreBound, bestIndex = 0, started = 0;
        for (int16_t i = 1; i <= n; ++i) {
            if (marks[i] != 0) continue;
            if (depth > 0 && G.SolverWidth > 1) ShowSolverText(G.SolverWidth, taking - started);
            ++started;
            TrialUndo undo;
            MakeTrialMove<ComputerSide, false>(G.MoveStack[i], undo, 0);
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            const int16_t child = Defence(depth, static_cast<int16_t>(n + 1));
            G.SideToMove = static_cast<int16_t>(-G.SideToMove);
            const int16_t v = static_cast<int16_t>(-child);
            marks[i] = v;
            if (v > best) {
                best = v;
                bestIndex = i;
            }
            UndoTrialMove<ComputerSide>(undo);
            if (G.InterruptFlag == 1 || best > ForcedWinScore) break;
        }

        if (best > ForcedWinScore) {
            G.MateInMoves = static_cast<int16_t>(depth + 1);
            ++G.SolveCounter;
            if (G.MateMoveLimit > 0) --G.MateMoveLimit;
            const Move& move = G.MoveStack[bestIndex];
            fromCol = move.FromCol;
            fromRow = move.FromRow;
            toCol = move.ToCol;
            toRow = move.ToRow;
            if (depth > 0) RecordEngineComment("..." + std::to_string(depth));
            return;
        }

        // Only the promising candidates (+100) go on to the next pass.
        taking = 0;
        for (int16_t i = 1; i <= n; ++i) {
            if (marks[i] > 0) {
                marks[i] = 0;
                ++taking;
            } else {
                marks[i] = Dropped;
            }
        }

        PollInterruptKey();
        if (G.InterruptFlag == 1) return;
        UpdateClockDisplay();

        if (solving) {
            // The asked depth has been searched: widen.
            if (G.MateMoveLimit - 1 <= depth && G.MateMoveLimit > 0) taking = 0;
            if (depth > 36 || G.SolverWidth > 26) return;
        } else {
            if (std::fabs(TimeOfDay() - start) > limit || G.SolverWidth > 5 ||
                G.SolverWidth * depth > 20)
                return;
            // A mate longer than the front end allows: widen instead.
            if (TheSearchControl.MateSolverMostMoves > 0 &&
                depth + 2 > TheSearchControl.MateSolverMostMoves)
                taking = 0;
        }

        ++depth;
        ShowSolverText(G.SolverWidth, solving ? G.MateMoveLimit : depth + 1);
        if (taking == 0) {
            ++G.SolverWidth;
            depth = 0;
            for (int16_t i = 1; i <= n; ++i)
                marks[i] = 0;
            taking = n;
        }
    }
}
