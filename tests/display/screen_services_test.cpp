// SPDX-License-Identifier: GPL-3.0-or-later
// Framebuffer primitives and text cells.
#include <cstring>

#include "display_fixture.h"

namespace {

// Components run from 0 to 63, as the screen's palette stores them, not to 255.
struct PaletteCase {
    int Index;
    int Red, Green, Blue;
};

// Values of the standard default palette of the 256-colour mode, from its
// published table: text colours, grey ramp, and samples from the hue blocks.
TEST_F(DisplayTest, DefaultPaletteIsTheStandardOne) {
    const PaletteCase cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},     {6, 42, 21, 0},    {7, 42, 42, 42},
        {8, 21, 21, 21},  {14, 63, 63, 21},  {15, 63, 63, 63},  {16, 0, 0, 0},
        {23, 24, 24, 24}, {31, 63, 63, 63},  {32, 0, 0, 63},    {33, 16, 0, 63},
        {36, 63, 0, 63},  {40, 63, 0, 0},    {44, 63, 63, 0},   {48, 0, 63, 0},
        {52, 0, 63, 63},  {55, 0, 16, 63},   {56, 31, 31, 63},  {80, 45, 45, 63},
        {104, 0, 0, 28},  {128, 14, 14, 28}, {150, 14, 21, 28}, {152, 20, 20, 28},
        {176, 0, 0, 16},  {247, 11, 12, 16}, {248, 0, 0, 0},    {255, 0, 0, 0}};
    for (const PaletteCase& c : cases) {
        EXPECT_EQ(TheScreen.Palette[c.Index][0], c.Red) << "entry " << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][1], c.Green) << "entry " << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][2], c.Blue) << "entry " << c.Index;
    }
}

TEST_F(DisplayTest, OffScreenWritesAreIgnoredAndReadAsZero) {
    SetPixel(-1, 0, 9);
    // In a row-by-row buffer x 320 of row 10 is x 0 of row 11. The count at the end would show
    // such a stray pixel.
    SetPixel(320, 10, 9);
    SetPixel(10, 200, 9);
    FillBox(310, 190, 400, 300, 9);
    EXPECT_EQ(ReadPixel(-1, 0), 0);
    EXPECT_EQ(ReadPixel(320, 10), 0);
    EXPECT_EQ(ReadPixel(10, -5), 0);
    EXPECT_EQ(ReadPixel(319, 199), 9);
    // Only x 310 to 319 and y 190 to 199 of the box lie on the screen.
    EXPECT_EQ(CountColour(0, 0, 319, 199, 9), 10 * 10);
}

TEST_F(DisplayTest, StyleBitFifteenGovernsTheLeftEndAndZeroBitsLeaveThePixel) {
    FillBox(0, 0, 60, 10, 3);
    // The first pixel takes bit 15 and the sixteenth bit 0; then the pattern starts again. Had it
    // started at the given end, x 30, 15 and 14 would be set instead.
    DrawLine(30, 5, 10, 5, 9, 0x8001); // given right to left, drawn from the left
    for (int x = 10; x <= 30; ++x) {
        // Bits 15 and 0 of each 16-pixel period: x 10, 25 and 26.
        const bool set = x == 10 || x == 25 || x == 26;
        EXPECT_EQ(ReadPixel(x, 5), set ? 9 : 3) << "x " << x;
    }
    DrawLine(40, 2, 40, 9, 11, 0xC000); // vertical: from the upper end
    EXPECT_EQ(ReadPixel(40, 2), 11);
    EXPECT_EQ(ReadPixel(40, 3), 11);
    EXPECT_EQ(ReadPixel(40, 4), 3);
}

TEST_F(DisplayTest, LinesHaveInclusiveEndsAndLineToContinues) {
    DrawLine(10, 10, 20, 15, 9);
    EXPECT_EQ(ReadPixel(10, 10), 9);
    EXPECT_EQ(ReadPixel(20, 15), 9);
    // The line is 10 across and 5 down, so it has one pixel per column, both ends included: 11.
    EXPECT_EQ(CountColour(0, 0, 319, 199, 9), 11);
    // Starts at the end of the last line, (20, 15), and draws over that pixel, which gives 16
    // pixels down to y 30.
    LineTo(20, 30, 12);
    EXPECT_EQ(CountColour(20, 15, 20, 30, 12), 16);
    // A line and its reverse cover the same pixels.
    DrawLine(100, 100, 113, 141, 5);
    DrawLine(113, 141, 100, 100, 6);
    // Colour 5 is gone only if the reverse line hit each pixel of the first one.
    EXPECT_EQ(CountColour(90, 90, 130, 150, 5), 0);
}

