// SPDX-License-Identifier: GPL-3.0-or-later
// Flat view of the board for the rules' inner loops. Board[col + 1][row + 1]
// is cell (col + 1) * 12 + (row + 1) of one 144-cell array, so a step of one
// column is 12 cells and a step of one row is one cell; every direction of
// the tables becomes a single offset.
#pragma once

#include <cstdint>

#include "rules/board.h"

namespace board_index {

constexpr int Offset(DirectionPair d) {
    return d.DCol * ColumnStep + d.DRow;
}

inline int16_t* Cells() {
    return &Working().Board[0][0];
}

constexpr int KnightOffsets[8] = {
    Offset(KnightJumps[0]), Offset(KnightJumps[1]), Offset(KnightJumps[2]), Offset(KnightJumps[3]),
    Offset(KnightJumps[4]), Offset(KnightJumps[5]), Offset(KnightJumps[6]), Offset(KnightJumps[7])};
constexpr int KingOffsets[8] = {Offset(KingDirs[0]), Offset(KingDirs[1]), Offset(KingDirs[2]),
                                Offset(KingDirs[3]), Offset(KingDirs[4]), Offset(KingDirs[5]),
                                Offset(KingDirs[6]), Offset(KingDirs[7])};
constexpr int RookOffsets[4] = {Offset(RookDirs[0]), Offset(RookDirs[1]), Offset(RookDirs[2]),
                                Offset(RookDirs[3])};
constexpr int BishopOffsets[4] = {Offset(BishopDirs[0]), Offset(BishopDirs[1]),
                                  Offset(BishopDirs[2]), Offset(BishopDirs[3])};

// Empty squares and both sides' en-passant marks let attacks through.
inline bool Transparent(int16_t code) {
    return code == 0 || code == 7 || code == -7;
}

// Is the square attacked by a pawn, knight, bishop, rook or queen of the side
// whose pieces have the sign of Attacker (+1 the player, -1 the computer)?
// The square's own content is never read, so the piece that stands or is
// about to stand there does not matter.
template <int Attacker> inline bool AttackedByPieces(const int16_t* cells, int square) {
    constexpr int16_t pawn = Pawn * Attacker;
    constexpr int16_t knight = Knight * Attacker;
    constexpr int16_t bishop = Bishop * Attacker;
    constexpr int16_t rook = Rook * Attacker;
    constexpr int16_t queen = Queen * Attacker;
    // The attacker's pawns capture toward the attacked square's row from
    // one row behind it (as seen from the attacker).
    if (cells[square + ColumnStep - Attacker] == pawn ||
        cells[square - ColumnStep - Attacker] == pawn)
        return true;
    for (int jump : KnightOffsets)
        if (cells[square + jump] == knight) return true;
    for (int d : BishopOffsets) {
        int p = square + d;
        while (Transparent(cells[p]))
            p += d;
        if (cells[p] == bishop || cells[p] == queen) return true;
    }
    for (int d : RookOffsets) {
        int p = square + d;
        while (Transparent(cells[p]))
            p += d;
        if (cells[p] == rook || cells[p] == queen) return true;
    }
    return false;
}

// The attacker's king, on enemyKing, reaches the square.
inline bool KingReaches(int square, int enemyKing) {
    const int apart = square - enemyKing;
    return apart == 1 || apart == -1 || apart == ColumnStep || apart == -ColumnStep ||
           apart == ColumnStep + 1 || apart == ColumnStep - 1 || apart == -ColumnStep + 1 ||
           apart == -ColumnStep - 1;
}

// The same with the attacker's king, whose index is enemyKing.
template <int Attacker> inline bool Attacked(const int16_t* cells, int square, int enemyKing) {
    return AttackedByPieces<Attacker>(cells, square) || KingReaches(square, enemyKing);
}

} // namespace board_index
