// SPDX-License-Identifier: GPL-3.0-or-later
// The right-hand panel's clock and its two segment gauges, and the capture
// effect that dissolves a figure like sand.
#include <cmath>

#include "display/screen.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

// Pixel moves per millisecond of the capture effect. Unpaced, a modern
// machine would scatter the figure into uniform noise within a few frames;
// at this pace the sand visibly runs for the whole two seconds.
constexpr uint64_t DissolveStepsPerMs = 8;

// One segment of a gauge: a box in colour k with a brighter centre line.
void GaugeSegment(int y, int k) {
    FillBox(290, y, 299, y + 2, k);
    FillBox(291, y + 1, 298, y + 1, k + 5);
}

// One step of the sand: a random pixel of the inner rectangle, when it
// belongs to the figure, moves to a random neighbour that is background.
void MoveOneGrain(int x1, int x2, int y1, int y2, int bg) {
    const float r1 = RandomNumber();
    const float r2 = RandomNumber();
    const int xa = Nearest(static_cast<float>(x1) + 26.0f * r1);
    const int ya = Nearest(static_cast<float>(y1) + 21.0f * r2);
    if (ReadPixel(xa, ya) == bg) return;
    const float r3 = RandomNumber();
    const float r4 = RandomNumber();
    const int xb = Nearest(static_cast<float>(xa) + (2.0f * r3 - 1.0f));
    const int yb = Nearest(static_cast<float>(ya) + (2.0f * r4 - 1.0f));
    if (ReadPixel(xb, yb) == bg && x1 <= xb && xb <= x2 && y1 <= yb && yb <= y2) {
        SetPixel(xb, yb, ReadPixel(xa, ya));
        SetPixel(xa, ya, bg);
    }
}

} // namespace

void ResetClocks() {
    G.PlayerClock = 0;
    G.ComputerClock = 0;
    G.ClockStart = TimeOfDay();
    G.ShownTime.clear();
    UpdateClockDisplay();
}

float ClockDifference() {
    if (G.SolveCounter > 0) return UnlimitedAllowance;
    return G.PlayerClock - G.ComputerClock;
}

void UpdateClockDisplay() {
    if (std::fabs(G.LastClockUpdate - TimeOfDay()) < 2.0f) return;
    G.LastClockUpdate = TimeOfDay();
    if (G.PlyCount == 0 && G.SideToMove == 1) {
        G.ClockStart = TimeOfDay();
        G.ComputerClock = 0.0f;
        G.PlayerClock = 0.0f;
    }
    float now = TimeOfDay();
    float elapsed = now - G.ClockStart;
    if (now < G.ClockStart) {
        // Midnight has passed: the time of day started again from 0.
        G.ClockStart -= 86400.0f;
        elapsed = now - G.ClockStart;
    }
    if (G.SideToMove > 0)
        G.PlayerClock = elapsed - G.ComputerClock;
    else
        G.ComputerClock = elapsed - G.PlayerClock;

    const float d = ClockDifference();
    const float minutesBeyondFirst = std::fabs(d) / 60.0f - 1.0f;
    for (int g = 1; g <= 11; ++g) {
        const bool lit = static_cast<float>(11 - g) < minutesBeyondFirst;
        const int k = d >= 0.0f ? (lit ? 13 : 7) : (lit ? 32 : 25);
        GaugeSegment(5 * g + 126, k);
    }

    const std::string t = TimeText().substr(0, 5);
    if (t != G.ShownTime) {
        G.ShownTime = t;
        LocateText(1, 36);
        DrawShadedText(t, 30, 30);
        ScreenBlock block;
        SaveBlock(280, 0, 319, 9, block);
        FillBox(280, 190, 319, 199, 0);
        PutBlock(280, 190, block, true);
        LocateText(1, 36);
        DrawShadedText(G.ModeText, 70, 70);
    }
}

void DrawLevelBar(int16_t v) {
    for (int i = 1; i <= 21; ++i) {
        const bool lit = v >= 0 ? 21 - i < v : 21 - i < -v;
        const int base = i % 2 == 0 ? G.PlayerColourBase : G.ComputerColourBase;
        const int k = base + (lit ? 13 : 7);
        const int y = v >= 0 ? 5 * i + 12 : 122 - 5 * i;
        GaugeSegment(y, k);
    }
}

void DissolveSquare(int16_t col, int16_t row) {
    const int x1 = 29 * col + 16;
    const int x2 = 29 * col + 42;
    const int y1 = 201 - 25 * row;
    const int y2 = 222 - 25 * row;
    int16_t centreX = 0, centreY = 0, bg = 0;
    SquareCentre(col, row, centreX, centreY, bg);
    const float t0 = TimeOfDay();
    const uint64_t startMs = PlatformMilliseconds();
    uint64_t steps = 0;
    for (;;) {
        const uint64_t due = DissolveStepsPerMs * (PlatformMilliseconds() - startMs + 1);
        for (; steps < due; ++steps)
            MoveOneGrain(x1, x2, y1, y2, bg);
        if (std::fabs(t0 - TimeOfDay()) > 2.0f) return;
        if (KeyWaiting()) {
            KeyNoWait();
            return;
        }
        // Shows the effect and keeps the window alive between the steps.
        AnimationPause();
    }
}
