// SPDX-License-Identifier: GPL-3.0-or-later
// Palette, squares, selection colours, panels, status lamps and figures of
// the board screen, and the colour of comment texts.
#include <set>

#include "display_fixture.h"

namespace {

// An expected palette entry: the colour number and its three components.
struct Rgb {
    int Index;
    int Red, Green, Blue;
};

// A palette group has twenty shades, and the brightness factor multiplies only the strong
// components. Colour 5 is shade 5 of the group at 0: factor 3 gives 15, 5, 5 and factor 2 gives
// 10, 5, 5. In the group at 60, colour 69 has green and blue strong, so factor 2 gives 9, 18, 18.
TEST_F(DisplayTest, GamePaletteForBothBrightnessFactors) {
    SetGamePalette(3);
    const Rgb normal[] = {{0, 0, 15, 25},    {1, 3, 1, 1},     {5, 15, 5, 5},     {25, 5, 15, 5},
                          {45, 15, 15, 5},   {65, 5, 15, 15},  {85, 15, 5, 15},   {105, 5, 5, 15},
                          {125, 15, 15, 15}, {20, 60, 20, 20}, {140, 60, 60, 60}, {150, 14, 21, 28},
                          {141, 24, 28, 14}};
    for (const Rgb& c : normal) {
        EXPECT_EQ(TheScreen.Palette[c.Index][0], c.Red) << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][1], c.Green) << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][2], c.Blue) << c.Index;
    }
    SetGamePalette(2);
    const Rgb dimmed[] = {{0, 0, 15, 25},  {5, 10, 5, 5},     {69, 9, 18, 18},
                          {89, 18, 9, 18}, {140, 40, 40, 40}, {150, 14, 21, 28}};
    // Entries 0 and 150 have the same values as in the first table, because the factor must not
    // touch them.
    for (const Rgb& c : dimmed) {
        EXPECT_EQ(TheScreen.Palette[c.Index][0], c.Red) << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][1], c.Green) << c.Index;
        EXPECT_EQ(TheScreen.Palette[c.Index][2], c.Blue) << c.Index;
    }
}

// X0 and Y0 are the top left pixel. On the board X0 is 29 * Col + 15 and Y0 is 200 - 25 * Row, so
// square 2,1 starts at 73,175. Columns 0 and 9 stand 10 pixels further out, at 5 and 286. The
// outline is two shades below the fill and the bevel two above.
struct SquareCase {
    int16_t Col, Row;
    int X0, Y0;
    int Fill, Outline, Bevel;
};

// Works for squares without a figure only, since the whole inside must be fill. A square takes 29
// by 25 pixels: the bevel runs along the top and left, the outline along the right and bottom, and
// the outline owns the corners where they meet. That leaves 27 by 23 pixels inside.
void ExpectSquare(const SquareCase& s) {
    SCOPED_TRACE(testing::Message() << "square " << s.Col << "," << s.Row);
    EXPECT_EQ(ReadPixel(s.X0, s.Y0), s.Bevel);
    EXPECT_EQ(ReadPixel(s.X0 + 27, s.Y0), s.Bevel);
    EXPECT_EQ(ReadPixel(s.X0 + 28, s.Y0), s.Outline);
    EXPECT_EQ(ReadPixel(s.X0, s.Y0 + 23), s.Bevel);
    EXPECT_EQ(ReadPixel(s.X0, s.Y0 + 24), s.Outline);
    EXPECT_EQ(ReadPixel(s.X0 + 28, s.Y0 + 24), s.Outline);
    EXPECT_EQ(ReadPixel(s.X0 + 28, s.Y0 + 12), s.Outline);
    EXPECT_EQ(ReadPixel(s.X0 + 14, s.Y0 + 24), s.Outline);
    // An empty square's inside is its fill colour only.
    EXPECT_EQ(CountColour(s.X0 + 1, s.Y0 + 1, s.X0 + 27, s.Y0 + 23, s.Fill), 27 * 23);
    EXPECT_NE(ReadPixel(s.X0 + 29, s.Y0 + 5), s.Fill);
    EXPECT_NE(ReadPixel(s.X0 + 5, s.Y0 + 25), s.Outline);
}

