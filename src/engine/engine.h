// Choosing the computer's move: opening book, mate solver, iterative
// deepening over the search nodes, and the move evaluation they share.
#pragma once

#include <cstdint>

// Move selection (the root of the search, time control, statistics).
void ChooseComputerMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow);

// Search nodes below the root. score is written; depth holds its entry value
// again on return; first is the first free MoveStack entry.
void ComputerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);
void PlayerNode(int16_t& score, int16_t& depth, int16_t& first, int16_t& bound);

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
