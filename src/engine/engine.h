// Choosing the computer's move: opening book, mate solver, iterative
// deepening over the search nodes, and the move evaluation they share.
#pragma once

#include <cstdint>

// Scores, from the viewpoint of the side to move.
constexpr int16_t ForcedWinScore = 6000; // above it a forced win was found
constexpr int16_t MateScore = 12000;     // -MateScore: checkmated
constexpr int16_t NoMoveScore = -16000;  // a best score before any move was examined
constexpr int16_t ScoreBound = 32000;    // the widest bound a reply search is given

// Move selection (the root of the search, time control, statistics).
enum class MoveChoice {
    Chosen,   // the four outputs hold the computer's move
    NoMove,   // a new game was already requested; nothing was chosen
    GameOver, // the computer has no legal move, or the position history is full
};
MoveChoice ChooseComputerMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);

// Search nodes below the root. score is written; depth holds its entry value
// again on return; first is the first free MoveStack entry.
void ComputerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);
void PlayerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);

// Entries into ComputerNode and PlayerNode since the program started. Not
// part of the game; the benchmark prints it as the search's fingerprint.
extern uint64_t SearchNodeCalls;

// Iterative deepening over the computer's legal moves (generated at entry 1)
// with depths 0, 4, ... lastDepth, the same root as ChooseComputerMove but
// without book, mate solver, repetition filter or time control. bestIndex is
// the MoveStack entry of the last iteration's best move (0 without moves);
// the LEVEL gauge is left showing the last iteration. Used by the benchmark
// and the tests.
void SearchToDepth(int16_t lastDepth, int16_t& bestIndex, int16_t& bestScore);

// Evaluation: material, phase and the six position tables, once per move.
void PrepareEvaluation();

// Opening book (avaukset.rnd).
void BookMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);
void SearchBook(float& lo, float& hi, int16_t& count);

// Mate solver.
void MateSolver(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);
void MateDefence(int16_t& score, int16_t& depth, int16_t& first);
void MateAttack(int16_t& score, int16_t& depth, int16_t& first);
int16_t LacksMatingForce(int16_t side);
