// SPDX-License-Identifier: GPL-3.0-or-later
// The six piece figures, drawn afresh from lines, boxes, ellipse arcs, a
// flood fill and single pixels around the centre of a square, shaded from
// dark outside to bright inside within one colour group.
#include <cstdlib>

#include "display/screen.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

// The drawing frame of one figure: its centre, the square's background and
// the colour group base.
struct Figure {
    int X, Y;
    int Background;
    int Base;
};

// The board's contents are not read here, so a figure can be drawn where no such piece stands. The
// caller chooses the colour group through c.
Figure Place(int16_t col, int16_t row, int16_t c) {
    int16_t x = 0, y = 0, background = 0;
    SquareCentre(col, row, x, y, background);
    return Figure{x, y, background, c};
}

void Ellipse(const Figure& f, int dx, int dy, int r, int shade) {
    DrawEllipse(f.X + dx, f.Y + dy, r, f.Base + shade);
}

void Arc(const Figure& f, int dx, int dy, int r, float start, float end, int shade) {
    DrawArc(f.X + dx, f.Y + dy, r, f.Base + shade, start, end);
}

void Box(const Figure& f, int dx1, int dy1, int dx2, int dy2, int shade) {
    FillBox(f.X + dx1, f.Y + dy1, f.X + dx2, f.Y + dy2, f.Base + shade);
}

// Unlike Ellipse, Arc, Box and Dot, this and LineOn take a finished palette colour, not a shade.
// Callers add c themselves, and DrawBishop can pass the square's background.
void Line(const Figure& f, int dx1, int dy1, int dx2, int dy2, int colour) {
    DrawLine(f.X + dx1, f.Y + dy1, f.X + dx2, f.Y + dy2, colour);
}

// Starts where the last line ended, so it must directly follow the Line or LineOn it continues.
void LineOn(const Figure& f, int dx, int dy, int colour) {
    LineTo(f.X + dx, f.Y + dy, colour);
}

void Dot(const Figure& f, int dx, int dy, int shade) {
    SetPixel(f.X + dx, f.Y + dy, f.Base + shade);
}

struct Point {
    int X, Y;
};

} // namespace

void DrawPawn(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    for (int i = 1; i <= 5; ++i) {
        Ellipse(f, 0, -3, i, 23 - 4 * i);
        Ellipse(f, 0, -2, i, 23 - 4 * i);
    }
    // The widest and darkest box comes first, and each narrower, brighter one covers its middle:
    // shade 5 at half-width 3, up to shade 20 at 0. Counting upwards would leave only the dark
    // box.
    for (int i = 3; i >= 0; --i)
        Box(f, -i, 2, i, 6, 20 - 5 * i);
    for (int i = 9; i >= 0; --i)
        Box(f, -i, 7, i, 9, 19 - 2 * i);
}

void DrawKnight(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    for (int i = 1; i <= 8; ++i) {
        Arc(f, 0, 1, i + 2, 4.5f, 2.0f, 20 - 2 * i);
        Arc(f, 0, 0, i + 2, 4.5f, 2.0f, 20 - 2 * i);
    }
    for (int i = 1; i <= 3; ++i) {
        Arc(f, -2, -1, i + 2, 2.0f, 0.0f, 23 - 6 * i);
        Arc(f, -2, -2, i + 2, 2.0f, 0.0f, 23 - 6 * i);
    }
    Line(f, -3, -6, -2, -10, c + 1);
    LineOn(f, 1, -6, c + 1);
    Line(f, -3, -5, -2, -9, c + 11);
    LineOn(f, 1, -5, c + 11);
    // Four strokes in shades 1, 7, 13 and 19 start one pixel further in each time, and all end at
    // (-3, 4).
    for (int i = 0; i <= 3; ++i) {
        const int colour = c + 6 * i + 1;
        Line(f, i - 7, i - 3, i - 9, 4, colour);
        LineOn(f, i - 6, 5, colour);
        LineOn(f, -3, 4, colour);
    }
    static constexpr struct {
        int Dx, Dy, Shade;
    } Eye[] = {{-5, 5, 5},  {-4, 5, 5},  {-3, 5, 5},  {-3, 4, 5},  {-4, 2, 17},
               {-3, 2, 17}, {-5, 1, 16}, {-5, 4, 15}, {-5, 5, 15}, {-4, 3, 15},
               {-4, 4, 12}, {-3, 3, 12}, {-2, 2, 11}, {-3, 1, 17}};
    // These dots must follow the strokes: (-3, 4), where the strokes meet, is darkened here to
    // shade 5.
    for (const auto& dot : Eye)
        Dot(f, dot.Dx, dot.Dy, dot.Shade);
    // The factor is the single-precision 1.7, a little above 1.7; the
    // product is taken exactly, so that 5 times it (8.5000002) rounds up to
    // 9, where a single-precision product would come out at 8.5 and go to 8.
    for (int i = 11; i >= 0; --i)
        Box(f, -i, 7, i, 9, NearestDouble(static_cast<double>(1.7f) * (12 - i)));
}