TEST_F(DisplayTest, SquaresHaveTheirPlaceAndParityColours) {
    SetUpInitialPosition();
    // Columns 0 and 9 are cleared too, as the cases draw squares there.
    for (int col = 0; col <= 9; ++col)
        for (int row = 1; row <= 8; ++row)
            Cell(col, row) = EmptySquare;
    // Border codes and en passant marks of either sign share the array with the pieces, but must
    // be drawn as empty squares.
    Cell(0, 3) = BorderCode;
    Cell(9, 6) = EnPassantMark;
    Cell(4, 6) = -EnPassantMark;
    // The cursor goes to a square that is not among the cases, or its highlight would change the
    // expected colours.
    G.CursorCol = 7;
    G.CursorRow = 7;
    const SquareCase cases[] = {{1, 1, 44, 175, 89, 87, 91}, {2, 1, 73, 175, 69, 67, 71},
                                {8, 8, 247, 0, 89, 87, 91},  {0, 3, 5, 125, 69, 67, 71},
                                {9, 6, 286, 50, 69, 67, 71}, {4, 6, 131, 50, 89, 87, 91},
                                {5, 4, 160, 100, 69, 67, 71}};
    for (const SquareCase& s : cases)
        DrawSquare(s.Col, s.Row);
    for (const SquareCase& s : cases)
        ExpectSquare(s);
}

TEST_F(DisplayTest, CursorAndSelectionAreHighlightedOnlyWhileThePlayerMoves) {
    SetUpInitialPosition();
    // The cursor is not set in this test, which relies on it already standing on column 5, row 3.
    // Both squares are emptied because ExpectSquare allows no figure.
    Cell(5, 3) = EmptySquare;
    Cell(2, 4) = EmptySquare;
    G.SelectedCol = 2;
    G.SelectedRow = 4;
    DrawSquare(5, 3);
    DrawSquare(2, 4);
    ExpectSquare({5, 3, 160, 125, 93, 91, 95});
    ExpectSquare({2, 4, 73, 100, 93, 91, 95});
    int16_t x = 0, y = 0, background = 0;
    // SquareCentre has to report the highlighted fill too, so that whoever draws on the square
    // with this background matches it.
    SquareCentre(5, 3, x, y, background);
    EXPECT_EQ(background, 93);
    // With the other side to move both squares fall back to 89, the fill for an even sum of column
    // and row.
    G.SideToMove = -1;
    DrawSquare(5, 3);
    DrawSquare(2, 4);
    ExpectSquare({5, 3, 160, 125, 89, 87, 91});
    ExpectSquare({2, 4, 73, 100, 89, 87, 91});
    SquareCentre(5, 3, x, y, background);
    EXPECT_EQ(background, 89);
}

TEST_F(DisplayTest, SquareCentresOfBoardAndPaletteColumns) {
    struct Case {
        int16_t Col, Row;
        int X, Y, Background;
    } cases[] = {{1, 1, 58, 187, 89},
                 {8, 8, 261, 12, 89},
                 {0, 3, 19, 137, 69},
                 {9, 1, 300, 187, 89},
                 {4, 5, 145, 87, 69}};
    // The centre lies 14 right of and 12 below the top left pixel: square 1,1 starts at 44,175 and
    // has its centre at 58,187. Columns 0 and 9 carry the same shift of 10 pixels as their
    // squares.
    for (const Case& c : cases) {
        int16_t x = 0, y = 0, background = 0;
        SquareCentre(c.Col, c.Row, x, y, background);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
        EXPECT_EQ(background, c.Background);
    }
}

// Colour groups of every pixel a figure left inside its square.
std::set<int> FigureGroups(int16_t col, int16_t row) {
    int16_t x = 0, y = 0, background = 0;
    SquareCentre(col, row, x, y, background);
    std::set<int> groups;
    // The window keeps clear of bevel and outline, whose colours would be taken for a group of the
    // figure.
    for (int py = y - 11; py <= y + 10; ++py)
        for (int px = x - 13; px <= x + 13; ++px) {
            const int c = ReadPixel(px, py);
            // A group runs from its base + 1 to its base + 20, hence the - 1: colour 40 gives 39 /
            // 20 * 20 = 20, not 40. Colour 0 also lands in group 0, since the division rounds
            // towards zero.
            if (c != background) groups.insert((c - 1) / 20 * 20);
        }
    return groups;
}

