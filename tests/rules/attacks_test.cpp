// SPDX-License-Identifier: GPL-3.0-or-later
// King finding, the two check tests and the castling test.
#include "rules/rules_fixture.h"
#include "support/case_name.h"

namespace {

// Pieces of the player are positive and those of the computer negative, so the two searches look
// for King and -King. Each side has its own cached square in G, which is only a hint about where
// to look first.
TEST(FindKing, CachedSquareThenNeighbourhoodThenFullScan) {
    ClearBoard();
    Cell(6, 7) = -King;
    Cell(2, 2) = King;
    int16_t col = 0;
    int16_t row = 0;

    // The cache starts on (0, 0): only the full scan finds the king.
    FindComputerKing(col, row);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 7);
    // A successful search stores the square, so that the next one can start from there.
    EXPECT_EQ(G.ComputerKingCol, 6);
    EXPECT_EQ(G.ComputerKingRow, 7);

    // A king that stepped next to the cached square is found around it.
    Cell(6, 7) = 0;
    // From (6, 7) to (7, 8) is one column and one row, as far as a king moves in a turn.
    Cell(7, 8) = -King;
    FindComputerKing(col, row);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(row, 8);
    EXPECT_EQ(G.ComputerKingCol, 7);

    // (2, 2) lies in the block around the initial cache.
    FindPlayerKing(col, row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(G.PlayerKingCol, 2);
    EXPECT_EQ(G.PlayerKingRow, 2);
}

TEST(FindKing, MissingKingReportsFrameCellAndKeepsCache) {
    ClearBoard();
    // The player's king stands on the board to show that the sign counts: it must not be reported
    // as the computer's.
    Cell(5, 1) = King;
    G.ComputerKingCol = 3;
    G.ComputerKingRow = 4;
    int16_t col = 0;
    int16_t row = 0;
    FindComputerKing(col, row);
    // (9, 9) lies outside columns and rows 1 to 8, so it cannot be mistaken for a real square. The
    // outputs are written even though the search failed; only the cache keeps its (3, 4).
    EXPECT_EQ(col, 9);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(G.ComputerKingCol, 3);
    EXPECT_EQ(G.ComputerKingRow, 4);
}

TEST(FindKing, CacheOutsideTheBoardFallsBackToTheScan) {
    ClearBoard();
    Cell(3, 6) = King;
    Cell(7, 2) = -King;
    // Values like these would index far outside the cells if the search used them unchecked. Both
    // far-off values and near misses such as -2 and 11 must lead to the full scan.
    G.PlayerKingCol = 3000;
    G.PlayerKingRow = -3000;
    G.ComputerKingCol = -2;
    G.ComputerKingRow = 11;
    int16_t col = 0;
    int16_t row = 0;
    FindPlayerKing(col, row);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 6);
    FindComputerKing(col, row);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(row, 2);
}

// The player's king on (1, 1), the computer's rook on (1, 8), and something
// on (1, 4) or (1, 3) in between.
struct ColumnCase {
    // A Between of 0 leaves the column free, and BetweenRow is then not used.
    const char* Name;
    int16_t Between;
    int16_t BetweenRow;
    int16_t Expected;
};

class RookThroughColumn : public testing::TestWithParam<ColumnCase> {};

TEST_P(RookThroughColumn, AttacksUnlessAPieceBlocks) {
    const ColumnCase c = GetParam();
    ClearBoard();
    Cell(1, 1) = King;
    // The rook on (1, 8) shares row 8 with this king, but it is the computer's own piece and gives
    // no check.
    Cell(8, 8) = -King;
    Cell(1, 8) = -Rook;
    if (c.Between != 0) Cell(1, c.BetweenRow) = c.Between;
    EXPECT_EQ(PlayerInCheck(), c.Expected);
    EXPECT_EQ(ComputerInCheck(), 0);
}

// An en passant mark is a non-zero cell value without being a piece. A line that stopped at the
// first non-zero cell would miss the check in the last two cases.
INSTANTIATE_TEST_SUITE_P(Column, RookThroughColumn,
                         testing::Values(ColumnCase{"NothingBetween", 0, 0, 1},
                                         ColumnCase{"ComputerPawnBlocks", -Pawn, 4, 0},
                                         ColumnCase{"PlayerKnightBlocks", Knight, 4, 0},
                                         ColumnCase{"PlayerMarkLetsThrough", EnPassantMark, 3, 1},
                                         ColumnCase{"ComputerMarkLetsThrough", -EnPassantMark, 3,
                                                    1}),
                         CaseName());

