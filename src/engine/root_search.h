// SPDX-License-Identifier: GPL-3.0-or-later
// The root of the search below the move selection's iteration: one root
// candidate tried on the calling thread's working state, and the same
// iteration split over several threads. Internal to engine/.
#pragma once

#include <atomic>
#include <cstdint>

// One candidate of the root: its MoveGain (m), the bound its reply search
// was given and the reply's value.
struct RootTrial {
    int16_t Gain;
    int16_t Bound;
    int16_t Reply;
};

// The bound of a candidate with gain m when the best so far is best: the
// extra 5 keeps a reply search from cutting off a move that the random term
// could still lift above the best.
inline int16_t RootBound(int m, int16_t best) {
    const int x = m - best + 5;
    return static_cast<int16_t>(x >= 32000 || x <= -32000 ? 32000 : x);
}

// What a reply node below a split root did, move by move. Each of its moves
// is searched with bounds of the node's own making, so the bound the root
// gave it only decides after which move it stops: the first whose best
// passes the bound. A trace made with one bound therefore gives the node's
// value, and its counts, for every tighter bound.
constexpr int TracedMoves = 256; // more than any position's legal moves
struct ReplyTrace {
    std::atomic<int16_t> Bound{0}; // may be lowered while the node runs
    bool Looped = false;           // the node searched its moves (none: a leaf, mate, stalemate)
    int16_t Moves = 0;             // its legal moves
    int16_t Count = 0;             // the moves that finished before it stopped
    // After each: the node's best, and the thread's node calls and
    // PositionCount.
    int16_t Best[TracedMoves];
    uint64_t NodeCalls[TracedMoves];
    double Positions[TracedMoves];
};

// PlayerNode at the root's reply, with the full check test, noting its
// moves in trace; its bound is trace.Bound, read again after every move.
int16_t TracedPlayerNode(int16_t depth, int16_t first, ReplyTrace& trace);

// Makes candidate f of the n at the root, searches the player's replies to
// depth with the bound that best gives, and undoes it. Counts the root move
// in the working state's PositionCount.
RootTrial TryRootCandidate(int16_t f, int16_t n, int16_t depth, int16_t best);
// Candidate f's MoveGain alone.
int16_t RootGain(int16_t f, int16_t n);
// The same with TracedPlayerNode; the bound is trace.Bound's at the start.
RootTrial TraceRootCandidate(int16_t f, int16_t n, int16_t depth, ReplyTrace& trace);

// The candidate's value at the root: the random term is drawn here, so
// values are taken in the candidates' order, one draw each, as the one-core
// search takes them.
int16_t RootValue(const RootTrial& trial);

// An iteration over the n candidates on SearchThreadCount() threads, from
// bestScore NoMoveScore: bestIndex and bestScore are the one-core search's
// (see root_split.cpp). Cut short by an interruption, the best is that of
// the longest run of candidates, in order, that all finished (the first
// candidate when none did).
void SplitRootIteration(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                        float& lastProgress);

// The key poll's part in a split: a helper thread stops when the split is
// stopped, and returns true; on the game's thread it returns false.
bool HelperInterruptCheck();
// On the game's thread: the split it takes part in was stopped for a reason
// other than its own interruption (a forced win was found).
bool OwnSplitTaskAbandoned();
// The game's thread was interrupted (a key, the deadline, the node budget):
// the split's helpers stop too.
void StopSplitHelpers();

// Shown by the root: "remaining/total" candidates at the top right, at most
// twice a second from the third iteration on.
void ShowRootProgressIfDue(int16_t depth, int16_t remaining, int16_t candidates,
                           float& lastProgress);
