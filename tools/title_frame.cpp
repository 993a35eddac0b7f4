// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-title-frame: the title screen as the game draws it at program
// start, written as an 8-bit palette PNG of the 320x200 frame. The web
// page's test compares its first frame with it; it is not installed.
//
//   morvelin-title-frame FILE
#include <cstdio>

#include "display/screen.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvelin-title-frame FILE\n");
        return 2;
    }
    if (!PlatformOpen("morvelin-title-frame")) return 1;
    OpenDisplay();
    SetGamePalette(3);
    FullReset();
    G.ModeText = NormalModeText;
    DrawTitleScreen();
    const bool written = HeadlessWritePng(argv[1], &TheScreen.Pixels[0][0], ScreenWidth,
                                          ScreenHeight, TheScreen.Palette);
    PlatformClose();
    if (!written) std::perror(argv[1]);
    return written ? 0 : 1;
}
