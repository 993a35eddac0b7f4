// SPDX-License-Identifier: GPL-3.0-or-later
// The board screen: the game palette, the squares with their highlight, the
// frames of the side panels with their micro labels, the status lamps and
// the square-name label of the setup editor.
#include <cstdlib>

#include "display/screen.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

// While SideToMove is zero or negative no square is highlighted, wherever the cursor stands.
// SquareCentre and DrawSquare both ask here, so a figure's background and the fill beneath it
// brighten together.
bool IsHighlighted(int16_t col, int16_t row) {
    if (G.SideToMove <= 0) return false;
    return (col == G.CursorCol && row == G.CursorRow) ||
           (col == G.SelectedCol && row == G.SelectedRow);
}

// Columns 1 to 8 start every 29 pixels, from 44 to 247. Columns 0 and 9 are moved 10 pixels
// outwards, to 5 and 286. SquareCentre applies the same shift, which keeps each centre 14 pixels
// right of its left edge.
int16_t SquareLeftEdge(int16_t col) {
    if (col == 0) return 5;
    if (col == 9) return 286;
    return static_cast<int16_t>(29 * col + 15);
}

// One horizontal line of the lamp picture: a 16-pixel half at x0 drawn
// through a dot pattern.
void PictureLine(int x0, int y, uint16_t style, int colour) {
    DrawLine(x0, y, x0 + 15, y, colour, style);
}

constexpr int LeftHalf = 4;
constexpr int RightHalf = 20;

struct LampLine {
    int Y;
    int Half;
    uint16_t Style;
};

} // namespace

// Seven groups of 20 shades fill entries 1 to 140, with bases 0, 20 and so on to 120. Entry 69 is
// shade 9 of base 60, which factor 3 makes (9, 27, 27). Shade 20 reaches 20 * factor, so 3 is the
// largest factor that stays within 0 to 63.
void SetGamePalette(int16_t factor) {
    SetPaletteEntry(0, 0, 15, 25);
    for (int i = 1; i <= 20; ++i) {
        const int a = i * factor;
        SetPaletteEntry(i, a, i, i);
        SetPaletteEntry(i + 20, i, a, i);
        SetPaletteEntry(i + 40, a, a, i);
        SetPaletteEntry(i + 60, i, a, a);
        SetPaletteEntry(i + 80, a, i, a);
        SetPaletteEntry(i + 100, i, i, a);
        SetPaletteEntry(i + 120, a, a, a);
    }
}

// Steps round the seven bases from ownBase, a multiple of 20 up to 120, to the first that neither
// side has. With 20 and 0 in use, pieces of both sides get 40. At most two bases are taken, so
// three tries suffice.
int16_t SelectedPieceBase(int16_t ownBase) {
    int16_t base = ownBase;
    for (int tries = 0; tries < 7; ++tries) {
        base = static_cast<int16_t>(base == 120 ? 0 : base + 20);
        if (base != G.PlayerColourBase && base != G.ComputerColourBase) break;
    }
    return base;
}

// Column 7, row 1 gives x 232, y 187 and background 89. DissolveSquare tells figure from square by
// comparing pixels with this background, so it must equal the fill DrawSquare uses, highlight
// included.
void SquareCentre(int16_t col, int16_t row, int16_t& x, int16_t& y, int16_t& background) {
    x = static_cast<int16_t>(29 * col + 29);
    if (col == 0) x = static_cast<int16_t>(x - 10);
    if (col == 9) x = static_cast<int16_t>(x + 10);
    y = static_cast<int16_t>(212 - 25 * row);
    background = (col + row) % 2 != 0 ? 69 : 89;
    if (IsHighlighted(col, row)) background = static_cast<int16_t>(background + 4);
}

void DrawSquare(int16_t col, int16_t row) {
    const int x0 = SquareLeftEdge(col);
    const int y0 = 200 - 25 * row;
    const int16_t v = Cell(col, row);
    const int kind = std::abs(v);
    int16_t cb = v < 0 ? G.ComputerColourBase : G.PlayerColourBase;
    if (col == G.SelectedCol && row == G.SelectedRow) cb = SelectedPieceBase(cb);
    const int h = IsHighlighted(col, row) ? 4 : 0;
    const bool odd = (col + row) % 2 != 0;
    const int fill = (odd ? 69 : 89) + h;
    const int outline = (odd ? 67 : 87) + h;
    const int bevel = (odd ? 71 : 91) + h;
    FillBox(x0, y0, x0 + 28, y0 + 24, fill);
    DrawBox(x0, y0, x0 + 28, y0 + 24, outline);
    // The brighter bevel goes over the top and left of the outline but stops one pixel short,
    // leaving the darker outline whole on the right and bottom edges.
    DrawLine(x0, y0, x0 + 27, y0, bevel);
    DrawLine(x0, y0, x0, y0 + 23, bevel);
    switch (kind) {
    case Pawn:
        DrawPawn(col, row, cb);
        break;
    case Knight:
        DrawKnight(col, row, cb);
        break;
    case Bishop:
        DrawBishop(col, row, cb);
        break;
    case Rook:
        DrawRook(col, row, cb);
        break;
    case Queen:
        DrawQueen(col, row, cb);
        break;
    case King:
        DrawKing(col, row, cb);
        break;
    default:
        break;
    }
}

