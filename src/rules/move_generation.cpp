// SPDX-License-Identifier: GPL-3.0-or-later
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
// piece nor steps between it and the king is refused without a test. The
// king's own moves and castling squares are judged from one map of the
// squares the opponent attacks, made once per call from bit sets of the
// board.
//
// Perft's last ply only counts: out of check the moves of the pieces that
// are not pinned are counted at once from the bit sets, with the same rules
// as the listing, and only the king and the pinned pieces are visited.
#include "rules/board.h"
#include "rules/board_index.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace board_index;

// Square sets of the 64 playing squares, bit 8 x (col - 1) + (row - 1): a
// column is one byte, as it is eight neighbouring cells of the board, so a
// step of one column is 8 bits and a step of one row is one bit.
constexpr uint64_t NotRow1 = 0xFEFEFEFEFEFEFEFEull;
constexpr uint64_t NotRow8 = 0x7F7F7F7F7F7F7F7Full;

struct SquareCoordinates {
    uint32_t Packed[144]; // column and row as the first two fields of a Move
    int16_t Row[144];
    int8_t Bit[144];     // the square's bit, -1 on the frame
    int16_t Scan[64];    // rows 1..8, within a row columns 1..8
    uint64_t Ray[64][8]; // the squares beyond a square, per direction of KingDirs
    uint64_t Jumps[64];  // the squares a knight's jump away
    uint64_t Around[64]; // the squares next to a square
    uint64_t DiagonalAround[64], StraightAround[64];
    uint64_t DiagonalLines[64], StraightLines[64]; // every square of the rays of a kind
};

constexpr SquareCoordinates MakeCoordinates() {
    SquareCoordinates t{};
    for (int i = 0; i < 144; ++i) {
        const int col = ColumnOf(i);
        const int row = RowOf(i);
        t.Packed[i] = static_cast<uint32_t>(static_cast<uint16_t>(col)) |
                      static_cast<uint32_t>(static_cast<uint16_t>(row)) << 16;
        t.Row[i] = static_cast<int16_t>(row);
        const bool playing = col >= 1 && col <= 8 && row >= 1 && row <= 8;
        t.Bit[i] = static_cast<int8_t>(playing ? 8 * (col - 1) + row - 1 : -1);
    }
    int n = 0;
    for (int row = 1; row <= 8; ++row)
        for (int col = 1; col <= 8; ++col)
            t.Scan[n++] = static_cast<int16_t>(Index(col, row));
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            for (int k = 0; k < 8; ++k) {
                uint64_t ray = 0;
                for (int c = col + KingDirs[k].DCol, r = row + KingDirs[k].DRow;
                     c >= 1 && c <= 8 && r >= 1 && r <= 8;
                     c += KingDirs[k].DCol, r += KingDirs[k].DRow)
                    ray |= uint64_t{1} << (8 * (c - 1) + r - 1);
                t.Ray[8 * (col - 1) + row - 1][k] = ray;
                const bool diagonal = KingDirs[k].DCol != 0 && KingDirs[k].DRow != 0;
                (diagonal ? t.DiagonalLines : t.StraightLines)[8 * (col - 1) + row - 1] |= ray;
            }
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            for (int k = 0; k < 8; ++k) {
                const int bit = 8 * (col - 1) + row - 1;
                const int jc = col + KnightJumps[k].DCol, jr = row + KnightJumps[k].DRow;
                if (jc >= 1 && jc <= 8 && jr >= 1 && jr <= 8)
                    t.Jumps[bit] |= uint64_t{1} << (8 * (jc - 1) + jr - 1);
                const int nc = col + KingDirs[k].DCol, nr = row + KingDirs[k].DRow;
                if (nc >= 1 && nc <= 8 && nr >= 1 && nr <= 8) {
                    const uint64_t next = uint64_t{1} << (8 * (nc - 1) + nr - 1);
                    t.Around[bit] |= next;
                    if (KingDirs[k].DCol != 0 && KingDirs[k].DRow != 0)
                        t.DiagonalAround[bit] |= next;
                    else
                        t.StraightAround[bit] |= next;
                }
            }
    return t;
}

constexpr SquareCoordinates Coordinates = MakeCoordinates();

