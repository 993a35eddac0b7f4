// Shared set-up of the fuzz targets: the headless backend, a private
// working directory, and a game in a chosen position.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/screen.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "rules/board.h"

inline void FuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Opens the backend once and makes a private temporary directory. The
// game's files live in the current directory, so each input runs there and
// the fuzzer's own directory (corpus paths are relative) comes back after.
class FuzzDirectory {
  public:
    FuzzDirectory() {
        static const int work = [] {
            FuzzCheck(PlatformOpen("morvelin fuzz"), "headless backend opens");
            std::string pattern =
                (std::filesystem::temp_directory_path() / "morvelin-fuzz-XXXXXX").string();
            FuzzCheck(mkdtemp(pattern.data()) != nullptr, "temporary directory");
            return open(pattern.c_str(), O_RDONLY | O_DIRECTORY);
        }();
        home_ = open(".", O_RDONLY | O_DIRECTORY);
        FuzzCheck(work >= 0 && home_ >= 0 && fchdir(work) == 0, "enter the temporary directory");
    }
    ~FuzzDirectory() {
        FuzzCheck(fchdir(home_) == 0, "back to the fuzzer's directory");
        close(home_);
    }
    FuzzDirectory(const FuzzDirectory&) = delete;
    FuzzDirectory& operator=(const FuzzDirectory&) = delete;

  private:
    int home_;
};

// A new game in the position, as the new-game set-up leaves it.
inline void FuzzNewGame(const std::string& fen, int16_t playerIsBlack) {
    HeadlessReset();
    OpenDisplay();
    G = GameState{};
    std::string error;
    FuzzCheck(SetPositionFromFen(fen, playerIsBlack, error), "position sets up");
    G.ModeText = "v:6.8";
    G.CursorCol = 5;
    G.CursorRow = 3;
    G.PlayerColourBase = 20;
    G.ComputerColourBase = 0;
    G.MoveListEnd = 1;
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
