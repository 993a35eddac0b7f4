// SPDX-License-Identifier: GPL-3.0-or-later
// Shaded text: each character of a message gets its own colour along a
// gradient and is embossed in its cell, with a lighter top edge, a darker
// right edge and a drop shadow one pixel to the right.
#include "display/screen.h"
#include "rules/board.h"
#include "services/services.h"

void DrawShadedText(const std::string& text, int16_t fromColour, int16_t toColour) {
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
        const int16_t c =
            Nearest(static_cast<float>(fromColour) +
                    static_cast<float>((toColour - fromColour) * i) / static_cast<float>(n));
        SetTextColour(c);
        const int row = TextCursorRow();
        const int column = TextCursorColumn();
        const int y1 = 8 * row - 8;
        const int x1 = 8 * column - 8;
        PrintText(text.substr(static_cast<size_t>(i - 1), 1), false);
        ShadeCell(x1, y1, x1 + 8, y1 + 8, c);
    }
    PrintText("", true);
}

// Visits the rectangle row by row; every test sees the pixels already
// changed by earlier visits, which is what keeps a shadow pixel from being
// shaded in turn.
void ShadeCell(int x1, int y1, int x2, int y2, int c) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            if (ReadPixel(x, y) != c) continue;
            if (ReadPixel(x + 1, y) == 0 || x >= ScreenWidth - 1) {
                SetPixel(x + 1, y, 1);
                if (ReadPixel(x, y + 1) == 0 || y >= ScreenHeight - 1)
                    SetPixel(x, y, c - 4);
                else
                    SetPixel(x, y, c - 2);
            } else if (ReadPixel(x, y - 1) == 0 || y <= 0) {
                if (ReadPixel(x - 1, y) == 0 || x <= 0)
                    SetPixel(x, y, c + 2);
                else
                    SetPixel(x, y, c + 1);
            }
        }
}
