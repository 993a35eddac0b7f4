// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the display tests: a fresh screen, a fresh game state and
// a fresh headless backend for every test, plus the initial board screen.
#pragma once

#include <gtest/gtest.h>

#include "display/screen.h"
#include "platform/headless.h"
#include "rules/board.h"
#include "services/services.h"

class DisplayTest : public testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        G = GameState{};
        OpenDisplay();
        TheScreen.TextMode = false;
    }
};

// Counts the pixels of one colour inside an inclusive rectangle.
inline int CountColour(int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (ReadPixel(x, y) == colour) ++count;
    return count;
}

// The position of a new game as the game sets it up, with the default
// colours and the cursor in front of the king's pawn.
inline void SetUpInitialPosition() {
    for (int col = -1; col <= 10; ++col)
        for (int row = -1; row <= 10; ++row)
            if (col < 1 || col > 8 || row < 1 || row > 8) Cell(col, row) = BorderCode;
    const int16_t backRow[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int col = 1; col <= 8; ++col) {
        Cell(col, 2) = Pawn;
        Cell(col, 7) = -Pawn;
        Cell(col, 1) = backRow[col - 1];
        Cell(col, 8) = static_cast<int16_t>(-backRow[col - 1]);
    }
    G.CursorCol = 5;
    G.CursorRow = 3;
    G.SideToMove = 1;
    G.PlayerColourBase = 20;
    G.ComputerColourBase = 0;
    G.ModeText = NormalModeText;
}

// The whole board screen of a new game.
inline void DrawInitialBoardScreen() {
    SetUpInitialPosition();
    SetGamePalette(3);
    for (int16_t col = 1; col <= 8; ++col)
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    FillBox(0, 27, 40, 199, 0);
    DrawPanels();
    DrawLevelBar(0);
    DrawStatusIndicator(StatusMode::PlayerToMove);
}
