// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the screen: the game's icon, drawn by the board's own
// code without disturbing the game, and a whole frame shown at 4:3.
#include <cstring>
#include <vector>

#include "display_fixture.h"

namespace {

TEST_F(DisplayTest, IconIsTheKnightOnItsSquareAndLeavesTheGameAlone) {
    SetGamePalette(3);
    SetUpInitialPosition();
    DrawSquare(5, 2);
    G.CursorCol = 3;
    const Screen screen = TheScreen;
    const GameState game = G;
    const std::vector<uint8_t> icon = GameIconPixels(64);
    ASSERT_EQ(icon.size(), 64u * 64 * 4);
    EXPECT_EQ(std::memcmp(&screen, &TheScreen, offsetof(Screen, Title)), 0) << "the screen changed";
    EXPECT_EQ(TheScreen.Title, screen.Title);
    EXPECT_EQ(std::memcmp(&game.Board, &G.Board, sizeof G.Board), 0) << "the board changed";
    EXPECT_EQ(G.CursorCol, 3);
    // The square fills the height, with a thin transparent margin left and
    // right; the corner shows the dark magenta square, opaque.
    auto at = [&](int x, int y) { return &icon[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_EQ(at(0, 32)[3], 0) << "the left margin is transparent";
    EXPECT_EQ(at(63, 32)[3], 0) << "the right margin is transparent";
    EXPECT_EQ(at(10, 8)[3], 255);
    const uint8_t* magenta = TheScreen.Palette[89];
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(at(10, 8)[k], (magenta[k] << 2) | (magenta[k] >> 4)) << "component " << k;
}

// Three picture pixels to a frame pixel across, 3.6 down: the 4:3 window.
TEST_F(DisplayTest, WholeFrameIsShownAtFourToThree) {
    SetUpInitialPosition();
    for (int16_t col = 1; col <= 8; ++col)
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    const std::vector<uint8_t> picture =
        ShownRgba(&TheScreen.Pixels[0][0], ScreenWidth, TheScreen.Palette,
                  ShownArea{0, 0, ScreenWidth, ScreenHeight}, 960, 720, 0);
    ASSERT_EQ(picture.size(), 960u * 720 * 4);
    for (const auto& [x, y] : {std::pair{0, 0}, {479, 359}, {959, 719}, {150, 640}}) {
        SCOPED_TRACE(testing::Message() << "picture pixel " << x << ", " << y);
        const uint8_t* shown = &picture[(static_cast<size_t>(y) * 960 + x) * 4];
        const uint8_t* colour = TheScreen.Palette[TheScreen.Pixels[y * 10 / 36][x / 3]];
        EXPECT_EQ(shown[3], 255);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shown[k], (colour[k] << 2) | (colour[k] >> 4), 0) << "component " << k;
    }
}

} // namespace
