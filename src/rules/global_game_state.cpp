// SPDX-License-Identifier: GPL-3.0-or-later
// The one GameState of the program, G: every game variable lives in it, so
// the full reset of a new game is one assignment.
#include "rules/board.h"

GameState G;
thread_local constinit WorkingState* ThreadWorkingState = &G;
