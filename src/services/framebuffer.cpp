// SPDX-License-Identifier: GPL-3.0-or-later
// The 320x200 indexed framebuffer and its drawing primitives: palette,
// pixels, styled lines, boxes, ellipse arcs, flood fill, block copies and
// the 40x25 text cells.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/services.h"

Screen TheScreen;

namespace {

// The well-known default palette of the 256-colour mode: the 16 text
// colours, a ramp of 16 greys, then nine blocks of 24 hues (three
// intensities times three saturations), and 8 black entries.
void LoadDefaultPalette() {
    static const uint8_t TextColours[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const uint8_t Greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Per block: the lowest value, three intermediate steps and the highest.
    static const uint8_t Levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            TheScreen.Palette[i][k] = TextColours[i][k];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            TheScreen.Palette[16 + i][k] = Greys[i];
    for (int block = 0; block < 9; ++block) {
        const uint8_t* v = Levels[block];
        // The hue circle blue, magenta, red, yellow, green, cyan and back:
        // one channel rises or falls by one step per entry.
        for (int hue = 0; hue < 24; ++hue) {
            const int side = hue / 4;
            const int step = hue % 4;
            int r = 0, g = 0, b = 0;
            switch (side) {
            case 0:
                r = v[step], g = v[0], b = v[4];
                break;
            case 1:
                r = v[4], g = v[0], b = v[4 - step];
                break;
            case 2:
                r = v[4], g = v[step], b = v[0];
                break;
            case 3:
                r = v[4 - step], g = v[4], b = v[0];
                break;
            case 4:
                r = v[0], g = v[4], b = v[step];
                break;
            default:
                r = v[0], g = v[4 - step], b = v[4];
                break;
            }
            uint8_t* entry = TheScreen.Palette[32 + 24 * block + hue];
            entry[0] = static_cast<uint8_t>(r);
            entry[1] = static_cast<uint8_t>(g);
            entry[2] = static_cast<uint8_t>(b);
        }
    }
    for (int i = 248; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            TheScreen.Palette[i][k] = 0;
}

inline bool OnScreen(int x, int y) {
    return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

inline void Plot(int x, int y, int colour) {
    if (OnScreen(x, y)) TheScreen.Pixels[y][x] = static_cast<uint8_t>(colour);
}

// Plots the points of an ellipse at parameter angles from start to end
// (end >= start). Consecutive points are at most one pixel apart in each
// direction, so the outline is 8-connected and a fill cannot leak through it.
void TraceEllipse(int cx, int cy, int r, int colour, double start, double end) {
    const double rx = r;
    const double ry = r * 213.0 / 256.0;
    const double span = end - start;
    const int steps = std::max(8, static_cast<int>(std::ceil(span * (rx + 1.0) * 4.0)));
    int lastX = 1 << 20, lastY = 1 << 20;
    for (int s = 0; s <= steps; ++s) {
        const double t = start + span * s / steps;
        const int x = cx + static_cast<int>(std::lround(rx * std::cos(t)));
        const int y = cy - static_cast<int>(std::lround(ry * std::sin(t)));
        if (x == lastX && y == lastY) continue;
        Plot(x, y, colour);
        lastX = x;
        lastY = y;
    }
    TheScreen.Changed = true;
}

} // namespace

void OpenDisplay() {
    std::memset(TheScreen.Pixels, 0, sizeof TheScreen.Pixels);
    LoadDefaultPalette();
    TheScreen.TextRow = 1;
    TheScreen.TextCol = 1;
    TheScreen.TextColour = 15;
    TheScreen.LastX = 0;
    TheScreen.LastY = 0;
    TheScreen.TextMode = false;
    std::memset(TheScreen.TextChars, ' ', sizeof TheScreen.TextChars);
    std::memset(TheScreen.TextAttrs, 7, sizeof TheScreen.TextAttrs);
    TheScreen.TextScreenRow = 0;
    TheScreen.TextScreenColour = 7;
    TheScreen.Title.clear();
    TheScreen.Changed = true;
}

void SetPaletteEntry(int index, int red, int green, int blue) {
    if (index < 0 || index > 255) return;
    TheScreen.Palette[index][0] = static_cast<uint8_t>(std::clamp(red, 0, 63));
    TheScreen.Palette[index][1] = static_cast<uint8_t>(std::clamp(green, 0, 63));
    TheScreen.Palette[index][2] = static_cast<uint8_t>(std::clamp(blue, 0, 63));
    TheScreen.Changed = true;
}

void ClearScreen() {
    std::memset(TheScreen.Pixels, 0, sizeof TheScreen.Pixels);
    TheScreen.TextRow = 1;
    TheScreen.TextCol = 1;
    TheScreen.Changed = true;
}

void SetPixel(int x, int y, int colour) {
    Plot(x, y, colour);
    TheScreen.Changed = true;
}

int ReadPixel(int x, int y) {
    return OnScreen(x, y) ? TheScreen.Pixels[y][x] : 0;
}

void DrawLine(int x1, int y1, int x2, int y2, int colour, uint16_t style) {
    TheScreen.LastX = static_cast<int16_t>(x2);
    TheScreen.LastY = static_cast<int16_t>(y2);
    // The style pattern runs from the left end (the upper end of a vertical
    // line), so a line and its reverse draw the same pixels.
    if (x2 < x1 || (x2 == x1 && y2 < y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int stepY = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    int bit = 15;
    if (dx >= dy) {
        int error = dx / 2;
        for (int i = 0; i <= dx; ++i) {
            if (style & (1u << bit)) Plot(x, y, colour);
            bit = (bit + 15) % 16;
            ++x;
            error -= dy;
            if (error < 0) {
                y += stepY;
                error += dx;
            }
        }
    } else {
        int error = dy / 2;
        for (int i = 0; i <= dy; ++i) {
            if (style & (1u << bit)) Plot(x, y, colour);
            bit = (bit + 15) % 16;
            y += stepY;
            error -= dx;
            if (error < 0) {
                ++x;
                error += dy;
            }
        }
    }
    TheScreen.Changed = true;
}

void LineTo(int x, int y, int colour) {
    DrawLine(TheScreen.LastX, TheScreen.LastY, x, y, colour);
}

void DrawBox(int x1, int y1, int x2, int y2, int colour) {
    DrawLine(x1, y1, x2, y1, colour);
    DrawLine(x1, y2, x2, y2, colour);
    DrawLine(x1, y1, x1, y2, colour);
    DrawLine(x2, y1, x2, y2, colour);
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), ScreenWidth - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), ScreenHeight - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            TheScreen.Pixels[y][x] = static_cast<uint8_t>(colour);
    TheScreen.Changed = true;
}

void DrawEllipse(int cx, int cy, int r, int colour) {
    TraceEllipse(cx, cy, r, colour, 0.0, 2.0 * M_PI);
}

void DrawArc(int cx, int cy, int r, int colour, float start, float end) {
    double from = start;
    double to = end;
    if (to < from) to += 2.0 * M_PI;
    TraceEllipse(cx, cy, r, colour, from, to);
}

void FloodFill(int x, int y, int colour) {
    if (!OnScreen(x, y) || TheScreen.Pixels[y][x] == colour) return;
    const uint8_t fill = static_cast<uint8_t>(colour);
    // Scanline fill with an explicit stack of seed points: deep regions
    // cannot overflow the call stack.
    std::vector<std::pair<int, int>> seeds;
    seeds.emplace_back(x, y);
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        uint8_t* row = TheScreen.Pixels[sy];
        if (row[sx] == fill) continue;
        int left = sx;
        while (left > 0 && row[left - 1] != fill)
            --left;
        int right = sx;
        while (right < ScreenWidth - 1 && row[right + 1] != fill)
            ++right;
        for (int i = left; i <= right; ++i)
            row[i] = fill;
        for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
            if (ny < 0 || ny >= ScreenHeight) continue;
            const uint8_t* next = TheScreen.Pixels[ny];
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                if (next[i] != fill) {
                    if (!inRun) seeds.emplace_back(i, ny);
                    inRun = true;
                } else {
                    inRun = false;
                }
            }
        }
    }
    TheScreen.Changed = true;
}