TEST(CheckTest, PawnsAttackDiagonallyForward) {
    // Each row is a king's square. For the pawn on (4, 5) these are the two squares it attacks,
    // the one straight ahead, where a pawn moves but does not take, and one diagonally behind it.
    struct Case {
        int16_t Col, Row, Expected;
    };
    // A computer pawn on (4, 5) takes toward lower rows.
    for (const Case c : {Case{5, 4, 1}, Case{3, 4, 1}, Case{4, 4, 0}, Case{5, 6, 0}}) {
        ClearBoard();
        Cell(8, 8) = -King;
        Cell(4, 5) = -Pawn;
        Cell(c.Col, c.Row) = King;
        EXPECT_EQ(PlayerInCheck(), c.Expected) << c.Col << "," << c.Row;
    }
    // A player's pawn on (4, 4) takes toward higher rows.
    for (const Case c : {Case{5, 5, 1}, Case{3, 5, 1}, Case{4, 5, 0}, Case{5, 3, 0}}) {
        // The board is cleared for each square, or the king of the round before would still stand
        // there and could be found instead.
        ClearBoard();
        Cell(1, 1) = King;
        Cell(4, 4) = Pawn;
        Cell(c.Col, c.Row) = -King;
        EXPECT_EQ(ComputerInCheck(), c.Expected) << c.Col << "," << c.Row;
    }
}

// (5, 4) and (6, 5) touch at a corner. On (7, 5) the computer's king is two columns away, out of
// reach. Such a position cannot arise in play, but the check tests must still answer it, and for
// both sides alike.
TEST(CheckTest, KingsSideBySideAttackEachOther) {
    ClearBoard();
    Cell(5, 4) = King;
    Cell(6, 5) = -King;
    EXPECT_EQ(ComputerInCheck(), 1);
    EXPECT_EQ(PlayerInCheck(), 1);
    Cell(6, 5) = 0;
    Cell(7, 5) = -King;
    EXPECT_EQ(ComputerInCheck(), 0);
    EXPECT_EQ(PlayerInCheck(), 0);
}

// One attacker of the player against a computer king on (4, 4), or one of
// the computer against a player's king there.
struct AttackerCase {
    // Code is the piece without its side; the test multiplies it by 1 or -1.
    int16_t Col, Row, Code, Expected;
};

TEST(CheckTest, EachPieceAttacksAlongItsOwnLines) {
    // Seen from (4, 4), (6, 6) and (1, 7) lie on diagonals (2 and 2, 3 and 3 squares away), (4, 8)
    // and (1, 4) on straight lines, and (5, 6) and (2, 3) a knight's jump away. (8, 1) is 4
    // columns and 3 rows off, on no line at all.
    const AttackerCase cases[] = {
        {6, 6, Bishop, 1}, {6, 6, Queen, 1},  {6, 6, Rook, 0},   {4, 8, Rook, 1},
        {4, 8, Queen, 1},  {4, 8, Bishop, 0}, {5, 6, Knight, 1}, {2, 3, Knight, 1},
        {5, 5, Knight, 0}, {1, 1, Bishop, 1}, {1, 4, Rook, 1},   {1, 7, Queen, 1},
        {8, 1, Rook, 0},
    };
    for (const AttackerCase& c : cases) {
        // With side 1 the player attacks the computer's king, with -1 all signs and the question
        // turn round, so both check tests face the same table.
        for (int side : {1, -1}) {
            ClearBoard();
            // The kings far apart, out of every line used here.
            Cell(4, 4) = static_cast<int16_t>(-King * side);
            Cell(8, 2) = static_cast<int16_t>(King * side);
            Cell(c.Col, c.Row) = static_cast<int16_t>(c.Code * side);
            const int16_t answer = side > 0 ? ComputerInCheck() : PlayerInCheck();
            EXPECT_EQ(answer, c.Expected)
                << "piece " << c.Code * side << " on " << c.Col << "," << c.Row;
            // Its own pieces never attack a king.
            const int16_t own = side > 0 ? PlayerInCheck() : ComputerInCheck();
            EXPECT_EQ(own, 0);
        }
    }
}

TEST(CheckTest, OwnPieceOnTheLineShieldsTheKing) {
    ClearBoard();
    Cell(4, 4) = -King;
    Cell(1, 1) = King;
    Cell(7, 7) = Bishop;
    // The line from (7, 7) to (4, 4) runs over (6, 6) and (5, 5). Removing the knight alone has to
    // bring the check back, which shows that it was the shield.
    Cell(6, 6) = -Knight;
    EXPECT_EQ(ComputerInCheck(), 0);
    Cell(6, 6) = 0;
    EXPECT_EQ(ComputerInCheck(), 1);
}

