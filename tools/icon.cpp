// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-icon: the game's icon (display/screen.h, GameIconPixels), the
// player's knight on its home square as the board screen shows it, written
// as a square RGBA PNG of the given size. The build runs it for every icon
// size the desktop asks for; it is not installed.
//
//   morvelin-icon SIZE FILE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/screen.h"
#include "platform/headless.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long size = argc == 3 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: morvelin-icon SIZE FILE   (SIZE 1..1024 pixels)\n");
        return 2;
    }
    const std::vector<uint8_t> rgba = GameIconPixels(static_cast<int>(size));
    if (!HeadlessWriteRgbaPng(argv[2], rgba.data(), static_cast<int>(size),
                              static_cast<int>(size))) {
        std::fprintf(stderr, "morvelin-icon: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
