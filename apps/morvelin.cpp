// SPDX-License-Identifier: GPL-3.0-or-later
// The game in an SDL2 window.
#include <cstdio>
#include <vector>

#include "display/screen.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "shell/game_loop.h"

int main(int argc, char** argv) {
    if (!PlatformOpen("MORVELIN")) {
        std::fprintf(stderr, "morvelin: no display could be opened\n");
        return 1;
    }
    // The menu's icon, drawn the same way, so task bars show the knight too.
    constexpr int IconSize = 64;
    const std::vector<uint8_t> icon = GameIconPixels(IconSize);
    PlatformSetIcon(icon.data(), IconSize);
    SetSearchThreads(GameSearchThreads());
    const int code = RunProgram(argc, argv);
    PlatformClose();
    return code;
}
