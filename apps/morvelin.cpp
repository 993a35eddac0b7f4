// The game in an SDL2 window.
#include <cstdio>

#include "engine/engine.h"
#include "platform/platform.h"
#include "shell/game_loop.h"

int main(int argc, char** argv) {
    if (!PlatformOpen("MORVELIN")) {
        std::fprintf(stderr, "morvelin: no display could be opened\n");
        return 1;
    }
    SetSearchThreads(GameSearchThreads());
    const int code = RunProgram(argc, argv);
    PlatformClose();
    return code;
}