// The move counters of a call stay in registers only if the steps that
// write moves are inlined into the loop over the pieces.
#define InlineHere __attribute__((always_inline))

// A move in one store: its four fields are two packed squares.
inline void WriteMove(Move& entry, uint64_t packed) {
    static_assert(sizeof(Move) == sizeof(uint64_t));
    std::memcpy(&entry, &packed, sizeof packed);
}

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

// The board as square sets (bit 8 x (col - 1) + (row - 1)), seen from the
// side of sign Side.
struct BoardSets {
    uint64_t Own;                                // the side's pieces
    uint64_t Pawns, Knights, Diagonal, Straight; // the opponent's pawns, knights,
                                                 // bishops and queens, rooks and queens
    // The same of the side's own (read for counting), the empty squares and
    // the opponent's en-passant mark.
    uint64_t OwnPawns, OwnKnights, OwnDiagonal, OwnStraight;
    uint64_t Empty, OpponentMark;
};

template <int Side> InlineHere inline BoardSets ReadBoard(const int16_t* cells) {
    // The codes' sign and the three bits of their size, one set each; every
    // set below is made from these four.
    uint64_t negative = 0, one = 0, two = 0, four = 0;
#if defined(__SSE2__)
    // A column's rows 1..8 are eight neighbouring cells; two columns packed
    // into bytes (every code fits) are sixteen lanes.
    auto load = [&](int c) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + Index(c, 1)));
    };
    // A byte's top bit, one bit per lane.
    auto bits = [](__m128i lanes) {
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes)));
    };
    for (int col = 1; col <= 8; col += 2) {
        const __m128i codes = _mm_packs_epi16(load(col), load(col + 1));
        const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), codes);
        const __m128i size = _mm_sub_epi8(_mm_xor_si128(codes, sign), sign);
        const int at = 8 * (col - 1);
        negative |= bits(codes) << at;
        // Shifting a 16-bit pair by 7 - k moves bit k of both its bytes to
        // their top bits.
        one |= bits(_mm_slli_epi16(size, 7)) << at;
        two |= bits(_mm_slli_epi16(size, 6)) << at;
        four |= bits(_mm_slli_epi16(size, 5)) << at;
    }
#else
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row) {
            const int code = cells[Index(col, row)];
            const int size = code < 0 ? -code : code;
            const int bit = 8 * (col - 1) + row - 1;
            negative |= uint64_t{code < 0} << bit;
            one |= uint64_t(size & 1) << bit;
            two |= uint64_t((size >> 1) & 1) << bit;
            four |= uint64_t((size >> 2) & 1) << bit;
        }
#endif
    const uint64_t occupied = one | two | four;
    const uint64_t own = Side > 0 ? occupied & ~negative : negative;
    const uint64_t opponent = Side > 0 ? negative : occupied & ~negative;
    const uint64_t pawns = one & ~two & ~four;
    const uint64_t knights = two & ~one & ~four;
    const uint64_t diagonal = one & (two ^ four); // bishops 3 and queens 5
    const uint64_t straight = four & ~two;        // rooks 4 and queens 5
    const uint64_t marks = one & two & four;
    BoardSets b;
    b.Own = own & ~marks;
    b.Pawns = opponent & pawns;
    b.Knights = opponent & knights;
    b.Diagonal = opponent & diagonal;
    b.Straight = opponent & straight;
    b.OwnPawns = own & pawns;
    b.OwnKnights = own & knights;
    b.OwnDiagonal = own & diagonal;
    b.OwnStraight = own & straight;
    b.Empty = ~occupied;
    b.OpponentMark = opponent & marks;
    return b;
}

