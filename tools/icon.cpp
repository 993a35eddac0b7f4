// morvelin-icon: the game's icon, drawn by the game's own display code: the
// player's knight on its home square g1, exactly as the board screen shows
// it, written as a square RGBA PNG of the given size. The build runs it for
// every icon size the desktop asks for; it is not installed.
//
//   morvelin-icon SIZE FILE
//
// The 320x200 frame is shown at 4:3, so a frame pixel is 1.2 times as tall
// as it is wide and the 29x25-pixel square is 29 by 30 in width units. The
// icon keeps that shape: 30 units map onto SIZE pixels, the square centred
// with half a unit of transparency left and right. Each icon pixel is the
// area-weighted mean of the frame pixels it covers, so small sizes are
// smoothed and large ones keep the frame's pixels as soft-edged blocks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/screen.h"
#include "platform/headless.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

constexpr int16_t IconCol = 7; // g1: dark magenta, where the player's knight starts
constexpr int16_t IconRow = 1;
constexpr int SquareWidth = 29;
constexpr int SquareHeight = 25;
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

// size*size RGBA pixels of the square drawn on the screen.
std::vector<uint8_t> ScaleSquare(int size) {
    const int x0 = 29 * IconCol + 15;
    const int y0 = 200 - 25 * IconRow;
    const double unitsPerPixel = IconUnits / size;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int oy = 0; oy < size; ++oy) {
        const double v1 = oy * unitsPerPixel, v2 = v1 + unitsPerPixel;
        for (int ox = 0; ox < size; ++ox) {
            const double u1 = ox * unitsPerPixel - LeftMargin, u2 = u1 + unitsPerPixel;
            double weight = 0, red = 0, green = 0, blue = 0;
            for (int j = 0; j < SquareHeight; ++j) {
                const double wy = Overlap(v1, v2, j * RowHeight, (j + 1) * RowHeight);
                if (wy == 0) continue;
                for (int i = 0; i < SquareWidth; ++i) {
                    const double w = wy * Overlap(u1, u2, i, i + 1);
                    if (w == 0) continue;
                    const uint8_t* colour = TheScreen.Palette[TheScreen.Pixels[y0 + j][x0 + i]];
                    weight += w;
                    red += w * ShownValue(colour[0]);
                    green += w * ShownValue(colour[1]);
                    blue += w * ShownValue(colour[2]);
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(oy) * size + ox) * 4];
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

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: morvelin-icon SIZE FILE   (SIZE 1..1024 pixels)\n");
        return 2;
    }
    DrawIconSquare();
    const std::vector<uint8_t> rgba = ScaleSquare(static_cast<int>(size));
    if (!HeadlessWriteRgbaPng(argv[2], rgba.data(), static_cast<int>(size),
                              static_cast<int>(size))) {
        std::fprintf(stderr, "morvelin-icon: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