TEST_F(DisplayTest, BoxesIncludeTheirCorners) {
    FillBox(3, 4, 5, 6, 9);
    EXPECT_EQ(CountColour(0, 0, 20, 20, 9), 9);
    DrawBox(30, 30, 34, 33, 7);
    // The outline of a 5 by 4 box: two rows of 5 and two sides of 2 more pixels.
    EXPECT_EQ(CountColour(30, 30, 34, 33, 7), 14);
    EXPECT_EQ(ReadPixel(32, 31), 0);
}

TEST_F(DisplayTest, EllipseHasTheFlattenedVerticalRadiusAndHoldsAFill) {
    DrawEllipse(100, 100, 20, 9);
    // Vertical radius 20 * 213 / 256 = 16.6.
    EXPECT_EQ(ReadPixel(120, 100), 9);
    EXPECT_EQ(ReadPixel(80, 100), 9);
    EXPECT_EQ(ReadPixel(100, 83), 9);
    EXPECT_EQ(ReadPixel(100, 117), 9);
    EXPECT_EQ(CountColour(0, 0, 319, 82, 9), 0);
    // The fill stops only at colour 9, so a single gap in the outline would let it run over the
    // screen.
    FloodFill(100, 100, 9);
    EXPECT_EQ(ReadPixel(100, 100), 9);
    EXPECT_EQ(ReadPixel(110, 105), 9);
    // Nothing leaked out of the outline.
    EXPECT_EQ(CountColour(0, 0, 319, 82, 9), 0);
    EXPECT_EQ(CountColour(0, 118, 319, 199, 9), 0);
    EXPECT_EQ(CountColour(0, 0, 79, 199, 9), 0);
    EXPECT_EQ(CountColour(121, 0, 319, 199, 9), 0);
    // This point lies within the ellipse's bounding box but outside its curve, where the edge
    // counts above cannot see a leak.
    EXPECT_EQ(ReadPixel(117, 87), 0);
}

// Angles grow counter-clockwise from the right. An end smaller than the start means that the arc
// goes on through a full turn. The vertical radius is 10 * 213 / 256 = 8.3, so the top is at y 92
// and the bottom at y 108.
TEST_F(DisplayTest, ArcsRunCounterClockwiseAndThroughZero) {
    // From 4.5 to 2.0: down, through the right (angle 0), up to the top.
    DrawArc(100, 100, 10, 9, 4.5f, 2.0f);
    EXPECT_EQ(ReadPixel(110, 100), 9); // angle 0
    EXPECT_EQ(ReadPixel(100, 92), 9);  // angle pi/2, screen up
    EXPECT_EQ(ReadPixel(90, 100), 0);  // angle pi is not on it
    // From 2.0 to 0.0: over the left and the bottom.
    DrawArc(200, 100, 10, 11, 2.0f, 0.0f);
    EXPECT_EQ(ReadPixel(190, 100), 11);
    EXPECT_EQ(ReadPixel(200, 108), 11);
    EXPECT_EQ(ReadPixel(200, 92), 0);
}

TEST_F(DisplayTest, FloodFillCoversALongWindingRegionWithoutRecursion) {
    // A serpentine corridor through the whole screen.
    for (int x = 2; x < 320; x += 4) {
        // Walls stand 4 pixels apart and leave a gap of two rows, in turn at the bottom and at the
        // top. The fill has to go up and down the whole screen to reach the last corridor.
        if ((x / 4) % 2 == 0)
            DrawLine(x, 0, x, 197, 9);
        else
            DrawLine(x, 2, x, 199, 9);
    }
    FloodFill(0, 0, 9);
    EXPECT_EQ(CountColour(0, 0, 319, 199, 9), 320 * 200);
}

