// SPDX-License-Identifier: GPL-3.0-or-later
// The saved game through its real file: LoadSavedGame and SaveGame on
// tilanne.bin in a private directory, with the same checks as the
// in-memory target. Slower (every save is synced to disk), it covers the
// reading and the replacing of the file and the deletion of a file of
// another format.
#include <filesystem>

#include "files/files.h"
#include "fuzz_support.h"
#include "saved_game_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzDirectory directory;
    FuzzNewGame(InitialFen, 0);
    FuzzWriteFile("tilanne.bin", data, size);
    if (LoadSavedGame() == SavedGameLoad::OtherFormat) {
        FuzzCheck(!std::filesystem::exists("tilanne.bin"), "a file of another format is deleted");
        return 0;
    }
    CheckLoadedGame();

    const LoadedGame loaded = TakeLoadedGame();
    SaveGame(ResumableGameFlag);
    FuzzNewGame(InitialFen, 0);
    LoadSavedGame();
    CheckLoadedBack(loaded);

    FuzzPlayOut();
    return 0;
}
