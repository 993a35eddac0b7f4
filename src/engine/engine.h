// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the computer's move: opening book, mate solver, iterative
// deepening over the search nodes, and the move evaluation they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/board.h"

// Scores, from the viewpoint of the side to move.
constexpr int16_t ForcedWinScore = 6000; // above it a forced win was found
constexpr int16_t MateScore = 12000;     // -MateScore: checkmated
constexpr int16_t NoMoveScore = -16000;  // a best score before any move was examined
constexpr int16_t ScoreBound = 32000;    // the widest bound a reply search is given
inline bool IsMateScore(int16_t score) {
    return score > ForcedWinScore || score < -ForcedWinScore;
}

// Move selection (the root of the search, time control, statistics).
enum class MoveChoice {
    Chosen,   // the four outputs hold the computer's move
    NoMove,   // a new game was already requested; nothing was chosen
    GameOver, // the computer has no legal move, or the position history is full
};
MoveChoice ChooseComputerMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);

// The time control's safety net. The move selection expects the next
// iteration to cost n times everything searched so far (n root moves); with
// two or three replies to a check the real factor can be ten times that. So
// an iteration still running SafetyNetSeconds(allowance) after the search
// started (twice the allowance plus one second, the allowance being what
// ClockDifference gave when the search started) ends as Space would end it:
// the move of the last completed iteration is played, but as the search's own
// move, with its score. A front end with clocks of its own arms the same net
// around its searches with its allowance.
float SafetyNetSeconds(float allowance);
// What steers the searches from outside the game: what a front end sets
// around them and the deadline armed for the one running. None of it belongs
// to a game, so the game's resets (a new game, a position set up) leave it.
struct SearchControl {
    // Seconds the computer may think for a move instead of the game's clock
    // balance, when 0 or more (see ThinkingAllowance); set by a front end.
    float FixedAllowance = -1.0f;
    // A front end's budget of nodes (the search's and the mate solver's
    // node calls in TheSearchThread together) that interrupts the search and the mate solver as the
    // deadline does; 0 for none.
    uint64_t NodeLimit = 0;
    // A front end's most moves for a mate the solver may look for in normal
    // play (it widens instead of looking deeper); 0 for no such limit.
    int16_t MateSolverMostMoves = 0;
    // For a front end that shows the search (the UCI engine). A reported
    // search keeps the line each node finds best (RootLine gives the root's,
    // its best move first, and SelectiveDepth the deepest ply a node was
    // entered at since the front end last set it to 0): the same search node
    // for node and move for move. With QuickestMates as well, a node that
    // has found a mate looks on for a quicker one where the game's search
    // takes the first, and a mate's value is its distance alone (the gains on
    // the way to it left out), so that the distance is the shortest the
    // search saw. Both hold for the root searched on one thread.
    bool ReportedSearch = false;
    bool QuickestMates = false;
    // When set, hears of every root move the iterations start on one
    // thread, numbered from 1.
    void (*RootMoveReporter)(int16_t number, const Move& move) = nullptr;
    // Whether the move selection and the mate solver note a mate found and
    // the end of mate-solver mode in the game record; a front end without a
    // record (the UCI engine) turns it off.
    bool CommentsRecorded = true;
    // The opening book; the game's is avaukset.rnd in the current directory.
    std::string BookPath = "avaukset.rnd";
    // The armed deadline, in milliseconds (0: none armed). It counts from
    // the first key poll after it was armed, so that arming it costs no
    // reading of the clock.
    uint64_t DeadlineSpanMs = 0;
    uint64_t DeadlineStartMs = 0;
    bool DeadlineStarted = false;
    // 1 once the armed deadline (or the node limit), not a key, has
    // interrupted the search.
    int16_t DeadlineReached = 0;
};
extern SearchControl TheSearchControl;
// From the next key poll on, the search is interrupted once seconds have
// passed; until DisarmSearchDeadline.
void ArmSearchDeadline(float seconds);
void DisarmSearchDeadline();

// The iterative deepening of the move selection, one iteration a call, for
// a front end that reports every iteration. ChooseComputerMove is the book,
// the mate solver, then BeginDeepening, DeepenOnce until it says no, and
// EndDeepening, all on one Deepening of its own.
struct Deepening {
    int16_t Candidates; // the computer's moves, repetitions filtered out
    int16_t Depth;      // of the iteration run last (4 units a ply); -1 before
    int16_t BestIndex, BestScore, PreviousBestIndex; // MoveStack entries, scores
    bool Completed;                                  // the iteration run last was not interrupted
    float Start, LastProgress;
};
// The candidates; false when the computer has no legal move.
bool BeginDeepening(Deepening& deepening);
// Runs the next iteration; false when no further iteration is to follow
// (the time rule, an interruption, a single candidate, the deepest level).
bool DeepenOnce(Deepening& deepening);
// The move to play: the last completed iteration's best.
Move EndDeepening(const Deepening& deepening);

