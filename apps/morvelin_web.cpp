// SPDX-License-Identifier: GPL-3.0-or-later
// The game on a web page. Its files live in a directory whose every write
// is kept in the browser's storage, so that the next visit resumes the game
// as the next start of the window does.
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/web_backend.h"
#include "shell/game_loop.h"

namespace {

constexpr char GameDirectory[] = "/morvelin";

} // namespace

int main() {
    if (!PlatformOpen("MORVELIN")) return 1;
    int error = 0;
    if (!WebOpenStorage(GameDirectory, error) && error == EBUSY) {
        WebShowNotice("MORVELIN is already open in another tab or window of this browser: play "
                      "on there, or close it and reload this page.");
        PlatformClose();
        return 0;
    }
    if (error != 0) {
        WebShowNotice(error == ENOSPC
                          ? "The browser's storage is full: this game is kept only while the "
                            "page stays open."
                          : "This browser keeps no files for this page (private mode, or "
                            "storage refused): the game is kept only while the page stays open.");
    }
    if (chdir(GameDirectory) != 0) return 1;
    char program[] = "morvelin";
    char* arguments[] = {program, nullptr};
    const int code = RunProgram(1, arguments);
    PlatformClose();
    WebShowNotice("The game has ended. Reload the page to play again.");
    return code;
}