TEST_F(DisplayTest, SelectedPieceTakesTheThirdColourGroup) {
    SetUpInitialPosition();
    // The selection takes the next group after the piece's own that neither side uses. With the
    // sides at 20 and 0, a piece of base 0 skips 20 and gets 40, the same as a piece of base 20.
    EXPECT_EQ(SelectedPieceBase(20), 40);
    EXPECT_EQ(SelectedPieceBase(0), 40);
    DrawSquare(4, 1);
    EXPECT_EQ(FigureGroups(4, 1), std::set<int>{20});
    DrawSquare(4, 8);
    EXPECT_EQ(FigureGroups(4, 8), std::set<int>{0});
    G.SelectedCol = 4;
    G.SelectedRow = 1;
    DrawSquare(4, 1);
    EXPECT_EQ(FigureGroups(4, 1), std::set<int>{40});

    G.PlayerColourBase = 40;
    G.ComputerColourBase = 60;
    // Here 60 belongs to the computer, so the search goes on to 80.
    EXPECT_EQ(SelectedPieceBase(40), 80);
    DrawSquare(4, 1);
    EXPECT_EQ(FigureGroups(4, 1), std::set<int>{80});
    G.SelectedRow = 8;
    G.SideToMove = -1; // the selection colour does not depend on the side to move
    DrawSquare(4, 8);
    EXPECT_EQ(FigureGroups(4, 8), std::set<int>{80});

    G.PlayerColourBase = 120;
    G.ComputerColourBase = 0;
    EXPECT_EQ(SelectedPieceBase(120), 20) << "after 120 comes 0";
}

TEST_F(DisplayTest, EveryFigureStaysInsideItsSquaresInterior) {
    SetUpInitialPosition();
    SetGamePalette(3);
    // The loop counts on the piece codes from Pawn to King being consecutive.
    for (int16_t kind = Pawn; kind <= King; ++kind) {
        for (int16_t side : {int16_t{1}, int16_t{-1}}) {
            // Colour 0 everywhere makes any pixel drawn outside the square show up in the count
            // below.
            FillBox(0, 0, 319, 199, 0);
            Cell(4, 4) = static_cast<int16_t>(side * kind);
            DrawSquare(4, 4);
            const int x1 = 29 * 4 + 16, x2 = 29 * 4 + 42, y1 = 201 - 100, y2 = 222 - 100;
            int figure = 0;
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x)
                    if (ReadPixel(x, y) != 89) ++figure;
            EXPECT_GT(figure, 60) << "kind " << kind;
            // The square covers 29 * 25 = 725 pixels, so 63275 must still be 0. A figure that
            // spills over lowers the count, and a black pixel inside the square raises it.
            EXPECT_EQ(CountColour(0, 0, 319, 199, 0), 320 * 200 - 29 * 25) << "kind " << kind;
            EXPECT_EQ(FigureGroups(4, 4), std::set<int>{side > 0 ? 20 : 0}) << "kind " << kind;
        }
    }
}

TEST_F(DisplayTest, KnightPlinthShadesRiseByOnePointSevenPerStep) {
    SetUpInitialPosition();
    Cell(4, 4) = Knight;
    DrawSquare(4, 4);
    // Box i reaches out to x = i; the smaller boxes drawn after it leave
    // that column in its own shade.
    const int shades[12] = {20, 19, 17, 15, 14, 12, 10, 9, 7, 5, 3, 2};
    // Seen from the outermost box, the shade is 1.7 times the step, rounded: box 11 is step 1 and
    // gets 2, box 7 is step 5 with 8.5 and gets 9, box 0 is step 12 with 20.4 and gets 20. The
    // picture is symmetrical, so both sides of the centre are read.
    for (int i = 0; i <= 11; ++i)
        for (int dy = 7; dy <= 9; ++dy) {
            EXPECT_EQ(ReadPixel(145 + i, 112 + dy), 20 + shades[i]) << "box " << i;
            EXPECT_EQ(ReadPixel(145 - i, 112 + dy), 20 + shades[i]) << "box " << i;
        }
}

