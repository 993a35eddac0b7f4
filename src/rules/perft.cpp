// SPDX-License-Identifier: GPL-3.0-or-later
// Move-path counting, the standard check of a move generator against
// published counts.
#include "rules/board.h"
#include "rules/board_index.h"

// Counts the move sequences of the given length from the position in G by making each move,
// recursing and unmaking it; 20 moves with 20 replies each give 400 at depth 2.
uint64_t Perft(int depth, int16_t firstFree) {
    if (depth <= 0) return 1;
    using namespace board_index;
    int16_t* const cells = Cells();
    const int side = G.SideToMove > 0 ? 1 : -1;
    const int16_t markCol = side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol;
    const int markCell = Index(markCol, side > 0 ? 3 : 6);
    // The column test comes first, so the cell is read only for a column from 1 to 8.
    const bool markTaken = markCol >= 1 && markCol <= 8 && cells[markCell] == EnPassantMark * side;
    if (markTaken) cells[markCell] = EmptySquare;

    uint64_t nodes = 0;
    if (depth == 1) {
        // The last ply's moves are only counted.
        nodes = static_cast<uint64_t>(CountSideToMoveMoves());
    } else {
        // This ply's moves fill firstFree up to end; deeper plies write from end on, so the list
        // survives the recursion.
        int16_t end = firstFree;
        GenerateSideToMoveMoves(end);
        for (int i = firstFree; i < end; ++i) {
            MoveUndo undo;
            MakeMove(G.MoveStack[i], undo);
            nodes += Perft(depth - 1, end);
            UnmakeMove(undo);
        }
    }
    // Put back only if it was removed, so the caller gets its board unchanged.
    if (markTaken) cells[markCell] = static_cast<int16_t>(EnPassantMark * side);
    return nodes;
}
