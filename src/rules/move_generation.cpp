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
};

template <int Side> BoardSets ReadBoard(const int16_t* cells) {
    BoardSets b{};
#if defined(__SSE2__)
    // A column's rows 1..8 are eight neighbouring cells; two columns packed
    // into bytes (every code fits) are sixteen lanes.
    auto columns = [&](int col) {
        auto load = [&](int c) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + Index(c, 1)));
        };
        const __m128i codes = _mm_packs_epi16(load(col), load(col + 1));
        if constexpr (Side < 0) return _mm_sub_epi8(_mm_setzero_si128(), codes);
        return codes;
    };
    auto is = [](__m128i codes, int code) {
        return _mm_cmpeq_epi8(codes, _mm_set1_epi8(static_cast<char>(code)));
    };
    auto bits = [](__m128i mask) {
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask)));
    };
    for (int col = 1; col <= 8; col += 2) {
        const __m128i codes = columns(col);
        const int at = 8 * (col - 1);
        b.Own |= bits(_mm_and_si128(_mm_cmpgt_epi8(codes, _mm_setzero_si128()),
                                    _mm_cmplt_epi8(codes, _mm_set1_epi8(7))))
                 << at;
        const __m128i queens = is(codes, -Queen);
        b.Pawns |= bits(is(codes, -Pawn)) << at;
        b.Knights |= bits(is(codes, -Knight)) << at;
        b.Diagonal |= bits(_mm_or_si128(is(codes, -Bishop), queens)) << at;
        b.Straight |= bits(_mm_or_si128(is(codes, -Rook), queens)) << at;
    }
#else
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row) {
            const int code = cells[Index(col, row)] * Side;
            const uint64_t bit = uint64_t{1} << (8 * (col - 1) + row - 1);
            if (code >= 1 && code <= 6) b.Own |= bit;
            if (code == -Pawn) b.Pawns |= bit;
            if (code == -Knight) b.Knights |= bit;
            if (code == -Bishop || code == -Queen) b.Diagonal |= bit;
            if (code == -Rook || code == -Queen) b.Straight |= bit;
        }
#endif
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
    // set of directions (without a branch each), then walked.
    unsigned lines = 0;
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
template <int Side, bool Count> void Generate(int16_t& nextFree) {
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
    // The pieces whose moves are tried on the board, in visiting order: in
    // check every one.
    const uint64_t tested = inCheck ? ~uint64_t{0} : RowByRow(pinned);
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
    // in the documented order.
    for (uint64_t own = RowByRow(board.Own); own != 0; own &= own - 1) {
        const int visit = std::countr_zero(own);
        const int from = Coordinates.Scan[visit];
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
                    bool clear = true;
                    for (int c = h + step; c != corner; c += step)
                        if (cells[Index(c, homeRow)] != EmptySquare) clear = false;
                    if (!clear || cells[Index(corner, homeRow)] != Rook * Side) continue;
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
                                 : Coordinates.Around)[(visit & 7) * 8 + (visit >> 3)] &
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

int CountSideToMoveMoves() {
    int16_t count = 0;
    if (G.SideToMove > 0)
        Generate<1, true>(count);
    else
        Generate<-1, true>(count);
    return count;
}