TEST_F(DisplayTest, BishopSlitShowsTheSquareOnTheBoardAndBlackElsewhere) {
    SetUpInitialPosition();
    // Slit line (0, 3)-(6, -3) passes (3, 0) from the centre.
    DrawSquare(3, 1);
    EXPECT_EQ(ReadPixel(116 + 3, 187), 89);
    EXPECT_EQ(ReadPixel(116 + 3, 187 + 1), 89); // second slit line (0, 4)-(6, -2)
    EXPECT_NE(ReadPixel(116 - 3, 187), 89);     // the mitre itself
    Cell(6, 3) = -Bishop;
    G.CursorCol = 6;
    G.CursorRow = 3; // highlighted: the slit follows the highlight
    DrawSquare(6, 3);
    // Square 6,3 has an odd sum and would be 69; the highlight adds 4 to the fill.
    EXPECT_EQ(ReadPixel(203 + 3, 137), 73);
    // The title screen draws a bishop on a border square of column 9.
    ASSERT_EQ(Cell(9, 1), BorderCode);
    // On a border square there is no board colour to show through, so the slit is drawn in 0. The
    // call goes to DrawBishop directly, as DrawSquare would draw no figure for a border code.
    DrawBishop(9, 1, 20);
    EXPECT_EQ(ReadPixel(300 + 3, 187), 0);
    EXPECT_EQ(ReadPixel(300 + 4, 187 - 1), 0);
}

TEST_F(DisplayTest, QueenFillStaysInsideItsDisc) {
    SetUpInitialPosition();
    for (int16_t row : {int16_t{1}, int16_t{8}}) {
        DrawSquare(4, row);
        int16_t x = 0, y = 0, background = 0;
        SquareCentre(4, row, x, y, background);
        // The disc has shade 19 of its side's group: 39 for the player in row 1, 19 for the
        // computer in row 8.
        const int disc = (row == 1 ? 20 : 0) + 19;
        int inside = 0;
        // The search reaches to the edges of the square, so a fill that leaks out of the disc is
        // found as well.
        for (int py = y - 12; py <= y + 12; ++py)
            for (int px = x - 14; px <= x + 14; ++px)
                if (ReadPixel(px, py) == disc) {
                    EXPECT_LE(std::abs(px - x), 5);
                    EXPECT_LE(std::abs(py - y), 5);
                    ++inside;
                }
        EXPECT_GT(inside, 10);
        // The square around the crown keeps its own colour.
        EXPECT_EQ(ReadPixel(x - 13, y - 11), background);
        EXPECT_EQ(ReadPixel(x + 13, y + 11), background);
        EXPECT_EQ(ReadPixel(x - 12, y + 2), background);
    }
}

TEST_F(DisplayTest, PanelMicroLabelsFollowTheirStyleBits) {
    DrawPanels();
    struct Label {
        int Y;
        uint16_t Style;
        int Background;
    } labels[] = {{12, 0x9AB4, 5},  {13, 0x93A4, 5},  {14, 0xD936, 5},
                  {126, 0xEBB0, 5}, {127, 0x4AA0, 5}, {128, 0x4AB0, 5}};
    // Bit 15 is the leftmost pixel, at x 287. The label 0x9AB4 begins with the bits 1001, which
    // sets 287 and 290 and leaves the panel colour at 288 and 289.
    for (const Label& l : labels)
        for (int i = 0; i < 16; ++i) {
            const bool set = (l.Style >> (15 - i)) & 1;
            EXPECT_EQ(ReadPixel(287 + i, l.Y), set ? 150 : l.Background)
                << "y " << l.Y << " x " << 287 + i;
        }
    // Frames of the boxes.
    EXPECT_EQ(ReadPixel(0, 3), 109);
    EXPECT_EQ(ReadPixel(39, 3), 105);
    EXPECT_EQ(ReadPixel(39, 20), 105);
    EXPECT_EQ(ReadPixel(20, 10), 107);
    // These boxes have the low shade at the top and left and the high one at the right, the
    // reverse of the box above, which has 109 at its top left and 105 at its right.
    EXPECT_EQ(ReadPixel(285, 10), 3);
    EXPECT_EQ(ReadPixel(304, 10), 3);
    EXPECT_EQ(ReadPixel(304, 11), 7);
    EXPECT_EQ(ReadPixel(290, 122), 7);
    EXPECT_EQ(ReadPixel(285, 122), 3);
    EXPECT_EQ(ReadPixel(304, 186), 7);
    EXPECT_EQ(ReadPixel(295, 150), 5);
}