TEST_F(DisplayTest, FloodFillStopsOnlyAtTheFillColour) {
    DrawBox(10, 10, 30, 30, 9);
    DrawBox(15, 15, 20, 20, 5); // another colour is filled over, not a border
    FloodFill(12, 12, 9);
    EXPECT_EQ(CountColour(10, 10, 30, 30, 9), 21 * 21);
    EXPECT_EQ(ReadPixel(9, 9), 0);
    FloodFill(20, 20, 9); // already the fill colour: nothing happens
    EXPECT_EQ(ReadPixel(9, 9), 0);
}

TEST_F(DisplayTest, SaveBlockCopiesAndPutBlockCopiesOrXors) {
    FillBox(0, 0, 3, 1, 6);
    SetPixel(2, 1, 3);
    ScreenBlock block;
    SaveBlock(0, 0, 3, 1, block);
    EXPECT_EQ(block.Width, 4);
    EXPECT_EQ(block.Height, 2);
    PutBlock(100, 50, block, false);
    EXPECT_EQ(ReadPixel(100, 50), 6);
    EXPECT_EQ(ReadPixel(102, 51), 3);
    EXPECT_EQ(ReadPixel(104, 51), 0);
    FillBox(200, 50, 203, 51, 5);
    PutBlock(200, 50, block, true);
    // With XOR the block is combined with what is there: 6 ^ 5 = 3 and 3 ^ 5 = 6.
    EXPECT_EQ(ReadPixel(200, 50), 6 ^ 5);
    EXPECT_EQ(ReadPixel(202, 51), 3 ^ 5);
    // Only the left two columns of the block fit. The rest must be dropped and not wrap to the
    // other side.
    PutBlock(318, 198, block, false); // partly off the screen
    EXPECT_EQ(ReadPixel(319, 199), 6);
}

TEST_F(DisplayTest, PrintedCharacterReplacesItsWholeCell) {
    FillBox(0, 0, 319, 199, 5);
    // Rows and columns count from 1 in cells of 8 pixels, so row 3, column 2 begins at x 8, y 16.
    LocateText(3, 2);
    SetTextColour(44);
    PrintText("H", false);
    const uint8_t* glyph = Glyph('H');
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(ReadPixel(8 + x, 16 + y), (glyph[y] & (0x80 >> x)) ? 44 : 0);
    EXPECT_EQ(ReadPixel(16, 16), 5);
    EXPECT_EQ(TextCursorRow(), 3);
    EXPECT_EQ(TextCursorColumn(), 3);
}

TEST_F(DisplayTest, TextCursorWrapsAfterColumnFortyAndALineEndThereMovesOneRow) {
    LocateText(3, 39);
    SetTextColour(15);
    // The cursor moves to the next row as soon as column 40 is filled, not when the next character
    // comes.
    PrintText("ab", false);
    EXPECT_EQ(TextCursorRow(), 4);
    EXPECT_EQ(TextCursorColumn(), 1);
    EXPECT_NE(CountColour(312, 16, 319, 23, 15), 0); // "b" in column 40
    PrintText("c", false);
    EXPECT_NE(CountColour(0, 24, 7, 31, 15), 0); // "c" in column 1 of row 4
    EXPECT_EQ(TextCursorColumn(), 2);

    LocateText(7, 1);
    PrintText(std::string(40, '-'), true);
    // The full row has already moved the cursor from row 7 to row 8. The line end must not move it
    // again, or a blank row would follow.
    EXPECT_EQ(TextCursorRow(), 8);
    EXPECT_EQ(TextCursorColumn(), 1);
    PrintText("x", true);
    EXPECT_EQ(TextCursorRow(), 9);

    LocateText(5, 6);
    PrintText("", true);
    EXPECT_EQ(TextCursorRow(), 6);
    EXPECT_EQ(TextCursorColumn(), 1);
}

TEST_F(DisplayTest, TextNeverLeavesTheScreenAtTheLastRow) {
    FillBox(0, 0, 319, 199, 5);
    LocateText(25, 40);
    SetTextColour(15);
    // The "x" fills the last cell. What follows has no row to go to, and the cursor stays in row
    // 25 without scrolling the screen.
    PrintText("xyz", true);
    PrintText("more text on the last row", true);
    EXPECT_EQ(TextCursorRow(), 25);
    EXPECT_EQ(TextCursorColumn(), 1);
    // Rows above the last one are untouched.
    EXPECT_EQ(CountColour(0, 0, 319, 191, 5), 320 * 192);
    ClearScreen();
    EXPECT_EQ(TextCursorRow(), 1);
    EXPECT_EQ(TextCursorColumn(), 1);
    EXPECT_EQ(CountColour(0, 0, 319, 199, 0), 320 * 200);
}

