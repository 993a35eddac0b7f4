// SPDX-License-Identifier: GPL-3.0-or-later
// How the judged lines become the book: the loss of a move against the best
// one, the cut of a line at its first unsound move, and the records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "book/opening_lines.h"

// Engine scores in centipawns for the side to move; a mate in n is worth
// MateScore - n to the side that gives it, so that a mate outweighs any
// material and a quicker mate a slower one.
constexpr int MateScore = 32000;
int ScoreOfMate(int movesToMate);

// What playing a move costs the side that plays it, against the best move:
// both scores come from the same position at the same depth. A move the
// engine scores above its own best (search instability) costs nothing.
int MoveLoss(int bestScore, int moveScore);

// The text of the first count moves.
std::string JoinedMoves(const std::vector<std::string>& moves, size_t count);

// The longest start of the line whose every move is sound; sound is asked
// with the moves before a move and the move itself.
std::vector<std::string>
SoundStart(const std::vector<std::string>& moves,
           const std::function<bool(const std::string& before, const std::string& move)>& sound);

// The book's records for the given lines: 80-byte blank-padded, without
// empty lines and without lines that another line continues (their moves are
// in the longer record already), in descending order.
std::vector<std::string> BookRecords(const std::vector<std::vector<std::string>>& lines);
