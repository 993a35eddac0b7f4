// SPDX-License-Identifier: GPL-3.0-or-later
// What must hold after any run of the program, whatever keys it was given:
// the board is still a chess board, the record holds only lines of its known
// kinds in an order the program can write, and the record played again by
// the rules leads to the position the game ended in.
#pragma once

#include <string>

#include "support/play_fixture.h"

// Frame, kings, pawns off the back rows, marks where their columns say,
// no more pieces than a side starts with. Empty when all hold.
std::string BoardFaults();

// The board as letters, the top row first, for the messages of a failure.
std::string BoardPicture();

// Every line of lastgame.txt is CR LF ended and of a known kind, in an
// order the program can write: a start block first, diagrams whole, move
// numbers following the plies, nothing after the end line but the speed,
// and after a brake line only the continuation of the resumed game. Empty
// when all holds.
std::string RecordFaults();

// Plays the moves of the record again by the rules: every move must be one
// of the legal moves of its side, with the right separator and promotion
// name; a resumed game must show the position the record had reached; and
// the last position must be the one on the board. Uses G. Empty when all
// holds.
std::string ReplayFaults(const BoardCopy& finalBoard);

// The moves ReplayFaults has played in this process, for the soak's report.
extern int ReplayedMoves;
