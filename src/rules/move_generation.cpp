// Legal move generation for both sides. The list order is part of the
// program's behaviour (the search keeps the first of equally scored moves),
// so the squares, the tables and the pawn orders are visited exactly in the
// documented order and captures are gathered at the front of each call's
// block by exchange.
//
// Speed: a candidate is only put on the board and tested when the test can
// fail. While the side is not in check, a piece other than the king that is
// not pinned against its own king cannot uncover it, so its moves are
// written without a test; king moves, moves of pinned pieces and en-passant
// captures are tested. In check, a move that neither takes the checking
// piece nor steps between it and the king is refused without a test.
#include "rules/board.h"
#include "rules/board_index.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace board_index;

struct SquareCoordinates {
    int16_t Col[144];
    int16_t Row[144];
    int16_t Scan[64]; // rows 1..8, within a row columns 1..8
};

constexpr SquareCoordinates MakeCoordinates() {
    SquareCoordinates t{};
    for (int i = 0; i < 144; ++i) {
        t.Col[i] = static_cast<int16_t>(ColumnOf(i));
        t.Row[i] = static_cast<int16_t>(RowOf(i));
    }
    int n = 0;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            t.Scan[n++] = static_cast<int16_t>(Index(col, row));
    return t;
}

constexpr SquareCoordinates Coordinates = MakeCoordinates();

// A set of board cells, by flat index.
struct SquareSet {
    uint64_t Bits[3] = {0, 0, 0};
    void Add(int square) { Bits[square >> 6] |= uint64_t{1} << (square & 63); }
    bool Has(int square) const { return (Bits[square >> 6] >> (square & 63)) & 1; }
};

// The pieces of the side of sign Side: codes 1..6 times Side (its mark,
// 7 x Side, is not a piece).
template <int Side> inline bool IsOwnPiece(int16_t code) {
    return static_cast<unsigned>(code * Side - 1) < 6u;
}

// Opponent pieces and the opponent's mark: what a move may land on as a capture.
template <int Side> inline bool IsOpponent(int16_t code) {
    if constexpr (Side > 0)
        return code < 0;
    else
        return code > 0 && code <= 7;
}

// The own pieces as a set of bits in visiting order, bit 8 x (row - 1) +
// (col - 1), gathered without a branch per square.
template <int Side> uint64_t OwnPieces(const int16_t* cells) {
    uint64_t byColumn = 0; // bit 8 x (col - 1) + (row - 1)
#if defined(__SSE2__)
    // A column's rows 1..8 are eight neighbouring cells.
    const __m128i zero = _mm_setzero_si128();
    const __m128i seven = _mm_set1_epi16(7);
    auto column = [&](int col) {
        __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + Index(col, 1)));
        if constexpr (Side < 0) codes = _mm_sub_epi16(zero, codes);
        return _mm_and_si128(_mm_cmpgt_epi16(codes, zero), _mm_cmplt_epi16(codes, seven));
    };
    for (int col = 1; col <= 8; col += 2) {
        const unsigned pair =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(column(col), column(col + 1))));
        byColumn |= uint64_t{pair} << (8 * (col - 1));
    }
#else
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            byColumn |= uint64_t{IsOwnPiece<Side>(cells[Index(col, row)])}
                        << (8 * (col - 1) + row - 1);
#endif
    // Transpose the 8 x 8 bit matrix: bytes become rows instead of columns.
    uint64_t x = byColumn;
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// Whether the opponent attacks the king, and into pinned the own pieces
// that stand first on a line from the king with an opponent slider of the
// matching kind behind them. One walk along each line serves both.
template <int Side>
bool ScanKing(const int16_t* cells, int king, int enemyKing, SquareSet& pinned) {
    bool attacked = cells[king + ColumnStep + Side] == -Pawn * Side ||
                    cells[king - ColumnStep + Side] == -Pawn * Side;
    for (int jump : KnightOffsets)
        attacked = attacked || cells[king + jump] == -Knight * Side;
    for (int d : KingOffsets)
        attacked = attacked || king + d == enemyKing;
    auto line = [&](int d, int16_t slider) {
        int p = king + d;
        while (Transparent(cells[p]))
            p += d;
        if (cells[p] == slider || cells[p] == -Queen * Side) {
            attacked = true;
            return;
        }
        if (!IsOwnPiece<Side>(cells[p])) return;
        int q = p + d;
        while (Transparent(cells[q]))
            q += d;
        if (cells[q] == slider || cells[q] == -Queen * Side) pinned.Add(p);
    };
    for (int d : BishopOffsets)
        line(d, static_cast<int16_t>(-Bishop * Side));
    for (int d : RookOffsets)
        line(d, static_cast<int16_t>(-Rook * Side));
    return attacked;
}

