// SPDX-License-Identifier: GPL-3.0-or-later
// The gradient and the embossing of shaded text.
#include "display_fixture.h"

namespace {

TEST_F(DisplayTest, GradientStartsOneStepInAndHalvesGoToEven) {
    SetGamePalette(3);
    LocateText(23, 13);
    DrawShadedText("HHHHHHHHHHHHHHHH", 18, 6);
    const int expected[16] = {17, 16, 16, 15, 14, 14, 13, 12, 11, 10, 10, 9, 8, 8, 7, 6};
    for (int i = 0; i < 16; ++i) {
        // The left pixel of the H's left stem below its top stays unshaded.
        const int x = 8 * (12 + i);
        EXPECT_EQ(ReadPixel(x, 8 * 22 + 2), expected[i]) << "character " << i + 1;
    }
    EXPECT_EQ(TextCursorRow(), 24);
    EXPECT_EQ(TextCursorColumn(), 1);
}

TEST_F(DisplayTest, ModeTextFillsTheLastFiveCellsOfTheTopRow) {
    LocateText(1, 36);
    DrawShadedText("v:6.8", 70, 70);
    EXPECT_EQ(CountColour(0, 0, 279, 7, 70) + CountColour(0, 0, 279, 7, 66) +
                  CountColour(0, 0, 279, 7, 68),
              0);
    for (int cell = 0; cell < 5; ++cell) {
        int ink = 0;
        for (int c : {66, 68, 70, 71, 72})
            ink += CountColour(280 + 8 * cell, 0, 287 + 8 * cell, 7, c);
        EXPECT_GT(ink, 0) << "cell " << 36 + cell;
    }
    // After column 40 the line end moves one row only.
    EXPECT_EQ(TextCursorRow(), 2);
    EXPECT_EQ(TextCursorColumn(), 1);
}

TEST_F(DisplayTest, ShadingLightensTheTopDarkensTheRightAndCastsAShadow) {
    // A dash: one row, x 0..5 of its cell.
    LocateText(10, 5);
    DrawShadedText("-", 70, 70);
    const int x0 = 32, y = 72 + 3;
    EXPECT_EQ(ReadPixel(x0, y), 72); // top-left corner
    for (int x = x0 + 1; x <= x0 + 4; ++x)
        EXPECT_EQ(ReadPixel(x, y), 71) << x;
    EXPECT_EQ(ReadPixel(x0 + 5, y), 66); // right end, nothing below
    EXPECT_EQ(ReadPixel(x0 + 6, y), 1);  // shadow
    EXPECT_EQ(ReadPixel(x0 + 7, y), 0);
}

struct ShadeCase {
    int X, Y;
    int Expected;
};

TEST_F(DisplayTest, ShadeCellReadsThePixelsItHasAlreadyChanged) {
    FillBox(100, 50, 102, 51, 70);
    ShadeCell(96, 48, 104, 56, 70);
    const ShadeCase cases[] = {
        {100, 50, 72},                // top edge, nothing to its left
        {101, 50, 71},                // top edge, the lightened pixel to its left is not 0
        {102, 50, 68},                // right edge, glyph below
        {103, 50, 1},                 // shadow, not shaded in turn
        {100, 51, 70},                // interior
        {101, 51, 70}, {102, 51, 66}, // right edge, nothing below
        {103, 51, 1},  {104, 50, 0},  {100, 52, 0},
    };
    for (const ShadeCase& c : cases)
        EXPECT_EQ(ReadPixel(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
}

TEST_F(DisplayTest, ShadingAtTheScreenEdges) {
    // Bottom row: the pixel below is off the screen, the darker shade applies.
    SetPixel(200, 199, 30);
    SetPixel(201, 199, 30);
    SetPixel(201, 198, 30);
    ShadeCell(196, 191, 204, 199, 30);
    EXPECT_EQ(ReadPixel(201, 199), 26);
    EXPECT_EQ(ReadPixel(202, 199), 1);
    EXPECT_EQ(ReadPixel(200, 199), 32);
    EXPECT_EQ(ReadPixel(201, 198), 28); // right end of its run, glyph below
    // Right edge of the screen: no shadow is written beyond it.
    SetPixel(319, 100, 30);
    SetPixel(319, 101, 30);
    ShadeCell(312, 96, 320, 104, 30);
    EXPECT_EQ(ReadPixel(319, 100), 28);
    EXPECT_EQ(ReadPixel(319, 101), 26);
    // Top-left corner of the screen.
    SetPixel(0, 0, 30);
    SetPixel(1, 0, 30);
    ShadeCell(0, 0, 8, 8, 30);
    EXPECT_EQ(ReadPixel(0, 0), 32);
    EXPECT_EQ(ReadPixel(1, 0), 26);
}

TEST_F(DisplayTest, EmptyTextOnlyEndsTheLine) {
    FillBox(0, 0, 319, 199, 9);
    LocateText(4, 7);
    DrawShadedText("", 70, 70);
    EXPECT_EQ(TextCursorRow(), 5);
    EXPECT_EQ(TextCursorColumn(), 1);
    EXPECT_EQ(CountColour(0, 0, 319, 199, 9), 320 * 200);
}

TEST_F(DisplayTest, LeftoverPixelsOfTheGlyphColourInTheExtraRowAreShadedToo) {
    SetPixel(75, 80, 70); // just below the cell of row 10, column 10
    LocateText(10, 10);
    DrawShadedText(" ", 70, 70);
    EXPECT_EQ(ReadPixel(75, 80), 66);
    EXPECT_EQ(ReadPixel(76, 80), 1);
}

} // namespace
