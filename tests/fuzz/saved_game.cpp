// SPDX-License-Identifier: GPL-3.0-or-later
// The saved-game loader on arbitrary bytes in memory: never a crash, and
// whatever it takes leaves a board the rules can play on, with the side to
// move free to move and the other side's king out of check, and a game that
// saves and loads back unchanged.
#include <cstring>

#include "files/files.h"
#include "fuzz_support.h"
#include "saved_game_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNewGame(InitialFen, 0);
    const std::vector<uint8_t> bytes(data, data + size);
    const SavedGameLoad load = LoadSavedGameFrom(bytes);
    if (load == SavedGameLoad::OtherFormat) return 0;
    CheckLoadedGame();

    // A position taken saves and loads back as it was.
    if (load == SavedGameLoad::PositionTaken) {
        const LoadedGame loaded = TakeLoadedGame();
        const std::vector<uint8_t> saved = SavedGameBytes(ResumableGameFlag);
        FuzzNewGame(InitialFen, 0);
        LoadSavedGameFrom(saved);
        CheckLoadedBack(loaded);
    }

    FuzzPlayOut();
    return 0;
}
