// SPDX-License-Identifier: GPL-3.0-or-later
// The legal move lists: their order, the capture exchange, the special
// moves, and the move stack's end.
#include "rules/rules_fixture.h"
#include "support/case_name.h"
#include "support/positions.h"

namespace {

using Names = std::vector<std::string>;

// The move stack is filled from index 1, so next comes back as 1 plus the 20 opening moves. The
// scan reads row 1 before row 2, which puts the knight moves ahead of the pawn moves, and each
// pawn lists its double step before its single step.
TEST(MoveOrder, InitialPositionPlayerToMove) {
    LoadFen(InitialFen, 0);
    int16_t next = 1;
    GeneratePlayerMoves(next);
    EXPECT_EQ(next, 21);
    Names names;
    for (int i = 1; i < next; ++i)
        names.push_back(MoveName(G.MoveStack[i]));
    EXPECT_EQ(names, (Names{"b1a3", "b1c3", "g1f3", "g1h3", "a2a4", "a2a3", "b2b4",
                            "b2b3", "c2c4", "c2c3", "d2d4", "d2d3", "e2e4", "e2e3",
                            "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3"}));
}

// The scan runs in the same direction for the computer, so the pawns on row 7 are read before row
// 8 and the knight moves come last, the reverse of the player's list.
TEST(MoveOrder, InitialPositionComputerToMove) {
    LoadFen(InitialFen, 0);
    G.SideToMove = -1;
    EXPECT_EQ(MovesOfSideToMove(), (Names{"a7a5", "a7a6", "b7b5", "b7b6", "c7c5", "c7c6", "d7d5",
                                          "d7d6", "e7e5", "e7e6", "f7f5", "f7f6", "g7g5", "g7g6",
                                          "h7h5", "h7h6", "b8a6", "b8c6", "g8f6", "g8h6"}));
}

// After the first ray the list reads a4a1 a4a2 a4a3, because a4a1 changed places with a4a3. Taking
// b4 displaces a4a2 and gives a4a1 a4b4 a4a3 a4a2, and taking a6 later sends a4a3 to the end of
// the rook's moves. Quiet moves therefore do not keep the order in which they were found.
TEST(MoveOrder, CapturesGatherAtTheFrontByExchange) {
    ClearBoard();
    Cell(1, 4) = Rook;
    Cell(8, 7) = King;
    Cell(6, 8) = -King;
    Cell(1, 1) = -Knight;
    Cell(2, 4) = -Pawn;
    Cell(1, 6) = -Bishop;
    // The rook finds a3 a2, takes a1, takes b4, finds a5 and takes a6; each
    // capture is exchanged with the first quiet move of the block. The king
    // may not step next to the other king.
    EXPECT_EQ(MovesOfSideToMove(),
              (Names{"a4a1", "a4b4", "a4a6", "a4a2", "a4a5", "a4a3", "h7g6", "h7h6", "h7h8"}));
}

TEST(MoveOrder, CastlingFollowsTheKingsMovesTowardColumnEightFirst) {
    LoadFen("4k3/8/8/7r/8/8/8/R3K2R w KQ - 0 1", 0);
    // a1b1 was the first move found. When h1h5, the last one found, was exchanged to the front,
    // a1b1 took its place at the end.
    EXPECT_EQ(MovesOfSideToMove(),
              (Names{"h1h5", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6",
                     "a1a7", "a1a8", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "e1g1",
                     "e1c1", "h1g1", "h1f1", "h1h2", "h1h3", "h1h4", "a1b1"}));
}

TEST(MoveOrder, CastlingOnTheTurnedBoard) {
    // The same position with the colours exchanged, the player on black:
    // the king stands on column 4, and toward column 8 is the long castling.
    LoadFen("r3k2r/8/8/8/7R/8/8/4K3 b kq - 0 1", 1);
    // Columns and rows both count backwards here, so h8 is column 1 of row 1 and its rook is
    // scanned first. h8h4 is the sixth move found and trades places with h8g8, the first.
    EXPECT_EQ(MovesOfSideToMove(),
              (Names{"h8h4", "h8f8", "h8h7", "h8h6", "h8h5", "h8g8", "e8f8", "e8d8",
                     "e8f7", "e8e7", "e8d7", "e8c8", "e8g8", "a8b8", "a8c8", "a8d8",
                     "a8a7", "a8a6", "a8a5", "a8a4", "a8a3", "a8a2", "a8a1"}));
}

TEST(MoveOrder, PawnOrdersDifferBySide) {
    // A player's pawn: captures toward column - 1 and + 1, double step,
    // single step; a computer's pawn: double step, single step, captures.
    // Each pawn is the first piece of its side's scan here.
    ClearBoard();
    Cell(1, 8) = King;
    Cell(8, 1) = -King;
    Cell(4, 2) = Pawn;
    Cell(3, 3) = -Knight;
    Cell(5, 3) = -Knight;
    // The player's captures are found before any quiet move, so each is exchanged with itself and
    // the order stays as found.
    const Names player = MovesOfSideToMove();
    // The size is asserted first because begin() + 4 would run past the end of a shorter list.
    ASSERT_GE(player.size(), 4u);
    EXPECT_EQ(Names(player.begin(), player.begin() + 4), (Names{"d2c3", "d2e3", "d2d4", "d2d3"}));

    ClearBoard();
    G.SideToMove = -1;
    Cell(1, 1) = King;
    Cell(8, 8) = -King;
    Cell(4, 7) = -Pawn;
    Cell(3, 6) = Knight;
    Cell(5, 6) = Knight;
    // The moves are found as d7d5 d7d6 d7c6 d7e6. Exchanging d7c6 gives d7c6 d7d6 d7d5, and
    // exchanging d7e6 then gives d7c6 d7e6 d7d5 d7d6, so after two exchanges the quiet moves are
    // back in their old order.
    const Names names = MovesOfSideToMove();
    ASSERT_GE(names.size(), 4u);
    // The two captures were found last and were exchanged to the front.
    EXPECT_EQ(Names(names.begin(), names.begin() + 4), (Names{"d7c6", "d7e6", "d7d5", "d7d6"}));
}

// Positions given in chess terms work with the player on either colour; the
// set of legal moves must not depend on it (only their order does).
struct RuleCase {
    const char* Name;
    const char* Fen;
    // Present and Absent name just the moves a case is about. Other moves in the list are checked
    // only for duplicates and for agreement between the two orientations.
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RuleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.Name;
}

class SpecialRules : public testing::TestWithParam<RuleCase> {};

TEST_P(SpecialRules, SameLegalMovesInBothOrientations) {
    const RuleCase& c = GetParam();
    Names sets[2];
    for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
        LoadFen(c.Fen, playerIsBlack);
        // A move tried on the board and not taken back would spoil whatever is generated
        // afterwards, so the cells are compared around the call.
        const AllCells before = CopyCells();
        const Names names = MovesOfSideToMove();
        EXPECT_EQ(CopyCells(), before) << "the board changed";
        for (const std::string& move : c.Present)
            EXPECT_TRUE(Contains(names, move))
                << move << " missing, player black " << playerIsBlack;
        for (const std::string& move : c.Absent)
            EXPECT_FALSE(Contains(names, move))
                << move << " generated, player black " << playerIsBlack;
        // Sorting serves two checks: equal names become neighbours for adjacent_find, and the
        // lists of the two orientations, which are scanned in different orders, become comparable.
        const Names sorted = Sorted(names);
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "a move is listed twice";
        sets[playerIsBlack] = sorted;
    }
    EXPECT_EQ(sets[0], sets[1]);
}