// Castling for both sides and both orientations, set up with the king and
// both rooks at home and the opponent's king far away.
struct CastlingBoard {
    // Side is 1 for the player, whose home row is 1, and -1 for the computer on row 8. With
    // PlayerIsBlack set the board is turned, so the kings start on column 4 instead of 5.
    int16_t PlayerIsBlack;
    int Side;
};

class Castling : public testing::TestWithParam<CastlingBoard> {
  protected:
    // Some tests call this again between rounds to get the untouched position back, so it has to
    // set up everything it relies on, from the empty board on.
    void SetUp() override {
        const CastlingBoard b = GetParam();
        ClearBoard();
        G.PlayerIsBlack = b.PlayerIsBlack;
        G.SideToMove = static_cast<int16_t>(b.Side);
        home_ = b.Side > 0 ? 1 : 8;
        h_ = b.PlayerIsBlack == 1 ? 4 : 5;
        Cell(h_, home_) = static_cast<int16_t>(King * b.Side);
        Cell(1, home_) = static_cast<int16_t>(Rook * b.Side);
        Cell(8, home_) = static_cast<int16_t>(Rook * b.Side);
        Cell(1, 9 - home_) = static_cast<int16_t>(-King * b.Side);
        // All four rights are granted, so a refusal in a test comes from the position unless the
        // test takes a right away itself. Direction 1 is toward column 8, -1 toward column 1.
        for (int side : {1, -1})
            for (int d : {1, -1})
                CastleRightOf(side, d) = 1;
    }

    // An opponent's rook attacking the square (col, home row) down its column.
    void AttackColumn(int col) {
        // The rook stands four rows from the home row on an otherwise empty column, so it reaches
        // the home square and, on that row, no other.
        Cell(col, home_ == 1 ? 5 : 4) = static_cast<int16_t>(-Rook * GetParam().Side);
    }

    // CanCastle may try things out on the board but has to leave it as it was. Asking through this
    // helper checks that for every answer, refusals included.
    int16_t AskKeepingBoard(int16_t direction) {
        const AllCells before = CopyCells();
        const int16_t answer = CanCastle(direction);
        EXPECT_EQ(CopyCells(), before) << "the board changed";
        return answer;
    }

    int home_ = 1;
    int h_ = 5;
};

TEST_P(Castling, FreePathAllowsBothWays) {
    EXPECT_EQ(AskKeepingBoard(1), 1);
    EXPECT_EQ(AskKeepingBoard(-1), 1);
    EXPECT_EQ(AskKeepingBoard(0), 1) << "0 means toward column 1";
}

TEST_P(Castling, RefusedOutOfCheck) {
    // The king's own square is attacked, and that rules out both directions at once.
    AttackColumn(h_);
    EXPECT_EQ(AskKeepingBoard(1), 0);
    EXPECT_EQ(AskKeepingBoard(-1), 0);
}

TEST_P(Castling, RefusedOverOrOntoAnAttackedSquare) {
    for (int direction : {1, -1}) {
        for (int distance : {1, 2}) {
            SetUp();
            // Distance 1 is the square the king crosses and distance 2 the one it lands on. With
            // the king on 5 and direction 1 these are columns 6 and 7.
            AttackColumn(h_ + distance * direction);
            EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(direction)), 0)
                << "direction " << direction << " distance " << distance;
            // The attack is on one side only, so castling the other way must stay possible.
            EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(-direction)), 1);
        }
    }
}

TEST_P(Castling, LongSideThirdSquareNeedOnlyBeEmpty) {
    // Column 2 with the king on column 5, column 7 with the king on column 4.
    const int longDirection = h_ == 5 ? -1 : 1;
    // 5 - 3 = 2 and 4 + 3 = 7. Only the rook passes this square, never the king, so an attack on
    // it does no harm, while a piece on it is in the rook's way.
    const int third = h_ + 3 * longDirection;
    AttackColumn(third);
    EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(longDirection)), 1);
    SetUp();
    Cell(third, home_) = static_cast<int16_t>(Knight * GetParam().Side);
    EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(longDirection)), 0);
}

