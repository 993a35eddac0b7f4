// SPDX-License-Identifier: GPL-3.0-or-later
// The generators against a plain generator written straight from the
// documented algorithm (every candidate placed on the board and given the
// full check test, castling through CanCastle), list for list and in order,
// over random games from positions full of pins, checks, en-passant marks,
// castlings and promotions, with the player on either colour; and the count
// of the same moves made without listing them.
#include <random>

#include "rules/rules_fixture.h"
#include "support/positions.h"

namespace {

// The reference shares the board, the check tests, CanCastle and the direction tables with the
// rules code, so a comparison against it covers how moves are found, filtered and ordered. Names
// and CaptureFront are not reset by Moves(), so each object serves a single call.
class PlainGenerator {
  public:
    explicit PlainGenerator(int side) : Side(side) {}

    std::vector<std::string> Moves() {
        // Rows on the outside and columns on the inside fix the order in which pieces are listed,
        // and the comparison depends on that order.
        for (int row = 1; row <= 8; ++row)
            for (int col = 1; col <= 8; ++col) {
                const int16_t code = Cell(col, row);
                if (code * Side < 1 || code * Side > 6) continue;
                // The piece is lifted while its moves are tried, so the check test sees any line
                // that its leaving opens. Try then only has to fill the target cell.
                Cell(col, row) = EmptySquare;
                Piece(col, row, code);
                Cell(col, row) = code;
                // Castling is asked about once the king is back on its square, and its moves
                // follow the king's ordinary ones.
                if (code * Side == King) Castlings(col, row);
            }
        return Names;
    }

  private:
    // Multiplying by Side makes own codes positive for either side. The range ends at 7, one past
    // the pieces, so that the en-passant mark counts as well.
    bool Own(int16_t t) const { return t * Side >= 1 && t * Side <= 7; }
    bool Opponent(int16_t t) const { return t * Side <= -1 && t * Side >= -7; }
    bool OwnKingSafe() const { return (Side > 0 ? PlayerInCheck() : ComputerInCheck()) == 0; }

    // The documented try step and capture exchange, on names.
    void Try(int fc, int fr, int tc, int tr, int16_t code, bool capture) {
        // The target's former content is put back whether or not the move is legal, which leaves
        // the board ready for the next candidate.
        const int16_t held = Cell(tc, tr);
        Cell(tc, tr) = code;
        const bool safe = OwnKingSafe();
        Cell(tc, tr) = held;
        if (safe) Keep(fc, fr, tc, tr, capture);
    }

    void Keep(int fc, int fr, int tc, int tr, bool capture) {
        Names.push_back(MoveName(Move{static_cast<int16_t>(fc), static_cast<int16_t>(fr),
                                      static_cast<int16_t>(tc), static_cast<int16_t>(tr)}));
        if (capture) {
            // Names before CaptureFront are captures and those from it on are quiet. With two
            // quiet moves q1 q2, a capture c is appended and exchanged to give c q2 q1, and
            // CaptureFront becomes 1. If there is no quiet move yet, the capture is exchanged with
            // itself.
            std::swap(Names.back(), Names[CaptureFront]);
            ++CaptureFront;
        }
    }

    void Piece(int col, int row, int16_t code) {
        switch (code * Side) {
        case Pawn:
            Pawns(col, row);
            return;
        case Knight:
            // A jump from the edge reads up to two cells outside the 8 by 8 squares, so the border
            // has to be that wide.
            for (const DirectionPair& d : KnightJumps) {
                const int16_t t = Cell(col + d.DCol, row + d.DRow);
                if (t != BorderCode && !Own(t))
                    Try(col, row, col + d.DCol, row + d.DRow, code, t != EmptySquare);
            }
            return;
        case Bishop:
            for (const DirectionPair& d : BishopDirs)
                Ray(col, row, code, d);
            return;
        case Rook:
            for (const DirectionPair& d : RookDirs)
                Ray(col, row, code, d);
            return;
        case Queen:
            for (const DirectionPair& d : KingDirs)
                Ray(col, row, code, d);
            return;
        default:
            (Side > 0 ? G.PlayerKingCol : G.ComputerKingCol) = static_cast<int16_t>(col);
            (Side > 0 ? G.PlayerKingRow : G.ComputerKingRow) = static_cast<int16_t>(row);
            for (const DirectionPair& d : KingDirs) {
                const int16_t t = Cell(col + d.DCol, row + d.DRow);
                if (t != BorderCode && !Own(t))
                    Try(col, row, col + d.DCol, row + d.DRow, code, t != EmptySquare);
            }
        }
    }