void SaveBlock(int x1, int y1, int x2, int y2, ScreenBlock& block) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    block.Width = x2 - x1 + 1;
    block.Height = y2 - y1 + 1;
    block.Pixels.resize(static_cast<size_t>(block.Width) * block.Height);
    for (int y = 0; y < block.Height; ++y)
        for (int x = 0; x < block.Width; ++x)
            block.Pixels[static_cast<size_t>(y) * block.Width + x] =
                static_cast<uint8_t>(ReadPixel(x1 + x, y1 + y));
}

void PutBlock(int x, int y, const ScreenBlock& block, bool xorMode) {
    for (int by = 0; by < block.Height; ++by)
        for (int bx = 0; bx < block.Width; ++bx) {
            int value = block.Pixels[static_cast<size_t>(by) * block.Width + bx];
            if (xorMode) value ^= ReadPixel(x + bx, y + by);
            Plot(x + bx, y + by, value);
        }
    TheScreen.Changed = true;
}

// --- Text cells ---
//
// After a character in column 40 the cursor waits in column 41: the next
// character goes to column 1 of the next row, and a line end from there
// moves one row only. Readers of the cursor see where the next character
// will land.

void LocateText(int row, int column) {
    TheScreen.TextRow = static_cast<int16_t>(std::clamp(row, 1, TextRows));
    TheScreen.TextCol = static_cast<int16_t>(std::clamp(column, 1, TextColumns));
}

int TextCursorRow() {
    if (TheScreen.TextCol > TextColumns) return std::min(TheScreen.TextRow + 1, TextRows);
    return TheScreen.TextRow;
}

int TextCursorColumn() {
    return TheScreen.TextCol > TextColumns ? 1 : TheScreen.TextCol;
}

void SetTextColour(int colour) {
    TheScreen.TextColour = static_cast<int16_t>(colour);
}

namespace {

// Moves to column 1 of the next row. Below the last row the cursor stays
// on row 25: the board screen must never scroll.
void NextTextRow() {
    TheScreen.TextRow = static_cast<int16_t>(std::min(TheScreen.TextRow + 1, TextRows));
    TheScreen.TextCol = 1;
}

void PutCharacter(uint8_t character) {
    if (TheScreen.TextCol > TextColumns) NextTextRow();
    // A cursor never located (the screen not opened yet) starts at the top.
    TheScreen.TextRow = static_cast<int16_t>(std::clamp<int>(TheScreen.TextRow, 1, TextRows));
    TheScreen.TextCol = static_cast<int16_t>(std::clamp<int>(TheScreen.TextCol, 1, TextColumns));
    const uint8_t* glyph = Glyph(character);
    const int x0 = 8 * (TheScreen.TextCol - 1);
    const int y0 = 8 * (TheScreen.TextRow - 1);
    const uint8_t ink = static_cast<uint8_t>(TheScreen.TextColour);
    for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
            TheScreen.Pixels[y0 + gy][x0 + gx] = (glyph[gy] & (0x80 >> gx)) ? ink : 0;
    ++TheScreen.TextCol;
}

} // namespace

void PrintText(const std::string& text, bool lineEnd) {
    for (unsigned char character : text)
        PutCharacter(character);
    if (lineEnd) NextTextRow();
    TheScreen.Changed = true;
}