// In EnPassantWouldExposeTheKing the king on a5, both pawns and the rook on h5 share a rank. b5c6
// takes both pawns off it at once, so the capture is illegal although neither pawn is pinned
// alone. In EnPassantOutOfCheck the pawn on d4 gives the check, and e4d3 removes it while landing
// on another square. In the long castling case the rook on b8 attacks b1, which the rook crosses
// but the king does not.
INSTANTIATE_TEST_SUITE_P(
    Positions, SpecialRules,
    testing::Values(
        RuleCase{"PinnedRookMovesOnlyAlongThePin",
                 "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1",
                 {"e2e3", "e2e6", "e2e7"},
                 {"e2d2", "e2f2", "e2a2"}},
        RuleCase{"PinnedRookOfBlack",
                 "4k3/4r3/8/8/8/8/4R3/4K3 b - - 0 1",
                 {"e7e2", "e7e6"},
                 {"e7d7", "e7a7"}},
        RuleCase{"PinnedKnightCannotMove",
                 "4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1",
                 {"e1f1"},
                 {"d2b3", "d2f3", "d2e4", "d2b1"}},
        RuleCase{"PinnedBishopOnAFile",
                 "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
                 {"e1d1"},
                 {"e2d3", "e2f3", "e2d1"}},
        RuleCase{"EnPassantAllowed", "8/8/8/KPp5/8/8/8/6k1 w - c6 0 1", {"b5c6", "b5b6"}, {}},
        RuleCase{
            "EnPassantWouldExposeTheKing", "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 1", {"b5b6"}, {"b5c6"}},
        RuleCase{"EnPassantOfBlackWouldExposeTheKing",
                 "6K1/8/8/8/kpP4R/8/8/8 b - c3 0 1",
                 {"b4b3"},
                 {"b4c3"}},
        RuleCase{
            "EnPassantOfBlackAllowed", "6K1/8/8/8/kpP5/8/8/8 b - c3 0 1", {"b4c3", "b4b3"}, {}},
        RuleCase{"NoEnPassantWithoutTheMark", "8/8/8/KPp5/8/8/8/6k1 w - - 0 1", {"b5b6"}, {"b5c6"}},
        RuleCase{
            "EnPassantOutOfCheck", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", {"e4d3", "c5d4"}, {"e4e3"}},
        RuleCase{
            "PromotionOnceEachWay", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {"b7b8", "b7a8"}, {"b7c8"}},
        RuleCase{
            "PromotionOfBlack", "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", {"b2b1", "b2a1"}, {"b2c1"}},
        RuleCase{"CastlingBothWays", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e1c1"}, {}},
        RuleCase{"CastlingThroughAttackedSquare",
                 "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1",
                 {"e1c1", "e1d1", "e1f2"},
                 {"e1g1", "e1f1", "e1e2", "e1d2"}},
        RuleCase{"LongCastlingWithOnlyTheThirdSquareAttacked",
                 "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1",
                 {"e1c1", "e1g1"},
                 {}},
        RuleCase{
            "BlackCastlesBothWays", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}, {}},
        RuleCase{"BlackCastlingOutOfCheckRefused",
                 "r3k2r/8/8/8/8/8/4R3/R3K3 b kq - 0 1",
                 {"e8d8", "e8f7"},
                 {"e8g8", "e8c8", "e8e7"}},
        RuleCase{"BlackLongCastlingOverAttackedSquare",
                 "r3k2r/8/8/8/8/8/3R4/4K3 b kq - 0 1",
                 {"e8g8"},
                 {"e8c8", "e8d8"}},
        RuleCase{"KingsKeepApart",
                 "8/8/8/3k4/8/3K4/8/8 w - - 0 1",
                 {"d3d2", "d3c3"},
                 {"d3d4", "d3c4", "d3e4"}},
        RuleCase{"DoubleCheckOnlyKingMoves",
                 "4k3/8/8/8/4r3/5n2/8/R3K2R w KQ - 0 1",
                 {"e1d1", "e1f1"},
                 {"a1a2", "h1h2", "h1f1", "e1e2", "e1g1", "e1c1"}},
        RuleCase{"CheckMustBeAnswered",
                 "4k3/8/8/8/8/3n4/8/R3K2R w KQ - 0 1",
                 {"e1e2", "e1d2", "e1d1", "e1f1"},
                 {"a1a2", "h1h2", "e1f2", "e1g1", "e1c1"}}),
    CaseName());

TEST(MoveGeneration, CheckmateAndStalemateAddNothing) {
    const char* const noMoves[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", // mated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                // stalemated
        "k7/8/1QK5/8/8/8/8/8 b - - 0 1",                                 // stalemated
    };
    for (const char* fen : noMoves) {
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            LoadFen(fen, playerIsBlack);
            // Starting at 100 tells an index left alone apart from one that was reset to the
            // beginning of the stack.
            int16_t next = 100;
            GenerateSideToMoveMoves(next);
            EXPECT_EQ(next, 100) << fen << " player black " << playerIsBlack;
        }
    }
}

