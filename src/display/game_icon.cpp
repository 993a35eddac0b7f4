// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the screen as the window shows it, and the game's icon: the
// player's knight on its home square g1, exactly as the board screen shows
// it. The window shows the icon in task bars and the build installs it for
// the menu, so both show the same knight.
//
// The 320x200 frame is shown at 4:3, so a frame pixel is 1.2 times as tall
// as it is wide (a width unit) and the 29x25-pixel square is 29 by 30 units.
// The icon keeps that shape: 30 units map onto the icon's size, the square
// centred with half a unit of transparency left and right. Each picture
// pixel is the area-weighted mean of the frame pixels it covers, so small
// sizes are smoothed and large ones keep the frame's pixels as soft-edged
// blocks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "display/screen.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

constexpr int16_t IconCol = 7; // g1: dark magenta, where the player's knight starts
constexpr int16_t IconRow = 1;
constexpr int SquareWidth = 29;
constexpr int SquareHeight = 25;
// The 320x200 frame is shown at 4:3: a pixel is 1.2 times as tall as wide.
constexpr double RowHeight = 1.2;
constexpr double IconUnits = SquareHeight * RowHeight;
constexpr double LeftMargin = (IconUnits - SquareWidth) / 2;

void DrawIconSquare() {
    OpenDisplay();
    SetGamePalette(3);
    G = GameState{};
    G.PlayerColourBase = 20;
    G.ComputerColourBase = 0;
    Cell(IconCol, IconRow) = Knight;
    DrawSquare(IconCol, IconRow);
}

double Overlap(double a1, double a2, double b1, double b2) {
    const double overlap = std::fmin(a2, b2) - std::fmax(a1, b1);
    return overlap > 0 ? overlap : 0;
}

// The screen's 0..63 values shown as 8-bit values, as the window does.
double ShownValue(uint8_t v) {
    return (v << 2) | (v >> 4);
}

uint8_t ToByte(double v) {
    const long rounded = std::lround(v);
    return static_cast<uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

} // namespace

std::vector<uint8_t> ShownRgba(const uint8_t* pixels, int frameWidth, const uint8_t (*palette)[3],
                               const ShownArea& area, int outWidth, int outHeight,
                               double leftMargin) {
    const double unitsPerPixel = area.Height * RowHeight / outHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(outWidth) * outHeight * 4);
    for (int oy = 0; oy < outHeight; ++oy) {
        const double v1 = oy * unitsPerPixel, v2 = v1 + unitsPerPixel;
        for (int ox = 0; ox < outWidth; ++ox) {
            const double u1 = ox * unitsPerPixel - leftMargin, u2 = u1 + unitsPerPixel;
            double weight = 0, red = 0, green = 0, blue = 0;
            // Only the frame pixels near the picture pixel can overlap it.
            for (int j = std::max(0, static_cast<int>(v1 / RowHeight) - 1);
                 j < area.Height && j * RowHeight < v2; ++j) {
                const double wy = Overlap(v1, v2, j * RowHeight, (j + 1) * RowHeight);
                if (wy == 0) continue;
                for (int i = std::max(0, static_cast<int>(u1) - 1); i < area.Width && i < u2; ++i) {
                    const double w = wy * Overlap(u1, u2, i, i + 1);
                    if (w == 0) continue;
                    const size_t at = static_cast<size_t>(area.Y + j) * frameWidth + area.X + i;
                    const uint8_t* colour = palette[pixels[at]];
                    weight += w;
                    red += w * ShownValue(colour[0]);
                    green += w * ShownValue(colour[1]);
                    blue += w * ShownValue(colour[2]);
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(oy) * outWidth + ox) * 4];
            if (weight > 0) {
                out[0] = ToByte(red / weight);
                out[1] = ToByte(green / weight);
                out[2] = ToByte(blue / weight);
            }
            out[3] = ToByte(255 * weight / (unitsPerPixel * unitsPerPixel));
        }
    }
    return rgba;
}

std::vector<uint8_t> GameIconPixels(int size) {
    // Drawn on the game's own screen, which is given back as it was, with
    // the game's state, so the icon can be made at any moment.
    const Screen screen = TheScreen;
    const GameState game = G;
    DrawIconSquare();
    const ShownArea square{29 * IconCol + 15, 200 - 25 * IconRow, SquareWidth, SquareHeight};
    std::vector<uint8_t> rgba = ShownRgba(&TheScreen.Pixels[0][0], ScreenWidth, TheScreen.Palette,
                                          square, size, size, LeftMargin);
    TheScreen = screen;
    G = game;
    return rgba;
}