// Notes a line in the game record when TheSearchControl.CommentsRecorded.
void RecordEngineComment(const std::string& note);

// Seconds the computer may think for this move: the game's clock balance
// (ClockDifference), or TheSearchControl.FixedAllowance when a front end set
// one and no found mate is being played out.
float ThinkingAllowance();

// Search nodes below the root. score is written; depth holds its entry value
// again on return; first is the first free MoveStack entry.
void ComputerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);
void PlayerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);

// The engine's counters and flags of one thread. They are per thread because
// every thread of a split search counts its own nodes and knows its own part
// in the split without a shared write at every node; constinit keeps each
// access a plain load from the thread's block. Not part of the game: no
// reset clears them.
struct SearchThreadState {
    // Entries into ComputerNode and PlayerNode since the thread started. The
    // benchmark prints it as the search's fingerprint. A search on several
    // threads adds the nodes of the results it keeps to the count of the
    // thread that called it.
    uint64_t NodeCalls = 0;
    // Entries into the mate solver's nodes since the thread started.
    uint64_t MateSolverNodeCalls = 0;
    // Set once by a helper thread of the split search as it starts.
    bool IsHelper = false;
    // The game's thread is searching a candidate of a split (set and
    // cleared around the candidate by the split).
    bool InSplitTask = false;
};
extern thread_local constinit SearchThreadState TheSearchThread;

// The reported search's lines (see SearchControl), kept on the thread that
// runs the root: the line each node found best, one row per ply (row 0 the
// root's; a node's line is its best move and the line its child found best,
// cut where the table ends), and the deepest ply a node was entered at.
constexpr int ReportedLineRows = 64;
struct ReportedLines {
    Move Moves[ReportedLineRows][ReportedLineRows];
    int16_t Length[ReportedLineRows];
    int Ply = 0;                // of the node being searched
    int16_t SelectiveDepth = 0; // since the front end last set it to 0
};
extern ReportedLines TheReportedLines;
void StoreRootLine(const Move& move);
int16_t RootLine(Move line[], int16_t most);

// Iterative deepening over the computer's legal moves (generated at entry 1)
// with depths 0, 4, ... lastDepth, the same root as ChooseComputerMove but
// without book, mate solver, repetition filter or time control. bestIndex is
// the MoveStack entry of the last iteration's best move (0 without moves);
// the LEVEL gauge is left showing the last iteration. Used by the benchmark
// and the tests.
void SearchToDepth(int16_t lastDepth, int16_t& bestIndex, int16_t& bestScore);

// The threads the search runs on (1 at the start): the root's candidates
// are searched side by side, and for every iteration the move and score are
// those of the search on one thread. The nodes of the results kept are
// counted as the one-core search counts them (TheSearchThread.NodeCalls,
// PositionCount); the work thrown away is counted apart.
void SetSearchThreads(int count);
int SearchThreadCount();
struct SplitCounts {
    uint64_t Iterations = 0;          // split over the threads
    uint64_t Searches = 0;            // of candidates, on any thread
    uint64_t SearchedAgain = 0;       // searches whose result could not be kept
    uint64_t ThrownAwayNodeCalls = 0; // node calls of the results not kept
};
const SplitCounts& SplitSearchCounts();
void ResetSplitSearchCounts();
// The game's threads: the environment variable MORVELIN_THREADS when it
// holds a number from 1 on, otherwise the machine's cores up to
// GameThreadLimit.
constexpr int GameThreadLimit = 4;
int GameSearchThreads();

// Evaluation: material, phase and the six position tables, once per move.
void PrepareEvaluation();

// Opening book, read from TheSearchControl.BookPath.
// A book file larger than BookSizeLimit (16 MiB, over 200,000 lines) counts
// as absent.
constexpr size_t BookSizeLimit = size_t{16} << 20;
void BookMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);
// The same on the book's bytes in memory.
void BookMoveFrom(std::string_view book, int16_t& fromCol, int16_t& fromRow, int16_t& toCol,
                  int16_t& toRow);
// The candidates one lookup in the book's bytes lists for the moves played.
int16_t BookCandidateCount(std::string_view book);

// Mate solver. A mate found gives G.MateInMoves the computer's moves to it,
// the first included.
void MateSolver(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);
void MateDefence(int16_t& score, int16_t& depth, int16_t& first);
void MateAttack(int16_t& score, int16_t& depth, int16_t& first);
int16_t LacksMatingForce(int16_t side);