TEST(MoveGeneration, MarkSquareIsEnteredAndSeenThrough) {
    // The computer's mark on d6 counts as a capture for the rook, whose ray
    // goes on behind it.
    LoadFen("4k3/8/R7/3p4/8/8/8/4K3 w - d6 0 1", 0);
    // The mark has to be on the board already, or the rook would merely cross an empty square and
    // the checks below would say nothing about marks.
    ASSERT_EQ(Cell(4, 6), -EnPassantMark);
    const Names names = MovesOfSideToMove();
    ASSERT_FALSE(names.empty());
    // The king on e1 is scanned before the rook, so a6d6 comes first only through the capture
    // exchange.
    EXPECT_EQ(names.front(), "a6d6");
    EXPECT_TRUE(Contains(names, "a6e6"));
    EXPECT_TRUE(Contains(names, "a6h6"));
}

// With the rook on column 1 and its own side's mark on column 4, the rook may reach columns 2 and
// 3 of that row and no further. The kings are too far away to enter the row, so a move ending
// there is the rook's.
TEST(MoveGeneration, OwnMarkBlocksOwnPieces) {
    for (int side : {1, -1}) {
        ClearBoard();
        G.SideToMove = static_cast<int16_t>(side);
        // Rows 3 and 6 are the ones a pawn passes over in its double step from row 2 or row 7.
        const int markRow = side > 0 ? 3 : 6;
        Cell(8, side > 0 ? 1 : 8) = static_cast<int16_t>(King * side);
        Cell(8, side > 0 ? 8 : 1) = static_cast<int16_t>(-King * side);
        Cell(1, markRow) = static_cast<int16_t>(Rook * side);
        Cell(4, markRow) = static_cast<int16_t>(EnPassantMark * side);
        int16_t next = 1;
        if (side > 0)
            GeneratePlayerMoves(next);
        else
            GenerateComputerMoves(next);
        for (int i = 1; i < next; ++i) {
            const Move& m = G.MoveStack[i];
            if (m.ToRow == markRow) {
                EXPECT_LT(m.ToCol, 4) << "side " << side;
            }
        }
    }
}