// The set turned so that bytes are rows (bit 8 x (row - 1) + (col - 1)):
// taking its lowest bit each time visits the squares in the documented order.
inline uint64_t RowByRow(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// The cell of a square's bit.
constexpr int SquareOfBit(int bit) {
    return Index(bit / 8 + 1, bit % 8 + 1);
}

// The squares of row 1 strictly between the king's home column (5, or 4 on
// the turned board) and the corner, toward column 1 and toward column 8.
constexpr uint64_t ColumnsBetween(int from, int to) {
    uint64_t set = 0;
    for (int c = from < to ? from + 1 : to + 1; c < (from < to ? to : from); ++c)
        set |= uint64_t{1} << (8 * (c - 1));
    return set;
}
constexpr uint64_t CastlingPaths[2][2] = {{ColumnsBetween(5, 1), ColumnsBetween(5, 8)},
                                          {ColumnsBetween(4, 1), ColumnsBetween(4, 8)}};

// Every square of the set moved n steps of (DCol, DRow); what would leave
// the board is dropped (a column step falls off the set's ends, a row step
// that would wrap into the next column is masked). Single steps only mask
// for themselves; the fill below masks its longer shifts through pro.
template <int DCol, int DRow> constexpr uint64_t Shifted(uint64_t x, int n) {
    constexpr int s = 8 * DCol + DRow;
    return s > 0 ? x << (n * s) : x >> (n * -s);
}

template <int DCol, int DRow> constexpr uint64_t Step(uint64_t x) {
    uint64_t y = Shifted<DCol, DRow>(x, 1);
    if constexpr (DRow == 1) y &= NotRow1;
    if constexpr (DRow == 2) y &= NotRow1 & (NotRow1 << 1);
    if constexpr (DRow == -1) y &= NotRow8;
    if constexpr (DRow == -2) y &= NotRow8 & (NotRow8 >> 1);
    return y;
}

// The squares the sliders attack in one direction: every open square of the
// ray and the first closed one (an occluded fill in three doublings).
template <int DCol, int DRow> uint64_t SlideAttacks(uint64_t sliders, uint64_t open) {
    uint64_t pro = open & Step<DCol, DRow>(~uint64_t{0});
    uint64_t gen = sliders;
    gen |= pro & Shifted<DCol, DRow>(gen, 1);
    pro &= Shifted<DCol, DRow>(pro, 1);
    gen |= pro & Shifted<DCol, DRow>(gen, 2);
    pro &= Shifted<DCol, DRow>(pro, 2);
    gen |= pro & Shifted<DCol, DRow>(gen, 4);
    return Step<DCol, DRow>(gen);
}

// Every square the opponent of Side attacks, with Side's king lifted off
// the board, so that a square behind the king on a line from a slider counts
// as attacked. enemyKing is the opponent king's set (empty when missing),
// ownKing the side's.
template <int Side>
uint64_t OpponentAttacks(const BoardSets& b, uint64_t enemyKing, uint64_t ownKing) {
    // What lets an attack through: empty squares, both marks and the lifted
    // king, that is everything but the pieces.
    const uint64_t open =
        ~((b.Own & ~ownKing) | b.Pawns | b.Knights | b.Diagonal | b.Straight | enemyKing);
    constexpr int ahead = -Side; // the opponent's pawns capture toward this row
    uint64_t a = Step<-1, ahead>(b.Pawns) | Step<1, ahead>(b.Pawns);
    const uint64_t n = b.Knights;
    a |= Step<-1, -2>(n) | Step<1, -2>(n) | Step<-2, -1>(n) | Step<2, -1>(n) | Step<-2, 1>(n) |
         Step<2, 1>(n) | Step<-1, 2>(n) | Step<1, 2>(n);
    const uint64_t k = enemyKing;
    a |= Step<-1, -1>(k) | Step<0, -1>(k) | Step<1, -1>(k) | Step<-1, 0>(k) | Step<1, 0>(k) |
         Step<-1, 1>(k) | Step<0, 1>(k) | Step<1, 1>(k);
    if (b.Diagonal != 0)
        a |= SlideAttacks<-1, -1>(b.Diagonal, open) | SlideAttacks<1, -1>(b.Diagonal, open) |
             SlideAttacks<-1, 1>(b.Diagonal, open) | SlideAttacks<1, 1>(b.Diagonal, open);
    if (b.Straight != 0)
        a |= SlideAttacks<0, -1>(b.Straight, open) | SlideAttacks<-1, 0>(b.Straight, open) |
             SlideAttacks<1, 0>(b.Straight, open) | SlideAttacks<0, 1>(b.Straight, open);
    return a;
}

// How many moves the pawns, knights, bishops, rooks and queens of free
// have, for a side not in check whose pieces in free are not pinned, so
// that every move they have on the board is legal: the moves of each kind
// counted at once from the board's sets. A slider's ray goes on through the
// opponent's mark, which it may also enter. In one direction the rays of
// different sliders never share a square (each ends at the next own piece),
// so the rays of all of them in that direction can be counted together.
// Taking en passant is left out: it may uncover the king along the row of
// the two pawns, so the caller tests it.
template <int Side>
InlineHere inline int CountFreeMoves(const BoardSets& b, uint64_t free, uint64_t opponents) {
    const uint64_t targets = b.Empty | b.OpponentMark | opponents;
    const uint64_t open = b.Empty | b.OpponentMark;
    constexpr uint64_t doubleStepRow = Side > 0 ? 0x0808080808080808ull : 0x1010101010101010ull;
    const uint64_t pawns = b.OwnPawns & free;
    const uint64_t one = Step<0, Side>(pawns) & b.Empty;
    const uint64_t two = Step<0, Side>(one) & b.Empty & doubleStepRow;
    int count = std::popcount(one) + std::popcount(two) +
                std::popcount(Step<-1, Side>(pawns) & opponents) +
                std::popcount(Step<1, Side>(pawns) & opponents);
    for (uint64_t n = b.OwnKnights & free; n != 0; n &= n - 1)
        count += std::popcount(Coordinates.Jumps[std::countr_zero(n)] & targets);
    if (const uint64_t d = b.OwnDiagonal & free; d != 0)
        count += std::popcount(SlideAttacks<-1, -1>(d, open) & targets) +
                 std::popcount(SlideAttacks<1, -1>(d, open) & targets) +
                 std::popcount(SlideAttacks<-1, 1>(d, open) & targets) +
                 std::popcount(SlideAttacks<1, 1>(d, open) & targets);
    if (const uint64_t r = b.OwnStraight & free; r != 0)
        count += std::popcount(SlideAttacks<0, -1>(r, open) & targets) +
                 std::popcount(SlideAttacks<-1, 0>(r, open) & targets) +
                 std::popcount(SlideAttacks<1, 0>(r, open) & targets) +
                 std::popcount(SlideAttacks<0, 1>(r, open) & targets);
    return count;
}

// Whether the opponent attacks the king, and into pinned the own pieces
// that stand first on a line from the king with an opponent slider of the
// matching kind behind them. Only lines with such a slider somewhere on
// them are walked; one walk serves both questions.
template <int Side>
bool ScanKing(const int16_t* cells, const BoardSets& b, int king, uint64_t enemyKing,
              uint64_t& pinned) {
    const int kingBit = Coordinates.Bit[king];
    bool attacked =
        cells[king + ColumnStep + Side] == -Pawn * Side ||
        cells[king - ColumnStep + Side] == -Pawn * Side ||
        ((b.Knights & Coordinates.Jumps[kingBit]) | (enemyKing & Coordinates.Around[kingBit])) != 0;
    // The lines with a slider of their kind somewhere on them, first as a
    // set of directions (without a branch each), then walked; often there
    // is none.
    unsigned lines = 0;
    if (((b.Diagonal & Coordinates.DiagonalLines[kingBit]) |
         (b.Straight & Coordinates.StraightLines[kingBit])) == 0)
        return attacked;
    for (int k = 0; k < 8; ++k) {
        const bool diagonal = KingDirs[k].DCol != 0 && KingDirs[k].DRow != 0;
        lines |= unsigned{((diagonal ? b.Diagonal : b.Straight) & Coordinates.Ray[kingBit][k]) != 0}
                 << k;
    }
    for (; lines != 0; lines &= lines - 1) {
        const int k = std::countr_zero(lines);
        const bool diagonal = KingDirs[k].DCol != 0 && KingDirs[k].DRow != 0;
        const int16_t slider = static_cast<int16_t>((diagonal ? -Bishop : -Rook) * Side);
        const int d = KingOffsets[k];
        int p = king + d;
        while (Transparent(cells[p]))
            p += d;
        if (cells[p] == slider || cells[p] == -Queen * Side) {
            attacked = true;
            continue;
        }
        if (!IsOwnPiece<Side>(cells[p])) continue;
        int q = p + d;
        while (Transparent(cells[q]))
            q += d;
        if (cells[q] == slider || cells[q] == -Queen * Side)
            pinned |= uint64_t{1} << Coordinates.Bit[p];
    }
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

// A pawn or knight writes at most 8 moves, and a candidate is written one
// entry past the last move kept.
constexpr int RoomForOnePiece = 9;

// FindPlayerKing or FindComputerKing, with the usual case (the king on its
// cached square) answered without a call.
template <int Side> inline void FindKingOf(int16_t& col, int16_t& row) {
    const WorkingState& w = Working();
    const int16_t cc = Side > 0 ? w.PlayerKingCol : w.ComputerKingCol;
    const int16_t cr = Side > 0 ? w.PlayerKingRow : w.ComputerKingRow;
    if (cc >= 1 && cc <= 8 && cr >= 1 && cr <= 8 && Cell(cc, cr) == King * Side) {
        col = cc;
        row = cr;
    } else if constexpr (Side > 0) {
        FindPlayerKing(col, row);
    } else {
        FindComputerKing(col, row);
    }
}

// Count: only advance nextFree by the number of legal moves, writing none
// (perft's last ply); the move stack's bound does not apply then.
template <int Side, bool Count> InlineHere inline void Generate(int16_t& nextFree) {
    int16_t* const cells = Cells();
    Move* const stack = Working().MoveStack;
    constexpr int16_t ownPawn = Side;
    constexpr int16_t opponentMark = -EnPassantMark * Side;
    constexpr int pawnStep = Side; // one row forward
    constexpr int pawnStartRow = Side > 0 ? 2 : 7;
    constexpr int homeRow = Side > 0 ? 1 : 8;

    int16_t kc = 0;
    int16_t kr = 0;
    int16_t oc = 0;
    int16_t orow = 0;
    FindKingOf<Side>(kc, kr);
    FindKingOf<-Side>(oc, orow);
    if (kc < 1 || kc > 8) return; // no king, no legal move
    const int king = Index(kc, kr);
    // A missing opponent king is never next to anything.
    const int enemyKing = (oc >= 1 && oc <= 8) ? Index(oc, orow) : -100;

    const BoardSets board = ReadBoard<Side>(cells);
    const uint64_t enemyKingSet = enemyKing >= 0 ? uint64_t{1} << Coordinates.Bit[enemyKing] : 0;
    uint64_t pinned = 0;
    const bool inCheck = ScanKing<Side>(cells, board, king, enemyKingSet, pinned);
    // The pieces whose moves are tried on the board, in visiting order (a
    // count keeps the board's own order): in check every one.
    const uint64_t tested = inCheck ? ~uint64_t{0} : Count ? pinned : RowByRow(pinned);
    // The squares the opponent attacks, made when the king first has a
    // square to go to.
    uint64_t attacked = 0;
    bool mapped = false;
    auto isAttacked = [&](int square) {
        if (!mapped) {
            attacked =
                OpponentAttacks<Side>(board, enemyKingSet, uint64_t{1} << Coordinates.Bit[king]);
            mapped = true;
        }
        return (attacked >> Coordinates.Bit[square]) & 1;
    };
    // In check, a move other than the king's can only be legal if it lands
    // on the checking piece or between it and the king, or takes a pawn en
    // passant (always tested). One move answers at most one checker: even
    // en passant, whose landing square is a knight's jump from a king the
    // taken pawn attacks, so against two only the king can move.
    SquareSet evasions;
    const bool onlyKing = inCheck && CheckLines<Side>(cells, king, enemyKing, evasions) > 1;

    int next = nextFree;
    int front = nextFree;

    auto add = [&](int from, int to, bool capture) InlineHere {
        if constexpr (Count) {
            ++next;
            return;
        }
        if (next >= MoveStackSize) return;
        const uint64_t move = Coordinates.Packed[from] | uint64_t{Coordinates.Packed[to]} << 32;
        if (capture) {
            stack[next] = stack[front];
            WriteMove(stack[front], move);
            ++front;
        } else {
            WriteMove(stack[next], move);
        }
        ++next;
    };
    // The mover is lifted off its square by the caller. Out of line: the
    // test is rare, and a copy at every candidate would crowd the loops out
    // of the instruction cache.
    auto safeWith = [&](int to, int16_t code) __attribute__((noinline)) {
        const int16_t held = cells[to];
        cells[to] = code;
        const bool safe = !Attacked<-Side>(cells, king, enemyKing);
        cells[to] = held;
        return safe;
    };
    auto tryMove = [&](bool test, int from, int to, int16_t code, bool capture) InlineHere {
        if (!test || ((!inCheck || evasions.Has(to)) && safeWith(to, code))) add(from, to, capture);
    };
    auto slide = [&](bool test, int from, int16_t code, const int* dirs, int count) InlineHere {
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
    auto pawnCapture = [&](bool test, int from, int target) InlineHere {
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
    auto pawnPushes = [&](bool test, int from) InlineHere {
        const int ahead = from + pawnStep;
        if (cells[ahead] != EmptySquare) return;
        if (Coordinates.Row[from] == pawnStartRow && cells[ahead + pawnStep] == EmptySquare)
            tryMove(test, from, ahead + pawnStep, ownPawn, false);
        tryMove(test, from, ahead, ownPawn, false);
    };

    // A pawn or knight whose moves need no test, with room on the stack:
    // each candidate is written where the next move goes and kept by
    // advancing the count, so that a square costs no branch of its own.
    auto moveTo = [](uint64_t fromMove, int to) {
        return fromMove | uint64_t{Coordinates.Packed[to]} << 32;
    };
    auto capture = [&](uint64_t move) InlineHere {
        stack[next] = stack[front];
        WriteMove(stack[front], move);
        ++front;
        ++next;
    };
    auto leap = [&](uint64_t fromMove, int to) InlineHere {
        const int16_t t = cells[to];
        const uint64_t move = moveTo(fromMove, to);
        WriteMove(stack[next], move);
        next += t == EmptySquare;
        if (IsOpponent<Side>(t)) capture(move);
    };
    auto freePawn = [&](int from) InlineHere {
        const uint64_t fromMove = Coordinates.Packed[from];
        auto take = [&](int target) InlineHere {
            const int16_t t = cells[target];
            if (t == opponentMark)
                pawnCapture(false, from, target);
            else if (t * Side <= -1 && t * Side >= -6)
                capture(moveTo(fromMove, target));
        };
        auto push = [&]() InlineHere {
            const int ahead = from + pawnStep;
            const bool one = cells[ahead] == EmptySquare;
            const bool two = one & (Coordinates.Row[from] == pawnStartRow) &
                             (cells[ahead + pawnStep] == EmptySquare);
            WriteMove(stack[next], moveTo(fromMove, ahead + pawnStep));
            next += two;
            WriteMove(stack[next], moveTo(fromMove, ahead));
            next += one;
        };
        if constexpr (Side > 0) {
            take(from - ColumnStep + pawnStep);
            take(from + ColumnStep + pawnStep);
            push();
        } else {
            push();
            take(from - ColumnStep + pawnStep);
            take(from + ColumnStep + pawnStep);
        }
    };

    // Taking the lowest bit of the own-piece set each time visits the pieces
    // in the documented order; a count needs no order. A count out of check
    // visits only the king and the pinned pieces one by one and counts the
    // others at once, with their en-passant captures tested one by one.
    uint64_t visited = board.Own;
    if constexpr (Count) {
        if (!inCheck) {
            const uint64_t kingSet = uint64_t{1} << Coordinates.Bit[king];
            const uint64_t free = board.Own & ~pinned & ~kingSet;
            visited = board.Own & (pinned | kingSet);
            next += CountFreeMoves<Side>(board, free,
                                         board.Pawns | board.Knights | board.Diagonal |
                                             board.Straight | enemyKingSet);
            for (uint64_t marks = board.OpponentMark; marks != 0; marks &= marks - 1) {
                const uint64_t mark = marks & -marks;
                // The own pawns that could take on the mark, a row behind it.
                for (uint64_t takers =
                         (Step<-1, -Side>(mark) | Step<1, -Side>(mark)) & board.OwnPawns & free;
                     takers != 0; takers &= takers - 1)
                    pawnCapture(false, SquareOfBit(std::countr_zero(takers)),
                                SquareOfBit(std::countr_zero(mark)));
            }
        }
    }
    for (uint64_t own = Count ? visited : RowByRow(visited); own != 0; own &= own - 1) {
        const int visit = std::countr_zero(own);
        const int bit = Count ? visit : (visit & 7) * 8 + (visit >> 3);
        const int from = Count ? SquareOfBit(bit) : Coordinates.Scan[visit];
        const int16_t code = cells[from];
        const int type = code * Side;
        if (type == King) {
            if constexpr (Side > 0) {
                Working().PlayerKingCol = kc;
                Working().PlayerKingRow = kr;
            } else {
                Working().ComputerKingCol = kc;
                Working().ComputerKingRow = kr;
            }
            // The map was made with the king lifted, so a square behind it on
            // a slider's line counts as attacked.
            for (int d : KingOffsets) {
                const int to = from + d;
                const int16_t t = cells[to];
                if (t != EmptySquare && !IsOpponent<Side>(t)) continue;
                if (!isAttacked(to)) add(from, to, t != EmptySquare);
            }
            // Castling: the king may neither start on, pass over nor land on
            // an attacked square; the long side's third square need only be
            // empty.
            const int h = G.PlayerIsBlack == 1 ? 4 : 5;
            if (!inCheck && from == Index(h, homeRow)) {
                for (const int step : {1, -1}) {
                    if (CastleRightOf(Side, step) == 0) continue;
                    const int corner = step > 0 ? 8 : 1;
                    const uint64_t between = CastlingPaths[h == 4][step > 0] << (homeRow - 1);
                    if ((between & ~board.Empty) != 0 ||
                        cells[Index(corner, homeRow)] != Rook * Side)
                        continue;
                    const int pass = from + step * ColumnStep;
                    if (isAttacked(pass) || isAttacked(pass + step * ColumnStep)) continue;
                    add(from, pass + step * ColumnStep, false);
                }
            }
            continue;
        }
        if (onlyKing) continue;
        const bool test = (tested >> visit) & 1;
        if (!Count && !test && type <= Knight && next + RoomForOnePiece <= MoveStackSize) {
            if (type == Pawn) {
                freePawn(from);
            } else {
                const uint64_t fromMove = Coordinates.Packed[from];
                for (int jump : KnightOffsets)
                    leap(fromMove, from + jump);
            }
            continue;
        }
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
        default:
            // A slider hemmed in by its own pieces has no move; in the opening
            // that is most of them.
            if (((type == Bishop ? Coordinates.DiagonalAround
                  : type == Rook ? Coordinates.StraightAround
                                 : Coordinates.Around)[bit] &
                 ~board.Own) == 0)
                break;
            // One place for the three sliders keeps the ray walk inline.
            if (type == Bishop)
                slide(test, from, code, BishopOffsets, 4);
            else
                slide(test, from, code, type == Rook ? RookOffsets : KingOffsets,
                      type == Rook ? 4 : 8);
            break;
        }
        if (test) cells[from] = code;
    }
    nextFree = static_cast<int16_t>(next);
}

} // namespace

void GenerateComputerMoves(int16_t& nextFree) {
    Generate<-1, false>(nextFree);
}

void GeneratePlayerMoves(int16_t& nextFree) {
    Generate<1, false>(nextFree);
}

// Counting is mostly counting the bits of sets: where the processor has an
// instruction for that and the build does not already assume it, a copy
// that uses it is chosen when the program is loaded. Clang 14 emits the
// copies but not the symbol its callers link against, so it gets one copy.
#if defined(__x86_64__) && !defined(__POPCNT__) && !defined(__clang__)
#define WithBitCountInstruction __attribute__((target_clones("popcnt", "default")))
#else
#define WithBitCountInstruction
#endif

WithBitCountInstruction int CountSideToMoveMoves() {
    int16_t count = 0;
    if (G.SideToMove > 0)
        Generate<1, true>(count);
    else
        Generate<-1, true>(count);
    return count;
}