void DrawPanels() {
    FillBox(0, 3, 39, 20, 107);
    DrawBox(0, 3, 39, 20, 105);
    DrawLine(0, 3, 38, 3, 109);
    DrawLine(0, 3, 0, 20, 109);

    FillBox(285, 10, 304, 122, 5);
    DrawBox(285, 10, 304, 122, 3);
    DrawLine(304, 11, 304, 122, 7);
    DrawLine(286, 122, 304, 122, 7);
    // "LEVEL" in letters three pixels high.
    DrawLine(287, 12, 302, 12, 150, 0x9AB4);
    DrawLine(287, 13, 302, 13, 150, 0x93A4);
    DrawLine(287, 14, 302, 14, 150, 0xD936);

    FillBox(285, 124, 304, 186, 5);
    DrawBox(285, 124, 304, 186, 3);
    DrawLine(304, 125, 304, 186, 7);
    DrawLine(286, 186, 304, 186, 7);
    // "TIME" in the same letters.
    DrawLine(287, 126, 302, 126, 150, 0xEBB0);
    DrawLine(287, 127, 302, 127, 150, 0x4AA0);
    DrawLine(287, 128, 302, 128, 150, 0x4AB0);

    // UpdateClockDisplay draws the time at this same text position, copies it to the bottom of the
    // screen and then writes the mode text again, so both places must use the same position.
    LocateText(1, 36);
    DrawShadedText(G.ModeText, 70, 70);
}

void DrawStatusIndicator(StatusMode mode) {
    const int base = mode == StatusMode::ShowingMoves ? 39 : 30;
    static constexpr LampLine Picture[] = {
        {6, LeftHalf, 0x854A},   {6, RightHalf, 0x9515},  {9, LeftHalf, 0xAAAA},
        {9, RightHalf, 0xAF15},  {11, LeftHalf, 0xD555},  {11, RightHalf, 0x5715},
        {12, RightHalf, 0x0300}, {13, LeftHalf, 0xEAAA},  {13, RightHalf, 0xAB00},
        {15, LeftHalf, 0xD555},  {15, RightHalf, 0x5F04}, {17, LeftHalf, 0xCDFF},
        {17, RightHalf, 0xB315}};
    // Repainting the whole picture first puts out the lamps of the previous mode. This works
    // because each lamp pattern below uses only dots that the picture also has on that line; a
    // lamp dot outside it would stay lit.
    for (const LampLine& line : Picture)
        PictureLine(line.Half, line.Y, line.Style, base);

    const int lamp = base + 9;
    // Two modes light one dot group only after a first move; GameOver lights it regardless.
    const bool moved = G.PlyCount > 0;
    switch (mode) {
    case StatusMode::QuitRequest:
        PictureLine(LeftHalf, 6, 0x8000, lamp);
        break;
    case StatusMode::PlayerToMove:
        PictureLine(LeftHalf, 6, 0x8000, lamp);
        PictureLine(RightHalf, 9, 0x0001, lamp);
        if (moved) PictureLine(RightHalf, 9, 0x0004, lamp);
        PictureLine(RightHalf, 9, 0x0F00, lamp);
        PictureLine(RightHalf, 11, 0x0700, lamp);
        PictureLine(RightHalf, 12, 0x0300, lamp);
        PictureLine(RightHalf, 13, 0x0300, lamp);
        PictureLine(RightHalf, 15, 0x0004, lamp);
        PictureLine(RightHalf, 17, 0x0015, lamp);
        break;
    case StatusMode::Promotion:
        PictureLine(RightHalf, 11, 0x0700, lamp);
        PictureLine(RightHalf, 12, 0x0300, lamp);
        PictureLine(RightHalf, 13, 0x0300, lamp);
        PictureLine(RightHalf, 15, 0x0004, lamp);
        PictureLine(RightHalf, 17, 0x0004, lamp);
        break;
    case StatusMode::ComputerThinking:
        PictureLine(LeftHalf, 17, 0x01FF, lamp);
        PictureLine(RightHalf, 17, 0x8000, lamp);
        break;
    case StatusMode::NewGameRequest:
        if (moved) PictureLine(RightHalf, 9, 0x0004, lamp);
        break;
    case StatusMode::GameOver:
        PictureLine(LeftHalf, 6, 0x8000, lamp);
        PictureLine(RightHalf, 9, 0x0001, lamp);
        PictureLine(RightHalf, 9, 0x0004, lamp);
        break;
    case StatusMode::BoardSetup:
        PictureLine(LeftHalf, 6, 0x8000, lamp);
        PictureLine(RightHalf, 11, 0x0701, lamp);
        PictureLine(RightHalf, 12, 0x0300, lamp);
        PictureLine(RightHalf, 13, 0x0300, lamp);
        PictureLine(RightHalf, 15, 0x0004, lamp);
        PictureLine(RightHalf, 17, 0x0015, lamp);
        break;
    default:
        break;
    }
}

void ShowCursorSquare() {
    int c = G.CursorCol;
    int r = G.CursorRow;
    // For a black player the board is shown turned round, so both coordinates are mirrored: cursor
    // column 5, row 2 is labelled d-7. Columns 0 and 9 swap too and still show a dash.
    if (G.PlayerIsBlack == 1) {
        c = 9 - c;
        r = 9 - r;
    }
    std::string label = " ";
    label += (c >= 1 && c <= 8) ? static_cast<char>('a' + c - 1) : '-';
    label += '-';
    label += std::to_string(r);
    LocateText(5, 1);
    DrawShadedText(label, 70, 70);
}

// The step comes before the test, so base 20 is tried first and 0 last. With bases 20 and 0 in use
// the result is 54. Seven groups against two taken ones guarantee an end.
int16_t NeutralTextColour() {
    int16_t base = 0;
    do {
        base += 20;
        if (base > 120) base = 0;
    } while (base == G.ComputerColourBase || base == G.PlayerColourBase);
    return base + 14;
}