TEST_P(Castling, RefusedWhenASquareBetweenIsOccupied) {
    for (int col = 2; col <= 7; ++col) {
        if (col == h_) continue;
        // One piece of the castling side and one of the opponent: both block. The bishop attacks
        // diagonally and so hits no square of its own row, which leaves the other direction open.
        for (int16_t piece : {Knight, static_cast<int16_t>(-Bishop)}) {
            SetUp();
            Cell(col, home_) = static_cast<int16_t>(piece * GetParam().Side);
            const int16_t blocked = col > h_ ? 1 : -1;
            EXPECT_EQ(AskKeepingBoard(blocked), 0) << "column " << col;
            EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(-blocked)), 1) << "column " << col;
        }
    }
}

TEST_P(Castling, RefusedWithoutRookKingOrRight) {
    const int side = GetParam().Side;
    // One row toward the middle of the board, so that a piece can leave its home square and stay
    // in its column.
    const int inward = home_ == 1 ? 1 : -1;
    for (int direction : {1, -1}) {
        const int corner = direction > 0 ? 8 : 1;
        SetUp();
        Cell(corner, home_) = 0;
        Cell(corner, home_ + inward) = static_cast<int16_t>(Rook * side);
        EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(direction)), 0) << "rook off its corner";
        SetUp();
        // A queen moves along the row like a rook, but the corner has to hold a rook.
        Cell(corner, home_) = static_cast<int16_t>(Queen * side);
        EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(direction)), 0) << "not a rook";
        SetUp();
        // A lost right counts for one side and one direction only; the position itself still has
        // king and rook at home.
        CastleRightOf(side, direction) = 0;
        EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(direction)), 0) << "right lost";
        EXPECT_EQ(AskKeepingBoard(static_cast<int16_t>(-direction)), 1);
    }
    SetUp();
    Cell(h_, home_) = 0;
    // The rights are still set here, so the king's square has to be checked on the board and not
    // inferred from them.
    Cell(h_, home_ + inward) = static_cast<int16_t>(King * side);
    EXPECT_EQ(AskKeepingBoard(1), 0) << "king off its home column";
    EXPECT_EQ(AskKeepingBoard(-1), 0) << "king off its home column";
}

TEST_P(Castling, OnlyTheSideToMoveIsAsked) {
    // The opponent has no castling position at all; the answer is about the
    // side given by SideToMove.
    EXPECT_EQ(AskKeepingBoard(1), 1);
    // The other side has its rights too, but its king stands on column 1 and it has no rooks.
    G.SideToMove = static_cast<int16_t>(-G.SideToMove);
    EXPECT_EQ(AskKeepingBoard(1), 0);
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, Castling,
                         testing::Values(CastlingBoard{0, 1}, CastlingBoard{0, -1},
                                         CastlingBoard{1, 1}, CastlingBoard{1, -1}),
                         [](const testing::TestParamInfo<CastlingBoard>& param) {
                             // Names such as PlayerBlackComputer tell the four cases apart; the
                             // test framework needs each name to be unique.
                             return std::string(param.param.PlayerIsBlack ? "PlayerBlack"
                                                                          : "PlayerWhite") +
                                    (param.param.Side > 0 ? "Player" : "Computer");
                         });

// The same rules with the squares written out by hand, so the result does not hang on how the
// fixture above works out its columns. SideToMove is not set here; the answers need it to be the
// player's after ClearBoard.
TEST(CastlingOnTurnedBoard, PlayerKingOnColumnFourNeedsTheDocumentedSquares) {
    ClearBoard();
    G.PlayerIsBlack = 1;
    Cell(4, 1) = King;
    Cell(1, 1) = Rook;
    Cell(8, 1) = Rook;
    Cell(4, 8) = -King;
    CastleRightOf(1, 1) = 1;
    CastleRightOf(1, -1) = 1;
    EXPECT_EQ(CanCastle(1), 1);
    EXPECT_EQ(CanCastle(-1), 1);
    // With the king on 4, columns 5 to 7 lie between it and the rook on 8, and columns 3 and 2
    // between it and the rook on 1. A piece in one gap must not affect the other.
    for (int col : {5, 6, 7}) {
        Cell(col, 1) = Bishop;
        EXPECT_EQ(CanCastle(1), 0) << col;
        EXPECT_EQ(CanCastle(-1), 1) << col;
        // The square is emptied again, so each round tests one blocker alone.
        Cell(col, 1) = 0;
    }
    for (int col : {3, 2}) {
        Cell(col, 1) = Bishop;
        EXPECT_EQ(CanCastle(-1), 0) << col;
        EXPECT_EQ(CanCastle(1), 1) << col;
        Cell(col, 1) = 0;
    }
}

} // namespace