    void Ray(int col, int row, int16_t code, DirectionPair d) {
        for (int i = 1; i <= 8; ++i) {
            const int tc = col + i * d.DCol, tr = row + i * d.DRow;
            const int16_t t = Cell(tc, tr);
            if (t == BorderCode || Own(t)) return;
            Try(col, row, tc, tr, code, t != EmptySquare);
            // An opponent's mark is entered as a capture but does not stop the ray, since no piece
            // stands there. An own mark has already ended it in the test above.
            if (t != EmptySquare && t != -Side * EnPassantMark) return;
        }
    }

    void Pawns(int col, int row) {
        const int ahead = row + Side;
        const int start = Side > 0 ? 2 : 7;
        auto pushes = [&] {
            // A blocked first square rules out the double step too. A step onto the last row is
            // tried as a plain pawn and listed once, because the kind of piece placed there does
            // not change whether the own king is shielded.
            if (Cell(col, ahead) != EmptySquare) return;
            if (row == start && Cell(col, ahead + Side) == EmptySquare)
                Try(col, row, col, ahead + Side, static_cast<int16_t>(Side), false);
            Try(col, row, col, ahead, static_cast<int16_t>(Side), false);
        };
        auto take = [&](int tc) {
            const int16_t t = Cell(tc, ahead);
            if (t * Side <= -1 && t * Side >= -6) {
                Try(col, row, tc, ahead, static_cast<int16_t>(Side), true);
            } else if (t == -Side * EnPassantMark) {
                // Try cannot serve here, because the captured pawn stands beside the capturing one
                // and not on the target. Both must leave the row before the check test, or a rook
                // attacking along that row would go unnoticed.
                const int16_t victim = Cell(tc, row);
                Cell(tc, row) = EmptySquare;
                Cell(tc, ahead) = static_cast<int16_t>(Side);
                const bool safe = OwnKingSafe();
                Cell(tc, row) = victim;
                Cell(tc, ahead) = t;
                if (safe) Keep(col, row, tc, ahead, true);
            }
        };
        // The order differs by side and must match the generators, since the lists are compared
        // entry by entry.
        if (Side > 0) {
            take(col - 1);
            take(col + 1);
            pushes();
        } else {
            pushes();
            take(col - 1);
            take(col + 1);
        }
    }

    void Castlings(int col, int row) {
        // These moves skip Try, so their legality rests on CanCastle alone. Its argument is the
        // direction in columns, and the king moves two columns that way.
        if (CanCastle(1) == 1) Keep(col, row, col + 2, row, false);
        if (CanCastle(-1) == 1) Keep(col, row, col - 2, row, false);
    }

    const int Side;
    std::vector<std::string> Names;
    size_t CaptureFront = 0;
};

TEST(MoveOrderReference, GeneratorsListWhatThePlainAlgorithmLists) {
    const char* const starts[] = {
        InitialFen,
        Kiwipete,
        Position3,
        Position4,
        Position5,
        Position6,
        "8/1p4k1/8/P7/8/8/5pK1/8 w - - 0 1",
    };
    // A fixed seed makes every run play the same games, so a failure can be repeated from the game
    // and ply it reports.
    std::mt19937 random(15);
    int positions = 0;
    for (const char* fen : starts)
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack)
            for (int game = 0; game < 12; ++game) {
                LoadFen(fen, playerIsBlack);
                for (int ply = 0; ply < 80; ++ply) {
                    const AllCells before = CopyCells();
                    const std::vector<std::string> plain = PlainGenerator(G.SideToMove).Moves();
                    ASSERT_EQ(CopyCells(), before);
                    const std::vector<std::string> generated = MovesOfSideToMove();
                    ASSERT_EQ(generated, plain) << fen << ", player black " << playerIsBlack
                                                << ", game " << game << ", ply " << ply;
                    // Perft's last ply counts the moves without listing them.
                    ASSERT_EQ(CountSideToMoveMoves(), static_cast<int>(plain.size()))
                        << fen << ", player black " << playerIsBlack << ", game " << game
                        << ", ply " << ply;
                    ASSERT_EQ(CopyCells(), before);
                    ++positions;
                    if (generated.empty()) break;
                    // The listed moves are still on the stack from index 1, so the random
                    // remainder, 0 to size - 1, is shifted by one. The break above keeps the
                    // divisor from being zero.
                    const Move move = G.MoveStack[1 + random() % generated.size()];
                    MoveUndo undo;
                    MakeMove(move, undo);
                }
            }
    // At most 7 * 2 * 12 * 80 = 13440 positions can be visited. The lower bound catches games that
    // end so early that little was compared.
    EXPECT_GT(positions, 5000);
}

} // namespace
