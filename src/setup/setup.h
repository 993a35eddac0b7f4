// SPDX-License-Identifier: GPL-3.0-or-later
// The board setup editor with its mate-depth question.
#pragma once

#include <cstdint>
#include <string>

// False when Esc went back to a saved game of another format (deleted by
// now); the program then ends.
bool BoardSetupEditor();
// Why the edited position cannot be played, in the words the window's title
// shows; empty when it can. Takes the trays off the board, as ValidateSetup.
std::string SetupRefusal();
int16_t ValidateSetup();
void RestoreBorder();
void PlacePalette();
// The editor's screen as it opens: mode text, lamp box, board, trays, square
// name and the labels telling who moves next.
void DrawSetupScreen();
// The question for the number of moves to mate, boxed in the middle.
void DrawMateDepthBox();
