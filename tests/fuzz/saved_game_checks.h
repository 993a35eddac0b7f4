// SPDX-License-Identifier: GPL-3.0-or-later
// What the two saved-game targets check of a game loaded from arbitrary
// bytes: the board, the counters, and the same game after a save and a
// load.
#pragma once

#include <cstring>

#include "fuzz_support.h"

// Aborts the process through FuzzCheck as soon as the global game G breaks a rule that a loaded
// game must keep. CheckLoadedGame reads G alone, after a load. The other two work as a pair around
// a save: TakeLoadedGame copies G before it is reset and loaded again, and CheckLoadedBack
// compares the new G with that copy.
inline void CheckLoadedGame() {
    int kings[2] = {0, 0};
    // From -1 to 10 takes in the frame, two cells wide around squares 1 to 8: (0, 5) must hold
    // BorderCode, (1, 5) a piece code.
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            const int16_t code = Cell(col, row);
            const bool square = col >= 1 && col <= 8 && row >= 1 && row <= 8;
            if (!square) {
                FuzzCheck(code == BorderCode, "the frame keeps its border code");
                continue;
            }
            FuzzCheck(code >= -EnPassantMark && code <= EnPassantMark, "squares hold piece codes");
            // Positive codes are the player's pieces, negative ones the computer's.
            if (code == King) ++kings[0];
            if (code == -King) ++kings[1];
        }
    }
    FuzzCheck(kings[0] == 1 && kings[1] == 1, "one king a side");
    FuzzCheck(G.HistoryCount >= 0 && G.HistoryCount <= HistorySize, "history within its table");
    FuzzCheck(G.PlayerColourBase != G.ComputerColourBase, "two colours");
    FuzzCheck(G.SideToMove == 1 || G.SideToMove == -1, "a side to move");
    // Sides are 1 and -1, so the entries for side 0 belong to neither and must stay zero whatever
    // was loaded.
    for (int direction = -1; direction <= 1; ++direction)
        FuzzCheck(CastleRightOf(0, direction) == 0, "the spare words stay out of the rules");
}

// What a load must give back after a save.
struct LoadedGame {
    int16_t Board[12][12];
    int16_t PlyCount, HistoryCount, SideToMove, SolveCounter, MateMoveLimit, SolverWidth;
    std::string MoveText;
};

inline LoadedGame TakeLoadedGame() {
    LoadedGame loaded{};
    std::memcpy(loaded.Board, G.Board, sizeof loaded.Board);
    loaded.PlyCount = G.PlyCount;
    loaded.HistoryCount = G.HistoryCount;
    loaded.SideToMove = G.SideToMove;
    loaded.SolveCounter = G.SolveCounter;
    loaded.MateMoveLimit = G.MateMoveLimit;
    loaded.SolverWidth = G.SolverWidth;
    loaded.MoveText = G.MoveText;
    return loaded;
}

inline void CheckLoadedBack(const LoadedGame& loaded) {
    FuzzCheck(std::memcmp(G.Board, loaded.Board, sizeof G.Board) == 0, "board loads back");
    FuzzCheck(G.PlyCount == loaded.PlyCount && G.HistoryCount == loaded.HistoryCount,
              "counters load back");
    FuzzCheck(G.SideToMove == loaded.SideToMove, "the side to move loads back");
    // At ply 0 the move text may differ.
    FuzzCheck(G.PlyCount == 0 || G.MoveText == loaded.MoveText, "move text loads back");
    // The solver's limits count only while the reloaded SolveCounter is above zero.
    FuzzCheck(G.SolveCounter <= 0 ||
                  (G.MateMoveLimit == loaded.MateMoveLimit && G.SolverWidth == loaded.SolverWidth),
              "the mate being solved loads back");
}
