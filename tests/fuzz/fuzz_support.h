// Shared set-up of the fuzz targets: the headless backend, a private
// working directory, and a game in a chosen position.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/new_game_position.h"
#include "../support/scratch_directory.h"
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
            const std::string made = MakeTemporaryDirectory("morvelin-fuzz");
            FuzzCheck(!made.empty(), "temporary directory");
            return open(made.c_str(), O_RDONLY | O_DIRECTORY);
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
    FuzzCheck(SetUpAsNewGame(fen, playerIsBlack, error), "position sets up");
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
}