void DrawBishop(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    // Lines fan out from the tip at (0, -10) to both sides of the foot. They share pixels near the
    // tip, so the outer ones, starting at shade 2, go first and the centre line, shade 18, stays
    // on top.
    for (int i = 8; i >= 0; --i) {
        Line(f, 0, -10, i, 9, c + 18 - 2 * i);
        Line(f, 0, -10, -i, 9, c + 18 - 2 * i);
    }
    // On its own square the slit shows the square through the mitre; drawn
    // anywhere else (the title screen) it is black.
    const int slit = std::abs(Cell(col, row)) == Bishop ? f.Background : 0;
    Line(f, 0, 3, 6, -3, slit);
    Line(f, 0, 4, 6, -2, slit);
}

void DrawRook(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    for (int i = 5; i >= 0; --i)
        Box(f, -i, -4, i, 4, 18 - 3 * i);
    // Three battlements, each five pixels wide, stand at -7, 0 and 7, which leaves gaps of two
    // pixels. Their lowest row overlaps the top row of the body.
    for (int i = 2; i >= 0; --i) {
        const int shade = 16 - 6 * i;
        Box(f, -i, -8, i, -4, shade);
        Box(f, -i - 7, -8, i - 7, -4, shade);
        Box(f, -i + 7, -8, i + 7, -4, shade);
    }
    for (int i = 8; i >= 0; --i)
        Box(f, -i - 2, 5, i + 2, 9, 18 - 2 * i);
}

void DrawQueen(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    // The closed ring has to be there before the flood fill, because it keeps the fill from
    // spreading over the square.
    Ellipse(f, 0, 0, 5, 19);
    FloodFill(f.X, f.Y, c + 19);
    Point t1{-10, -9}, t2{-5, -9}, t3{0, -9}, t4{5, -9}, t5{10, -9};
    Point v1{-6, 0}, v2{-2, 0}, v3{2, 0}, v4{6, 0};
    Point bl{-6, 9}, br{6, 9};
    // Six closed outlines shrink towards the middle while the shade rises from 3 to 18. The points
    // move only at the end of a pass, so the first outline has the full size; the array is rebuilt
    // each time to pick up the moved points.
    for (int d = 1; d <= 6; ++d) {
        const int colour = c + 3 * d;
        const Point outline[] = {t1, v1, t2, v2, t3, v3, t4, v4, t5, br, bl, t1};
        for (int k = 0; k + 1 < 12; ++k)
            Line(f, outline[k].X, outline[k].Y, outline[k + 1].X, outline[k + 1].Y, colour);
        Dot(f, 0, 0, 3 * d);
        Dot(f, bl.X, bl.Y - 3, 3 * d);
        Dot(f, br.X, br.Y - 1, 3 * d);
        Dot(f, 4, 2, 14);
        t1 = {t1.X + 1, t1.Y + 1};
        t2 = {t2.X + 1, t2.Y + 1};
        t3 = {t3.X, t3.Y + 1};
        t4 = {t4.X - 1, t4.Y + 1};
        t5 = {t5.X - 1, t5.Y + 1};
        v1 = {v1.X + 1, v1.Y};
        v2 = {v2.X + 1, v2.Y};
        v3 = {v3.X - 1, v3.Y};
        v4 = {v4.X - 1, v4.Y};
        bl = {bl.X + 1, bl.Y - 1};
        br = {br.X - 1, br.Y - 1};
    }
    Dot(f, -7, 1, 4);
    Dot(f, -6, 5, 4);
    Dot(f, 6, 3, 7);
}

void DrawKing(int16_t col, int16_t row, int16_t c) {
    const Figure f = Place(col, row, c);
    for (int i = 1; i <= 7; ++i) {
        Ellipse(f, 0, 1, i + 2, 18 - 2 * i);
        Ellipse(f, 0, 0, i + 2, 18 - 2 * i);
    }
    // Both arms of the cross are drawn in one shade before the next, narrower layer. Finishing the
    // upright first would let the dark crossbar cut through its bright core.
    Box(f, -2, -10, 2, 2, 5);
    Box(f, -5, -3, 5, -7, 5);
    Box(f, -1, -9, 1, 1, 11);
    Box(f, -4, -4, 4, -6, 11);
    Box(f, 0, -8, 0, 0, 19);
    Box(f, -3, -5, 3, -5, 19);
    for (int i = 8; i >= 0; --i)
        Box(f, -i - 2, 5, i + 2, 9, 18 - 2 * i);
    Line(f, 0, 8, 9, -9, c + 13);
    Line(f, 1, 8, 10, -9, c + 7);
    Ellipse(f, 9, -8, 1, 19);
}
