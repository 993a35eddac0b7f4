// The game-tree search below the root: ComputerNode and PlayerNode. A node's
// value is the best over its moves of MoveGain minus 0.97 times the reply's
// value; there is no static evaluation, so a quiet position at the horizon is
// worth 0. Near the horizon the computer's captures are searched one ply
// deeper and a side in check is always answered.
//
// This is the inner loop of the program: nothing is allocated per node, the
// move list lives in the shared MoveStack, the board is changed in place and
// restored exactly, and moves are generated only when a node searches.
#include <cstdlib>

#include "display/screen.h"
#include "engine/engine.h"
#include "engine/trial_move.h"
#include "rules/board.h"

uint64_t SearchNodeCalls = 0;

namespace {

template <int Side> int16_t SearchNode(int16_t depth, int16_t first, int16_t bound);

template <int Side> inline int16_t OwnKingAttacked() {
    if constexpr (Side == ComputerSide)
        return ComputerInCheck();
    else
        return PlayerInCheck();
}

template <int Side> inline void GenerateOwnMoves(int16_t& nextFree) {
    if constexpr (Side == ComputerSide)
        GenerateComputerMoves(nextFree);
    else
        GeneratePlayerMoves(nextFree);
}

// Steps 8.1 to 8.12 for every move of a node that searches; returns best.
template <int Side>
inline int16_t SearchMoves(int16_t depth, int16_t first, int16_t end, int16_t bound) {
    const int16_t mobility = static_cast<int16_t>(end - first);
    int16_t best = NoMoveScore;
    int16_t i = first;
    for (; i < end; ++i) {
        const Move move = G.MoveStack[i];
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
        G.SideToMove = static_cast<int16_t>(-G.SideToMove);
        const int x = m - best;
        const int16_t childBound = static_cast<int16_t>(std::abs(x) >= ScoreBound ? ScoreBound : x);
        const int16_t childScore = SearchNode<-Side>(childDepth, end, childBound);
        G.SideToMove = static_cast<int16_t>(-G.SideToMove);
        const int16_t v = Nearest(static_cast<float>(m) - 0.97f * static_cast<float>(childScore));
        if (v > best) best = v;
        UndoTrialMove<Side>(undo);
        PollInterruptKey();
        if (G.InterruptFlag == 1 || best > ForcedWinScore || bound < best) break;
    }
    // The moves examined, plus one when the list ran to its end: a loop left
    // at entry i has examined i - first + 1 moves, a finished one stops at
    // i = end.
    if (depth < 5) G.PositionCount += i - first + 1;
    return best;
}

template <int Side> int16_t SearchNode(int16_t depth, int16_t first, int16_t bound) {
    constexpr int16_t ownMark = Side * EnPassantMark;
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    ++SearchNodeCalls;

    // An own mark only ever lives for the opponent's next move.
    const int16_t markCol = trial_detail::OwnMarkCol<Side>();
    int16_t& markSquare = Cell(markCol, markRow);
    const bool markRemoved = markSquare == ownMark;
    if (markRemoved) markSquare = EmptySquare;

    const int16_t inCheck = OwnKingAttacked<Side>();
    int16_t score = 0;
    if (depth >= 1 || inCheck) {
        int16_t end = first;
        GenerateOwnMoves<Side>(end);
        if (end == first) {
            const int16_t stalemate =
                Side == ComputerSide ? G.MaterialBalance : static_cast<int16_t>(-G.MaterialBalance);
            score = inCheck ? static_cast<int16_t>(-MateScore) : stalemate;
        } else {
            score = SearchMoves<Side>(depth, first, end, bound);
        }
    }
    if (markRemoved) Cell(markCol, markRow) = ownMark;
    return score;
}

} // namespace

void ComputerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound) {
    score = SearchNode<ComputerSide>(depth, first, bound);
}

void PlayerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound) {
    score = SearchNode<PlayerSide>(depth, first, bound);
}