// The lamp picture, written out as its own table so that the drawing code
// is checked against an independent copy.
struct PictureLine {
    int Y;
    int X0;
    uint16_t Style;
};

// The picture is 32 pixels wide and made of two 16-bit halves, starting at x 4 and x 20.
const PictureLine BasePicture[] = {
    {6, 4, 0x854A},   {6, 20, 0x9515},  {9, 4, 0xAAAA},  {9, 20, 0xAF15},  {11, 4, 0xD555},
    {11, 20, 0x5715}, {12, 20, 0x0300}, {13, 4, 0xEAAA}, {13, 20, 0xAB00}, {15, 4, 0xD555},
    {15, 20, 0x5F04}, {17, 4, 0xCDFF},  {17, 20, 0xB315}};

// Returns the dots that are lit in a mode. Several entries may share a row, as their bits are
// simply combined. Modes 5 and 9 have none, and mode 6 has one only after the first move.
std::vector<PictureLine> Lamps(int mode, bool moved) {
    switch (mode) {
    case 1:
        return {{6, 4, 0x8000}};
    case 2: {
        std::vector<PictureLine> lamps = {{6, 4, 0x8000},   {9, 20, 0x0001},  {9, 20, 0x0F00},
                                          {11, 20, 0x0700}, {12, 20, 0x0300}, {13, 20, 0x0300},
                                          {15, 20, 0x0004}, {17, 20, 0x0015}};
        if (moved) lamps.push_back({9, 20, 0x0004});
        return lamps;
    }
    case 3:
        return {{11, 20, 0x0700},
                {12, 20, 0x0300},
                {13, 20, 0x0300},
                {15, 20, 0x0004},
                {17, 20, 0x0004}};
    case 4:
        return {{17, 4, 0x01FF}, {17, 20, 0x8000}};
    case 6:
        if (moved) return {{9, 20, 0x0004}};
        return {};
    case 7:
        return {{6, 4, 0x8000}, {9, 20, 0x0001}, {9, 20, 0x0004}};
    case 8:
        return {{6, 4, 0x8000},   {11, 20, 0x0701}, {12, 20, 0x0300},
                {13, 20, 0x0300}, {15, 20, 0x0004}, {17, 20, 0x0015}};
    default:
        return {};
    }
}

bool OnLine(const PictureLine& line, int x, int y) {
    // The range test must come first, because it keeps the shift count between 0 and 15.
    return y == line.Y && x >= line.X0 && x < line.X0 + 16 &&
           ((line.Style >> (15 - (x - line.X0))) & 1);
}

