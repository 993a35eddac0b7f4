// LoadSavedGame on arbitrary bytes: never a crash, and whatever it takes
// leaves a board the rules can play on and a game that saves and loads back
// unchanged.
#include <cstring>

#include "files/files.h"
#include "fuzz_support.h"

namespace {

const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

void CheckBoardUsable() {
    int kings[2] = {0, 0};
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            const int16_t code = Cell(col, row);
            const bool square = col >= 1 && col <= 8 && row >= 1 && row <= 8;
            if (!square) {
                FuzzCheck(code == BorderCode, "the frame keeps its border code");
                continue;
            }
            FuzzCheck(code >= -EnPassantMark && code <= EnPassantMark, "squares hold piece codes");
            if (code == King) ++kings[0];
            if (code == -King) ++kings[1];
        }
    }
    FuzzCheck(kings[0] == 1 && kings[1] == 1, "one king a side");
    FuzzCheck(G.HistoryCount >= 0 && G.HistoryCount <= HistorySize, "history within its table");
    FuzzCheck(G.PlayerColourBase != G.ComputerColourBase, "two colours");
}

// Both sides' moves can be generated, and one of each can be played.
void PlayBothSides() {
    for (int16_t side : {int16_t{1}, int16_t{-1}}) {
        G.SideToMove = side;
        int16_t next = 1;
        if (side > 0)
            GeneratePlayerMoves(next);
        else
            GenerateComputerMoves(next);
        FuzzCheck(next >= 1 && next < MoveStackSize, "move list within the stack");
        if (next > 1) ApplyMove(G.MoveStack[1]);
        CheckBoardUsable();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzDirectory directory;
    FuzzNewGame(StartFen, 0);
    FuzzWriteFile("tilanne.bin", data, size);
    if (LoadSavedGame() == SavedGameLoad::OtherFormat) {
        // The program would end with the notice.
        FuzzCheck(!std::filesystem::exists("tilanne.bin"), "a file of another format is deleted");
        return 0;
    }
    CheckBoardUsable();

    // What was taken saves and loads back as it was.
    const GameState loaded = G;
    SaveGame(1);
    FuzzNewGame(StartFen, 0);
    LoadSavedGame();
    FuzzCheck(std::memcmp(G.Board, loaded.Board, sizeof G.Board) == 0, "board loads back");
    FuzzCheck(G.PlyCount == loaded.PlyCount && G.HistoryCount == loaded.HistoryCount,
              "counters load back");
    FuzzCheck(G.PlyCount == 0 || G.MoveText == loaded.MoveText, "move text loads back");

    PlayBothSides();
    return 0;
}