TEST_F(DisplayTest, EveryPrintableCharacterHasItsOwnGlyphWithTheShadowColumnFree) {
    const uint8_t blank[8] = {};
    EXPECT_EQ(std::memcmp(Glyph(' '), blank, 8), 0);
    for (int a = 33; a <= 126; ++a) {
        EXPECT_NE(std::memcmp(Glyph(static_cast<uint8_t>(a)), blank, 8), 0) << a;
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(Glyph(static_cast<uint8_t>(a))[row] & 1, 0) << "character " << a;
        // Comparing with the smaller codes only, the space included, takes each pair once.
        for (int b = 32; b < a; ++b)
            EXPECT_NE(
                std::memcmp(Glyph(static_cast<uint8_t>(a)), Glyph(static_cast<uint8_t>(b)), 8), 0)
                << "characters " << a << " and " << b << " look the same";
    }
    // The missing-glyph box differs from every glyph we designed.
    for (int a = 32; a <= 126; ++a)
        EXPECT_NE(std::memcmp(Glyph(static_cast<uint8_t>(a)), Glyph(0x80), 8), 0) << a;
}

TEST_F(DisplayTest, BoxDrawingCharactersJoinAcrossCells) {
    const std::string frame = ToCodePage437("┌─┐│└┘");
    ASSERT_EQ(frame, "\xDA\xC4\xBF\xB3\xC0\xD9");
    const uint8_t* horizontal = Glyph(0xC4);
    const uint8_t* vertical = Glyph(0xB3);
    // Mask 0x18 is the two middle columns. They are set in all eight rows, so bars in cells above
    // one another join.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(vertical[row] & 0x18, 0x18) << row;
    EXPECT_EQ(horizontal[3], 0xFF);
    // Corners reach the edges their neighbours continue from.
    const uint8_t* topLeft = Glyph(0xDA);
    // Bit 0 is the right edge and row 7 the bottom, where the horizontal and the vertical line go
    // on. Row 0 stays empty because nothing joins from above.
    EXPECT_EQ(topLeft[3] & 0x01, 0x01);
    EXPECT_EQ(topLeft[7] & 0x18, 0x18);
    EXPECT_EQ(topLeft[0], 0);
    const uint8_t* bottomRight = Glyph(0xD9);
    EXPECT_EQ(bottomRight[3] & 0x80, 0x80);
    EXPECT_EQ(bottomRight[0] & 0x18, 0x18);
    EXPECT_EQ(bottomRight[7], 0);
    const uint8_t frameCodes[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
    for (const uint8_t code : frameCodes)
        EXPECT_NE(std::memcmp(Glyph(code), Glyph(0x80), 8), 0) << int{code};
}

TEST_F(DisplayTest, CodePageConversionKeepsAsciiAndMarksWhatItCannotShow) {
    EXPECT_EQ(ToCodePage437("e2e4 Norm."), "e2e4 Norm.");
    EXPECT_EQ(ToCodePage437("│(0 = Normal play)│"), "\xB3(0 = Normal play)\xB3");
    // The two bytes are one UTF-8 character and give one question mark.
    EXPECT_EQ(ToCodePage437("caf\xC3\xA9"), "caf?");
    // The first two bytes of a three-byte sequence form no character, so each is marked on its
    // own.
    EXPECT_EQ(ToCodePage437("\xE2\x94"), "??"); // cut-off sequence
    EXPECT_EQ(ToCodePage437(""), "");
}

} // namespace

namespace {

TEST_F(DisplayTest, PrintingBeforeTheCursorWasEverPlacedStaysOnTheScreen) {
    // Positions count from 1, so 0 would put the text above and to the left of the screen. It is
    // taken as row 1, column 1, and two characters then leave the cursor in column 3.
    TheScreen.TextRow = 0;
    TheScreen.TextCol = 0;
    SetTextColour(15);
    PrintText("ab", false);
    EXPECT_EQ(TextCursorRow(), 1);
    EXPECT_EQ(TextCursorColumn(), 3);
}

} // namespace
