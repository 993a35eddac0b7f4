// SPDX-License-Identifier: GPL-3.0-or-later
// The game-tree search below the root: ComputerNode and PlayerNode. A node's
// value is the best over its moves of MoveGain minus 0.97 times the reply's
// value; there is no static evaluation, so a quiet position at the horizon is
// worth 0. Near the horizon the computer's captures are searched one ply
// deeper and a side in check is always answered.
//
// This is the inner loop of the program: nothing is allocated per node, the
// move list lives in the shared MoveStack, the board is changed in place and
// restored exactly, and moves are generated only when a node searches.
//
// Whether a node's side is in check is decided by its parent from the move
// that led there (most nodes are horizon leaves, for which that is all the
// work); only the children of the root, whose position may come from the
// board editor, use the full test. Built with MORVELIN_CROSS_CHECK, every
// other node is also given the full test and the program stops on a
// disagreement.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/root_search.h"
#include "engine/trial_move.h"
#include "rules/board.h"
#include "rules/check_from_move.h"
#include "services/services.h"

thread_local constinit SearchThreadState TheSearchThread;
// Only the reported search's instantiation of the nodes writes it.
ReportedLines TheReportedLines;

namespace {

constexpr int PvRows = ReportedLineRows;

void StoreLine(int ply, const Move& move, bool childSearched) {
    if (ply >= PvRows) return;
    ReportedLines& lines = TheReportedLines;
    lines.Moves[ply][0] = move;
    int length = 1;
    if (childSearched && ply + 1 < PvRows) {
        for (int k = 0; k < lines.Length[ply + 1] && length < PvRows; ++k)
            lines.Moves[ply][length++] = lines.Moves[ply + 1][k];
    }
    lines.Length[ply] = static_cast<int16_t>(length);
}

template <int Side, bool Traced = false, bool Pv = false>
int16_t SearchNode(int16_t depth, int16_t first, int16_t bound, bool inCheck,
                   ReplyTrace* trace = nullptr);

#ifdef MORVELIN_CROSS_CHECK
// The full test of the side's king, against the answer taken from the move.
template <int Side> void CrossCheck(bool check) {
    const int16_t full = Side == ComputerSide ? ComputerInCheck() : PlayerInCheck();
    if (check == (full != 0)) return;
    std::fprintf(stderr, "check from the move (%d) disagrees with the full test (%d)\n", check,
                 full);
    std::abort();
}
#endif

template <int Side> inline void FindOpponentKing(int16_t& col, int16_t& row) {
    if constexpr (Side == ComputerSide)
        FindPlayerKing(col, row);
    else
        FindComputerKing(col, row);
}

template <int Side> inline void GenerateOwnMoves(int16_t& nextFree) {
    if constexpr (Side == ComputerSide)
        GenerateComputerMoves(nextFree);
    else
        GeneratePlayerMoves(nextFree);
}

// Steps 8.1 to 8.12 for every move of a node that searches; returns best.
// Traced (a reply node of a split root), it notes each move's outcome and
// takes its bound afresh after each move.
template <int Side, bool Traced, bool Pv>
inline int16_t SearchMoves(int16_t depth, int16_t first, int16_t end, int16_t bound,
                           ReplyTrace* trace) {
    WorkingState& w = Working();
    const int16_t mobility = static_cast<int16_t>(end - first);
    int16_t kingCol = 0, kingRow = 0;
    FindOpponentKing<Side>(kingCol, kingRow);
    int16_t best = NoMoveScore;
    int16_t i = first;
    for (; i < end; ++i) {
        const Move move = w.MoveStack[i];
        const int16_t target = Cell(move.ToCol, move.ToRow);
        int m = CaptureTerm<Side>(target);
        int16_t childDepth = static_cast<int16_t>(depth - 4);
        // The computer's captures near the horizon are searched one ply
        // deeper, so that the player's recapture is seen.
        if constexpr (Side == ComputerSide) {
            if (depth < 5 && IsCapture<Side>(target)) childDepth = depth;
        }
        TrialUndo undo;
        m += MakeTrialMove<Side, true>(move, undo, mobility);
        w.SideToMove = static_cast<int16_t>(-w.SideToMove);
        int x = m - best;
        if constexpr (Pv) {
            // The reply's value counts 0.97 times, and a mate's without the
            // gain: the bound past which the reply cannot matter, exactly.
            if (TheSearchControl.QuickestMates)
                x = static_cast<int>(std::ceil(static_cast<float>(std::max(m, 0) - best) / 0.97f));
        }
        const int16_t childBound = static_cast<int16_t>(std::abs(x) >= ScoreBound ? ScoreBound : x);
        const bool check = check_from_move::ChecksAfterMove<Side>(
            kingCol, kingRow, move.FromCol, move.FromRow, move.ToCol, move.ToRow,
            undo.VictimRemoved, undo.RookToward8 || undo.RookToward1);
#ifdef MORVELIN_CROSS_CHECK
        CrossCheck<-Side>(check);
#endif
        int16_t childScore = 0;
        if (childDepth < 1 && !check) {
            // A quiet horizon leaf is worth 0; it still counts as a node.
            ++TheSearchThread.NodeCalls;
        } else {
            childScore = SearchNode<-Side, false, Pv>(childDepth, end, childBound, check);
        }
        w.SideToMove = static_cast<int16_t>(-w.SideToMove);
        if constexpr (Pv) {
            if (TheSearchControl.QuickestMates && IsMateScore(childScore)) m = 0;
        }
        const int16_t v = Nearest(static_cast<float>(m) - 0.97f * static_cast<float>(childScore));
        if (v > best) {
            best = v;
            if constexpr (Pv) StoreLine(TheReportedLines.Ply, move, childDepth >= 1 || check);
        }
        UndoTrialMove<Side>(undo);
        if constexpr (Traced) {
            if (w.InterruptFlag == 0 && trace->Count < TracedMoves) {
                trace->Best[trace->Count] = best;
                trace->NodeCalls[trace->Count] = TheSearchThread.NodeCalls;
                trace->Positions[trace->Count] = w.PositionCount;
                ++trace->Count;
            }
            bound = trace->Bound.load(std::memory_order_relaxed);
        }
        PollInterruptKey();
        const bool mated = best > ForcedWinScore && !(Pv && TheSearchControl.QuickestMates);
        if (w.InterruptFlag == 1 || mated || bound < best) break;
    }
    // The moves examined, plus one when the list ran to its end: a loop left
    // at entry i has examined i - first + 1 moves, a finished one stops at
    // i = end.
    if (depth < 5) w.PositionCount += i - first + 1;
    return best;
}

template <int Side, bool Traced, bool Pv>
int16_t SearchNode(int16_t depth, int16_t first, int16_t bound, bool inCheck, ReplyTrace* trace) {
    constexpr int16_t ownMark = Side * EnPassantMark;
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    ++TheSearchThread.NodeCalls;
    if constexpr (Pv) {
        ReportedLines& lines = TheReportedLines;
        ++lines.Ply;
        if (lines.Ply < PvRows) lines.Length[lines.Ply] = 0;
        if (lines.Ply > lines.SelectiveDepth)
            lines.SelectiveDepth = static_cast<int16_t>(lines.Ply);
    }

    // An own mark only ever lives for the opponent's next move.
    const int16_t markCol = trial_detail::OwnMarkCol<Side>();
    int16_t& markSquare = Cell(markCol, markRow);
    const bool markRemoved = markSquare == ownMark;
    if (markRemoved) markSquare = EmptySquare;

    int16_t score = 0;
    if (depth >= 1 || inCheck) {
        int16_t end = first;
        GenerateOwnMoves<Side>(end);
        if (end == first) {
            const int16_t stalemate =
                Side == ComputerSide ? G.MaterialBalance : static_cast<int16_t>(-G.MaterialBalance);
            score = inCheck ? static_cast<int16_t>(-MateScore) : stalemate;
        } else {
            if constexpr (Traced) {
                trace->Looped = true;
                trace->Moves = static_cast<int16_t>(end - first);
            }
            score = SearchMoves<Side, Traced, Pv>(depth, first, end, bound, trace);
        }
    }
    if (markRemoved) Cell(markCol, markRow) = ownMark;
    if constexpr (Pv) --TheReportedLines.Ply;
    return score;
}

template <int Side> int16_t RootChild(int16_t depth, int16_t first, int16_t bound, bool inCheck) {
    if (TheSearchControl.ReportedSearch)
        return SearchNode<Side, false, true>(depth, first, bound, inCheck);
    return SearchNode<Side>(depth, first, bound, inCheck);
}

} // namespace

// The entries from the root: the position before the root's move may be
// anything, so the full test decides.
void ComputerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound) {
    score = RootChild<ComputerSide>(depth, first, bound, ComputerInCheck() != 0);
}

void PlayerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound) {
    score = RootChild<PlayerSide>(depth, first, bound, PlayerInCheck() != 0);
}

void StoreRootLine(const Move& move) {
    StoreLine(0, move, true);
}

int16_t RootLine(Move line[], int16_t most) {
    const ReportedLines& lines = TheReportedLines;
    const int16_t length = std::min<int16_t>(lines.Length[0], most);
    std::copy(lines.Moves[0], lines.Moves[0] + length, line);
    return length;
}

int16_t TracedPlayerNode(int16_t depth, int16_t first, ReplyTrace& trace) {
    trace.Looped = false;
    trace.Count = 0;
    return SearchNode<PlayerSide, true>(depth, first, trace.Bound.load(), PlayerInCheck() != 0,
                                        &trace);
}
