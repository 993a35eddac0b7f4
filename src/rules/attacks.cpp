// SPDX-License-Identifier: GPL-3.0-or-later
// Where the kings stand, whether a king is attacked, and whether the side to
// move may castle.
#include "rules/board.h"
#include "rules/board_index.h"

#include <utility>

namespace {

// The cached square first, then the 3 x 3 block around it (the generators
// leave the cache next to a king that has just stepped), then the whole
// board. A king that is not there is reported on the frame cell (9, 9).
void FindKing(int16_t code, int16_t& cacheCol, int16_t& cacheRow, int16_t& col, int16_t& row) {
    // The cache is only a hint; one that points outside the array is ignored.
    const bool inArray = cacheCol >= -1 && cacheCol <= 10 && cacheRow >= -1 && cacheRow <= 10;
    if (inArray && Cell(cacheCol, cacheRow) == code) {
        col = cacheCol;
        row = cacheRow;
        return;
    }
    for (int c = cacheCol - 1; c <= cacheCol + 1; ++c)
        for (int r = cacheRow - 1; r <= cacheRow + 1; ++r) {
            if (c < -1 || c > 10 || r < -1 || r > 10) continue;
            if (Cell(c, r) == code) {
                cacheCol = col = static_cast<int16_t>(c);
                cacheRow = row = static_cast<int16_t>(r);
                return;
            }
        }
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            if (Cell(c, r) == code) {
                cacheCol = col = static_cast<int16_t>(c);
                cacheRow = row = static_cast<int16_t>(r);
                return;
            }
    col = 9;
    row = 9;
}

// Attackers of the given sign against the king on (kc, kr); the other king
// is only looked up when no other piece attacks, since finding it may move
// its cache.
template <int Attacker> int16_t KingAttacked(int kc, int kr) {
    using namespace board_index;
    if (AttackedByPieces<Attacker>(Cells(), Index(kc, kr))) return 1;
    int16_t oc = 0;
    int16_t orow = 0;
    if constexpr (Attacker > 0)
        FindPlayerKing(oc, orow);
    else
        FindComputerKing(oc, orow);
    if (oc < 1 || oc > 8) return 0;
    return KingReaches(Index(kc, kr), Index(oc, orow)) ? 1 : 0;
}

} // namespace

void FindComputerKing(int16_t& col, int16_t& row) {
    FindKing(-King, Working().ComputerKingCol, Working().ComputerKingRow, col, row);
}

void FindPlayerKing(int16_t& col, int16_t& row) {
    FindKing(King, Working().PlayerKingCol, Working().PlayerKingRow, col, row);
}

int16_t ComputerInCheck() {
    int16_t kc = 0;
    int16_t kr = 0;
    FindComputerKing(kc, kr);
    // A missing king is reported on a frame cell; nothing attacks it.
    if (kc < 1 || kc > 8) return 0;
    return KingAttacked<1>(kc, kr);
}

int16_t PlayerInCheck() {
    int16_t kc = 0;
    int16_t kr = 0;
    FindPlayerKing(kc, kr);
    if (kc < 1 || kc > 8) return 0;
    return KingAttacked<-1>(kc, kr);
}

int16_t CanCastle(int16_t direction) {
    const int side = G.SideToMove > 0 ? 1 : -1;
    const int home = side > 0 ? 1 : 8;
    const int16_t king = static_cast<int16_t>(King * side);
    const int16_t rook = static_cast<int16_t>(Rook * side);
    const int h = G.PlayerIsBlack == 1 ? 4 : 5;
    auto ownKingAttacked = [side] { return side > 0 ? PlayerInCheck() : ComputerInCheck(); };

    if (Cell(h, home) != king) return 0;
    const int step = direction > 0 ? 1 : -1;
    if (CastleRightOf(side, step) == 0) return 0;
    const int corner = step > 0 ? 8 : 1;
    for (int c = h + step; c != corner; c += step)
        if (Cell(c, home) != EmptySquare) return 0;
    if (Cell(corner, home) != rook) return 0;
    if (ownKingAttacked() != 0) return 0;
    for (int distance = 1; distance <= 2; ++distance) {
        int16_t& from = Cell(h, home);
        int16_t& to = Cell(h + distance * step, home);
        std::swap(from, to);
        const int16_t attacked = ownKingAttacked();
        std::swap(from, to);
        if (attacked != 0) return 0;
    }
    return 1;
}
