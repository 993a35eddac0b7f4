// The root of the search below the move selection's iteration: one root
// candidate tried on the calling thread's working state, and the same
// iteration split over several threads. Internal to engine/.
#pragma once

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

// Makes candidate f of the n at the root, searches the player's replies to
// depth with the bound that best gives, and undoes it. Counts the root move
// in the working state's PositionCount.
RootTrial TryRootCandidate(int16_t f, int16_t n, int16_t depth, int16_t best);

// The candidate's value at the root: the random term is drawn here, so
// values are taken in the candidates' order, one draw each, as the one-core
// search takes them.
int16_t RootValue(const RootTrial& trial);

// Candidates 2 .. n of an iteration whose first candidate has been searched
// (bestIndex 1, bestScore its value), on SearchThreadCount() threads. The
// result is the one-core search's, candidate by candidate: a candidate is
// searched speculatively with the bound the best known when it starts gives,
// and its result is kept only when that bound is the one the one-core search
// gives it; otherwise it is searched again. Cut short by an interruption,
// the best is that of the longest run of candidates, in order, that all
// finished.
void SplitRootIteration(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                        float& lastProgress);

// The key poll's part in a split: a helper thread answers its own
// interruption (the split stopped, or its candidate's result no longer
// needed) and returns true; on the game's thread it returns false.
bool HelperInterruptCheck();
// On the game's thread: the candidate it searches in a split is no longer
// needed.
bool OwnSplitTaskAbandoned();
// The game's thread was interrupted (a key, the deadline, the node budget):
// the split's helpers stop too.
void StopSplitHelpers();

// Shown by the root: "remaining/total" candidates at the top right, at most
// twice a second from the third iteration on.
void ShowRootProgressIfDue(int16_t depth, int16_t remaining, int16_t candidates,
                           float& lastProgress);
