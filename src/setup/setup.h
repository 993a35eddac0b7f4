// The board setup editor with its mate-depth question.
#pragma once

#include <cstdint>

// False when Esc went back to a saved game of another format (deleted by
// now); the program then ends.
bool BoardSetupEditor();
int16_t ValidateSetup();
void RestoreBorder();
void PlacePalette();
// The editor's screen as it opens: mode text, lamp box, board, trays, square
// name and the labels telling who moves next.
void DrawSetupScreen();
// The question for the number of moves to mate, boxed in the middle.
void DrawMateDepthBox();