TEST(MoveGeneration, EnPassantAfterTheDoubleStep) {
    ClearBoard();
    Cell(5, 1) = King;
    Cell(5, 8) = -King;
    Cell(4, 2) = Pawn;
    Cell(5, 4) = -Pawn;
    // The fields are from column, from row, to column, to row, so this is d2d4, and the square
    // passed over, d3, receives the mark.
    ApplyMove(Move{4, 2, 4, 4});
    ASSERT_EQ(Cell(4, 3), EnPassantMark);
    int16_t next = 1;
    GenerateComputerMoves(next);
    ASSERT_GT(next, 1);
    EXPECT_EQ(MoveName(G.MoveStack[1]), "e4d3");
    // The captured pawn stands on d4 while the capturing pawn would land on d3. Listing the
    // capture must leave both cells as they were.
    EXPECT_EQ(Cell(4, 4), Pawn);
    EXPECT_EQ(Cell(4, 3), EnPassantMark);
}

TEST(MoveStackEnd, FullStackMeansNoFurtherMoves) {
    for (int side : {1, -1}) {
        LoadFen(InitialFen, 0);
        G.SideToMove = static_cast<int16_t>(side);
        // Column 9 lies off the board, so a generated move cannot be mistaken for the sentinel.
        // Finding it unchanged shows that nothing was written before the starting index.
        const Move sentinel{9, 9, 9, 9};
        // There is room for three moves while either side has 20. The index must stop at
        // MoveStackSize, and the moves kept must be the first three found.
        int16_t next = MoveStackSize - 3;
        G.MoveStack[next - 1] = sentinel;
        if (side > 0)
            GeneratePlayerMoves(next);
        else
            GenerateComputerMoves(next);
        EXPECT_EQ(next, MoveStackSize);
        EXPECT_EQ(G.MoveStack[MoveStackSize - 4].FromCol, 9);
        EXPECT_EQ(MoveName(G.MoveStack[MoveStackSize - 3]), side > 0 ? "b1a3" : "a7a5");
        EXPECT_EQ(MoveName(G.MoveStack[MoveStackSize - 1]), side > 0 ? "g1f3" : "b7b5");

        // With no room at all, the index must come back unchanged.
        int16_t full = MoveStackSize;
        if (side > 0)
            GeneratePlayerMoves(full);
        else
            GenerateComputerMoves(full);
        EXPECT_EQ(full, MoveStackSize);
    }
}

TEST(MoveStackEnd, CapturesNearTheEndStayInside) {
    // Captures are exchanged toward the front; near the end of the stack
    // only what fits is written, and never at or past the end.
    LoadFen(Kiwipete, 0);
    // Five places are left for the 48 legal moves of this position, so the stack fills up partway
    // through the scan.
    int16_t next = MoveStackSize - 5;
    GeneratePlayerMoves(next);
    EXPECT_EQ(next, MoveStackSize);
    for (int i = MoveStackSize - 5; i < MoveStackSize; ++i) {
        const Move& m = G.MoveStack[i];
        EXPECT_TRUE(m.FromCol >= 1 && m.FromCol <= 8 && m.ToRow >= 1 && m.ToRow <= 8);
    }
}

} // namespace