TEST_F(DisplayTest, StatusIndicatorShowsExactlyTheLampsOfItsMode) {
    DrawPanels();
    for (int ply : {0, 1}) {
        G.PlyCount = static_cast<int16_t>(ply);
        for (int mode = 1; mode <= 9; ++mode) {
            DrawStatusIndicator(StatusMode::PlayerToMove); // lamps of another mode must go out
            DrawStatusIndicator(static_cast<StatusMode>(mode));
            // Mode 5 draws the whole picture in 39, the colour that lit lamps have in the other
            // modes.
            const int base = mode == 5 ? 39 : 30;
            const std::vector<PictureLine> lamps = Lamps(mode, ply > 0);
            for (int y = 6; y <= 17; ++y)
                for (int x = 4; x <= 35; ++x) {
                    bool dot = false, lamp = false;
                    for (const PictureLine& line : BasePicture)
                        dot = dot || OnLine(line, x, y);
                    for (const PictureLine& line : lamps)
                        lamp = lamp || OnLine(line, x, y);
                    // This checks the two tables against each other: a lamp may only light a dot
                    // that the base picture has.
                    EXPECT_TRUE(dot || !lamp) << "lamp off the picture at " << x << "," << y;
                    const int expected = lamp ? base + 9 : dot ? base : 107;
                    EXPECT_EQ(ReadPixel(x, y), expected)
                        << "mode " << mode << " ply " << ply << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(DisplayTest, ComputerThinkingLightsOnlyTheBottomRow) {
    DrawPanels();
    DrawStatusIndicator(StatusMode::PlayerToMove);
    DrawStatusIndicator(StatusMode::ComputerThinking);
    EXPECT_EQ(CountColour(4, 6, 35, 16, 39), 0);
    EXPECT_EQ(CountColour(4, 17, 35, 17, 39), 10); // x 11..19 and x 20
    EXPECT_EQ(ReadPixel(20, 17), 39);
    DrawStatusIndicator(StatusMode::ShowingMoves);
    // 48 would be a lamp on top of the brighter base, and 30 a dot left over from the mode before.
    EXPECT_EQ(CountColour(4, 6, 35, 17, 48), 0);
    EXPECT_EQ(CountColour(4, 6, 35, 17, 30), 0);
    EXPECT_GT(CountColour(4, 6, 35, 17, 39), 50);
}

std::vector<uint8_t> TextRowPixels(int row) {
    std::vector<uint8_t> pixels;
    // Nine pixel lines are read, one more than the text row has: row 5 gives y 32 to 40, so a
    // shadow reaching below the row is compared too.
    for (int y = 8 * row - 8; y <= 8 * row; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.push_back(static_cast<uint8_t>(ReadPixel(x, y)));
    return pixels;
}

// Draws the reference picture for a label and wipes the whole screen first, so it has to be called
// before the drawing under test.
std::vector<uint8_t> ShadedLabel(const std::string& text) {
    FillBox(0, 0, 319, 199, 0);
    LocateText(5, 1);
    DrawShadedText(text, 70, 70);
    return TextRowPixels(5);
}

TEST_F(DisplayTest, CursorSquareLabelNamesTheSquareAsThePlayerSeesIt) {
    struct Case {
        int16_t Col, Row, PlayerIsBlack;
        const char* Label;
    } cases[] = {{5, 4, 0, " e-4"},
                 {0, 3, 0, " --3"},
                 {9, 6, 0, " --6"},
                 {4, 5, 1, " e-4"},
                 {1, 8, 1, " h-1"}};
    // For a Black player the board is turned, so column and row count as 9 minus their value: 4,5
    // becomes 5,4 and reads e-4. The outer columns 0 and 9 have no letter and show a dash.
    for (const Case& c : cases) {
        const std::vector<uint8_t> expected = ShadedLabel(c.Label);
        FillBox(0, 0, 319, 199, 0);
        G.CursorCol = c.Col;
        G.CursorRow = c.Row;
        G.PlayerIsBlack = c.PlayerIsBlack;
        ShowCursorSquare();
        EXPECT_EQ(TextRowPixels(5), expected) << c.Label;
        EXPECT_EQ(TextCursorRow(), 6);
    }
}

TEST_F(DisplayTest, NeutralTextColourSkipsBothSidesGroups) {
    struct Case {
        int16_t Player, Computer, Expected;
    };
    const Case cases[] = {{20, 0, 54}, {20, 40, 74},   {40, 60, 34}, {120, 20, 54},
                          {0, 20, 54}, {100, 120, 34}, {40, 20, 74}};
    // The colour is shade 14 of the first group among 20, 40 and 60 that neither side uses. Two
    // sides can block at most two of the three: 20 and 40 leave 60 + 14 = 74. Group 0 is not
    // chosen even when free, as 40 and 60 give 34.
    for (const Case& c : cases) {
        G.PlayerColourBase = c.Player;
        G.ComputerColourBase = c.Computer;
        EXPECT_EQ(NeutralTextColour(), c.Expected) << c.Player << " " << c.Computer;
    }
}

} // namespace
