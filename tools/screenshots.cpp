// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-screenshots: the software centre's pictures of the game, played
// by the game itself on scripted keys through the test backend, in a
// scratch directory with the given opening book, and written as 960x720
// RGBA PNGs the way the window shows the 320x200 frame. The build runs it;
// it is not installed.
//
//   morvelin-screenshots BOOK DIR     writes DIR/title.png and DIR/board.png
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "display/screen.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

namespace {

constexpr int PictureWidth = 960;
constexpr int PictureHeight = 720;

struct Picture {
    const char* Name;
    std::vector<std::string> Keys; // the picture is what they lead to
    int16_t Plies;                 // the moves the keys play
};

// The title screen, and the board after 1. e4, 2. d4 and 3. Nf3 with the
// computer's answers from the book. The cursor of a new game stands on e3.
const std::vector<Picture>& Pictures() {
    using namespace KeyText;
    static const std::vector<Picture> pictures = {
        {"title", {}, 0},
        {"board",
         {"t",   Down,  Enter, Up,    Up,   Enter,                              // e2-e4
          Left,  Down,  Down,  Enter, Up,   Up,    Enter,                       // d2-d4
          Right, Right, Right, Down,  Down, Down,  Enter, Left, Up, Up, Enter}, // g1-f3
         6},
    };
    return pictures;
}

bool Draw(const Picture& picture, const std::filesystem::path& out) {
    HeadlessReset();
    HeadlessScriptKeys(picture.Keys);
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv);
    if (G.PlyCount != picture.Plies) {
        std::fprintf(stderr, "morvelin-screenshots: the %s keys played %d moves, not %d\n",
                     picture.Name, G.PlyCount, picture.Plies);
        return false;
    }
    const HeadlessFrame& frame = HeadlessFrameWhenKeysRanOut();
    if (frame.Width != ScreenWidth || frame.Height != ScreenHeight) return false;
    const std::vector<uint8_t> rgba =
        ShownRgba(frame.Pixels.data(), frame.Width, frame.Palette,
                  ShownArea{0, 0, frame.Width, frame.Height}, PictureWidth, PictureHeight, 0);
    return HeadlessWriteRgbaPng((out / (std::string(picture.Name) + ".png")).string(), rgba.data(),
                                PictureWidth, PictureHeight);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvelin-screenshots BOOK DIR\n");
        return 2;
    }
    // The game's farewell also goes to standard output; nobody reads it here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    std::error_code error;
    const std::filesystem::path book = std::filesystem::absolute(argv[1], error);
    const std::filesystem::path out = std::filesystem::absolute(argv[2], error);
    std::filesystem::create_directories(out, error);
    std::string scratch =
        (std::filesystem::temp_directory_path() / "morvelin-shots.XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        std::perror("morvelin-screenshots: scratch directory");
        return 1;
    }
    const std::filesystem::path start = std::filesystem::current_path();
    bool drawn =
        std::filesystem::copy_file(book, std::filesystem::path(scratch) / "avaukset.rnd", error);
    if (drawn) {
        std::filesystem::current_path(scratch);
        for (const Picture& picture : Pictures())
            drawn = drawn && Draw(picture, out);
        std::filesystem::current_path(start);
    }
    std::filesystem::remove_all(scratch, error);
    if (!drawn) {
        std::fprintf(stderr, "morvelin-screenshots: cannot draw the pictures into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
