// SPDX-License-Identifier: GPL-3.0-or-later
// Where the frame goes in a window or on a page: the largest 4:3 rectangle,
// filled by whole-factor enlargement and a smooth shrink. Pure functions of
// the sizes, shared by the backends that show pictures and tested without
// either.
#pragma once

#include <algorithm>
#include <cstdint>

struct PictureArea {
    int X, Y, Width, Height;
};

// The largest 4:3 rectangle centred in the output: the shape of the
// original display, whatever the frame's own size.
inline PictureArea PictureRect(int outputWidth, int outputHeight) {
    int64_t width = outputWidth > 0 ? outputWidth : 0;
    const int64_t tall = outputHeight > 0 ? outputHeight : 0;
    if (width * 3 > tall * 4) width = tall * 4 / 3;
    const int64_t height = std::min<int64_t>((width * 3 + 2) / 4, tall);
    return {static_cast<int>((outputWidth - width) / 2),
            static_cast<int>((outputHeight - height) / 2), static_cast<int>(width),
            static_cast<int>(height)};
}

struct UpscaleFactors {
    int X, Y;
};

// Whole factors by which the frame is first enlarged pixel by pixel, so that
// the enlargement is at least the picture in both directions and the
// smooth scaling that follows only ever shrinks: every frame pixel stays a
// sharp block, softened at most along one window row or column. limit is the
// largest texture side the renderer takes (0: no limit known).
inline UpscaleFactors PictureUpscale(const PictureArea& area, int frameWidth, int frameHeight,
                                     int limit) {
    auto factor = [limit](int picture, int frame) {
        if (frame <= 0 || picture <= frame) return 1;
        int k = (picture + frame - 1) / frame;
        if (limit > 0 && static_cast<int64_t>(k) * frame > limit) k = std::max(1, limit / frame);
        return k;
    };
    return {factor(area.Width, frameWidth), factor(area.Height, frameHeight)};
}
