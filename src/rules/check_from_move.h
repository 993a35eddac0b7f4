// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the move just made attacks the other side's king, decided from the
// move alone: the piece on its new square, the lines through the squares it
// emptied (discovered attacks), the rook of a castling. It is exact only
// when the king was not attacked before the move, as after any legal move of
// the king's own side; a position of unknown history needs the full tests of
// ComputerInCheck and PlayerInCheck.
#pragma once

#include <cstdint>

#include "rules/board.h"
#include "rules/board_index.h"

namespace check_from_move {

using namespace board_index;

enum LineKind : int8_t { NoLine, DiagonalLine, StraightLine, KnightJump };

// How a square (dc, dr) away from a king relates to it: on one of its lines
// (with the step from the king toward it), a knight's jump away, or neither.
struct Relation {
    int8_t Kind;
    int8_t Step;
};

struct RelationTable {
    Relation At[15 * 15]; // index (dc + 7) x 15 + (dr + 7)
};

constexpr RelationTable MakeRelations() {
    RelationTable t{};
    for (int dc = -7; dc <= 7; ++dc)
        for (int dr = -7; dr <= 7; ++dr) {
            Relation& r = t.At[(dc + 7) * 15 + dr + 7];
            const int adc = dc < 0 ? -dc : dc;
            const int adr = dr < 0 ? -dr : dr;
            const int sc = (dc > 0) - (dc < 0);
            const int sr = (dr > 0) - (dr < 0);
            r.Step = static_cast<int8_t>(sc * ColumnStep + sr);
            // The square itself is on no line, though its offsets are equal.
            r.Kind = NoLine;
            if (adc + adr == 0) continue;
            if (adc == adr)
                r.Kind = DiagonalLine;
            else if (adc == 0 || adr == 0)
                r.Kind = StraightLine;
            else if (adc + adr == 3)
                r.Kind = KnightJump;
        }
    return t;
}

constexpr RelationTable Relations = MakeRelations();

inline Relation RelationOf(int kingCol, int kingRow, int col, int row) {
    return Relations.At[(col - kingCol + 7) * 15 + (row - kingRow + 7)];
}

// Is the king attacked along the line of the relation by a slider of the
// side of sign Attacker? The first piece met from the king decides.
template <int Attacker> inline bool AttackedAlong(const int16_t* cells, int king, Relation line) {
    if (line.Kind != DiagonalLine && line.Kind != StraightLine) return false;
    int p = king + line.Step;
    while (Transparent(cells[p]))
        p += line.Step;
    const int16_t slider = line.Kind == DiagonalLine ? Bishop * Attacker : Rook * Attacker;
    return cells[p] == slider || cells[p] == Queen * Attacker;
}

// The side of sign Mover has just moved from (fc, fr) to (tc, tr) on the
// board; enPassant and castled say whether the move took a pawn en passant
// or castled. Answers whether the other side's king on (kc, kr) is attacked.
template <int Mover>
inline bool ChecksAfterMove(int kc, int kr, int fc, int fr, int tc, int tr, bool enPassant,
                            bool castled) {
    const int16_t* cells = Cells();
    const int king = Index(kc, kr);
    const Relation toTarget = RelationOf(kc, kr, tc, tr);
    switch (cells[Index(tc, tr)] * Mover) {
    case Pawn:
        // A pawn attacks the two squares one row ahead of it.
        if (kr - tr == Mover && (kc - tc == 1 || tc - kc == 1)) return true;
        break;
    case Knight:
        if (toTarget.Kind == KnightJump) return true;
        break;
    case King:
        // The king itself never gives check; its rook may.
        if (castled) {
            const int rookCol = tc > fc ? tc - 1 : tc + 1;
            if (AttackedAlong<Mover>(cells, king, RelationOf(kc, kr, rookCol, tr))) return true;
        }
        break;
    default:
        if (AttackedAlong<Mover>(cells, king, toTarget)) return true;
        break;
    }
    const Relation toSource = RelationOf(kc, kr, fc, fr);
    if (toSource.Step != toTarget.Step || toSource.Kind != toTarget.Kind)
        if (AttackedAlong<Mover>(cells, king, toSource)) return true;
    // The pawn taken en passant stood beside the mover's starting square.
    return enPassant && AttackedAlong<Mover>(cells, king, RelationOf(kc, kr, tc, fr));
}

} // namespace check_from_move