// The pieces of the opponent that attack the king, each with the squares
// from it up to the king, into lines; returns how many attack (the other
// king next to ours counts as two: nothing but a king move can answer it).
template <int Side>
int CheckLines(const int16_t* cells, int king, int enemyKing, SquareSet& lines) {
    int checkers = 0;
    for (int square : {king + ColumnStep + Side, king - ColumnStep + Side})
        if (cells[square] == -Pawn * Side) {
            lines.Add(square);
            ++checkers;
        }
    for (int jump : KnightOffsets)
        if (cells[king + jump] == -Knight * Side) {
            lines.Add(king + jump);
            ++checkers;
        }
    auto ray = [&](int d, int16_t slider) {
        int p = king + d;
        while (Transparent(cells[p]))
            p += d;
        if (cells[p] != slider && cells[p] != -Queen * Side) return;
        for (int q = king + d; q != p + d; q += d)
            lines.Add(q);
        ++checkers;
    };
    for (int d : BishopOffsets)
        ray(d, static_cast<int16_t>(-Bishop * Side));
    for (int d : RookOffsets)
        ray(d, static_cast<int16_t>(-Rook * Side));
    for (int d : KingOffsets)
        if (king + d == enemyKing) checkers += 2;
    return checkers;
}

template <int Side> void Generate(int16_t& nextFree) {
    int16_t* const cells = Cells();
    Move* const stack = G.MoveStack;
    constexpr int16_t ownPawn = Side;
    constexpr int16_t opponentMark = -EnPassantMark * Side;
    constexpr int pawnStep = Side; // one row forward
    constexpr int pawnStartRow = Side > 0 ? 2 : 7;
    constexpr int homeRow = Side > 0 ? 1 : 8;

    int16_t kc = 0;
    int16_t kr = 0;
    int16_t oc = 0;
    int16_t orow = 0;
    if constexpr (Side > 0) {
        FindPlayerKing(kc, kr);
        FindComputerKing(oc, orow);
    } else {
        FindComputerKing(kc, kr);
        FindPlayerKing(oc, orow);
    }
    if (kc < 1 || kc > 8) return; // no king, no legal move
    const int king = Index(kc, kr);
    // A missing opponent king is never next to anything.
    const int enemyKing = (oc >= 1 && oc <= 8) ? Index(oc, orow) : -100;

    SquareSet pinned; // in check every move is tested anyway
    const bool inCheck = ScanKing<Side>(cells, king, enemyKing, pinned);
    // In check, a move other than the king's can only be legal if it lands
    // on the checking piece or between it and the king, or takes a pawn en
    // passant (always tested). One move answers at most one checker: even
    // en passant, whose landing square is a knight's jump from a king the
    // taken pawn attacks, so against two only the king can move.
    SquareSet evasions;
    const bool onlyKing = inCheck && CheckLines<Side>(cells, king, enemyKing, evasions) > 1;

    int next = nextFree;
    int front = nextFree;

    auto add = [&](int from, int to, bool capture) {
        if (next >= MoveStackSize) return;
        const Move move{Coordinates.Col[from], Coordinates.Row[from], Coordinates.Col[to],
                        Coordinates.Row[to]};
        if (capture) {
            stack[next] = stack[front];
            stack[front] = move;
            ++front;
        } else {
            stack[next] = move;
        }
        ++next;
    };
    // The mover is lifted off its square by the caller.
    auto safeWith = [&](int to, int16_t code) {
        const int16_t held = cells[to];
        cells[to] = code;
        const bool safe = !Attacked<-Side>(cells, king, enemyKing);
        cells[to] = held;
        return safe;
    };
    auto tryMove = [&](bool test, int from, int to, int16_t code, bool capture) {
        if (!test || ((!inCheck || evasions.Has(to)) && safeWith(to, code))) add(from, to, capture);
    };
    auto slide = [&](bool test, int from, int16_t code, const int* dirs, int count) {
        for (int k = 0; k < count; ++k) {
            const int d = dirs[k];
            int p = from + d;
            for (;;) {
                const int16_t t = cells[p];
                if (t == EmptySquare) {
                    tryMove(test, from, p, code, false);
                } else if (IsOpponent<Side>(t)) {
                    tryMove(test, from, p, code, true);
                    if (t != opponentMark) break;
                } else {
                    break;
                }
                p += d;
            }
        }
    };
    auto pawnCapture = [&](bool test, int from, int target) {
        const int16_t t = cells[target];
        if (t == opponentMark) {
            // The pawn that made the double step stands beside the mover.
            const int beside = target - pawnStep;
            const int16_t victim = cells[beside];
            cells[from] = EmptySquare;
            cells[beside] = EmptySquare;
            const bool safe = safeWith(target, ownPawn);
            cells[beside] = victim;
            if (!test) cells[from] = ownPawn;
            if (safe) add(from, target, true);
        } else if (t * Side <= -1 && t * Side >= -6) {
            tryMove(test, from, target, ownPawn, true);
        }
    };
    auto pawnPushes = [&](bool test, int from) {
        const int ahead = from + pawnStep;
        if (cells[ahead] != EmptySquare) return;
        if (Coordinates.Row[from] == pawnStartRow && cells[ahead + pawnStep] == EmptySquare)
            tryMove(test, from, ahead + pawnStep, ownPawn, false);
        tryMove(test, from, ahead, ownPawn, false);
    };

    // Taking the lowest bit of the own-piece set each time visits the pieces
    // in the documented order.
    for (uint64_t own = OwnPieces<Side>(cells); own != 0; own &= own - 1) {
        const int from = Coordinates.Scan[std::countr_zero(own)];
        const int16_t code = cells[from];
        const int type = code * Side;
        if (type == King) {
            if constexpr (Side > 0) {
                G.PlayerKingCol = kc;
                G.PlayerKingRow = kr;
            } else {
                G.ComputerKingCol = kc;
                G.ComputerKingRow = kr;
            }
            cells[from] = EmptySquare;
            for (int d : KingOffsets) {
                const int to = from + d;
                const int16_t t = cells[to];
                if (t != EmptySquare && !IsOpponent<Side>(t)) continue;
                if (!Attacked<-Side>(cells, to, enemyKing)) add(from, to, t != EmptySquare);
            }
            // Castling: the king may neither start on, pass over nor land on
            // an attacked square; the long side's third square need only be
            // empty. The king stays lifted so the squares are tested as if
            // it stood on them.
            const int h = G.PlayerIsBlack == 1 ? 4 : 5;
            if (!inCheck && from == Index(h, homeRow)) {
                for (const int step : {1, -1}) {
                    if (CastleRightOf(Side, step) == 0) continue;
                    const int corner = step > 0 ? 8 : 1;
                    bool clear = true;
                    for (int c = h + step; c != corner; c += step)
                        if (cells[Index(c, homeRow)] != EmptySquare) clear = false;
                    if (!clear || cells[Index(corner, homeRow)] != Rook * Side) continue;
                    const int pass = from + step * ColumnStep;
                    if (Attacked<-Side>(cells, pass, enemyKing) ||
                        Attacked<-Side>(cells, pass + step * ColumnStep, enemyKing))
                        continue;
                    add(from, pass + step * ColumnStep, false);
                }
            }
            cells[from] = code;
            continue;
        }
        if (onlyKing) continue;
        const bool test = inCheck || pinned.Has(from);
        if (test) cells[from] = EmptySquare;
        switch (type) {
        case Pawn:
            if constexpr (Side > 0) {
                pawnCapture(test, from, from - ColumnStep + pawnStep);
                pawnCapture(test, from, from + ColumnStep + pawnStep);
                pawnPushes(test, from);
            } else {
                pawnPushes(test, from);
                pawnCapture(test, from, from - ColumnStep + pawnStep);
                pawnCapture(test, from, from + ColumnStep + pawnStep);
            }
            break;
        case Knight:
            for (int jump : KnightOffsets) {
                const int to = from + jump;
                const int16_t t = cells[to];
                if (t == EmptySquare)
                    tryMove(test, from, to, code, false);
                else if (IsOpponent<Side>(t))
                    tryMove(test, from, to, code, true);
            }
            break;
        case Bishop:
            slide(test, from, code, BishopOffsets, 4);
            break;
        case Rook:
            slide(test, from, code, RookOffsets, 4);
            break;
        default:
            slide(test, from, code, KingOffsets, 8);
            break;
        }
        if (test) cells[from] = code;
    }
    nextFree = static_cast<int16_t>(next);
}

} // namespace

void GenerateComputerMoves(int16_t& nextFree) {
    Generate<-1>(nextFree);
}

void GeneratePlayerMoves(int16_t& nextFree) {
    Generate<1>(nextFree);
}
