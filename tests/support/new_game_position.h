// SPDX-License-Identifier: GPL-3.0-or-later
// A position from a FEN with what the new-game set-up adds to it: the
// default colours, the version, the cursor in front of the king's pawn and
// an empty move list.
#pragma once

#include <cstdint>
#include <string>

#include "rules/board.h"

// False, with the reason in error, when the FEN does not set up.
inline bool SetUpAsNewGame(const std::string& fen, int16_t playerIsBlack, std::string& error) {
    if (!SetPositionFromFen(fen, playerIsBlack, error)) return false;
    G.ModeText = NormalModeText;
    G.CursorCol = 5;
    G.CursorRow = 3;
    G.PlayerColourBase = 20;
    G.ComputerColourBase = 0;
    G.MoveListEnd = 1;
    return true;
}
