// The board setup editor with its mate-depth question.
#pragma once

#include <cstdint>

void BoardSetupEditor();
int16_t ValidateSetup();
void RestoreBorder();
void PlacePalette();
