// SPDX-License-Identifier: GPL-3.0-or-later
// Square and move names, and positions set up from FEN texts.
#include "rules/rules_fixture.h"
#include "support/positions.h"

namespace {

// With the player on black both coordinates are turned to 9 minus their value: cell (5, 2) becomes
// column 4, row 7, which is d7.
TEST(SquareName, FollowsTheOrientation) {
    // G is shared by all tests, so the orientation must not be left over from an earlier one.
    G = GameState{};
    EXPECT_EQ(SquareName(1, 1), "a1");
    EXPECT_EQ(SquareName(8, 8), "h8");
    EXPECT_EQ(SquareName(5, 2), "e2");
    EXPECT_EQ(MoveName(Move{5, 2, 5, 4}), "e2e4");
    G.PlayerIsBlack = 1;
    EXPECT_EQ(SquareName(1, 1), "h8");
    EXPECT_EQ(SquareName(8, 8), "a1");
    EXPECT_EQ(MoveName(Move{5, 2, 5, 4}), "d7d5");
}

TEST(FenSetUp, InitialPositionAsANewGameHasIt) {
    // Leftovers planted before loading, so that the checks below on the history count and the move
    // text prove a real reset.
    G.HistoryCount = 17;
    G.MoveText = "e2e4";
    LoadFen(InitialFen, 0);
    const int16_t back[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    // The range takes in two border cells on each side of the 8x8 board, and these must hold
    // BorderCode too.
    for (int col = -1; col <= 10; ++col)
        for (int row = -1; row <= 10; ++row) {
            int16_t expected = BorderCode;
            if (col >= 1 && col <= 8 && row >= 1 && row <= 8) {
                expected = 0;
                if (row == 1) expected = back[col - 1];
                if (row == 2) expected = Pawn;
                if (row == 7) expected = -Pawn;
                if (row == 8) expected = static_cast<int16_t>(-back[col - 1]);
            }
            EXPECT_EQ(Cell(col, row), expected) << col << "," << row;
        }
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(G.PlayerIsBlack, 0);
    // The rights are indexed by side (1 player, -1 computer) and by column direction. The middle
    // entry, direction 0, belongs to no castling and must stay 0.
    for (int side : {1, -1}) {
        EXPECT_EQ(CastleRightOf(side, 1), 1);
        EXPECT_EQ(CastleRightOf(side, -1), 1);
        EXPECT_EQ(CastleRightOf(side, 0), 0);
    }
    EXPECT_EQ(G.HistoryCount, 0) << "everything else is reset";
    EXPECT_EQ(G.MoveText, "");
    EXPECT_EQ(G.ModeText, "v:6.8");
    EXPECT_EQ(G.PlayerColourBase, 20);
    EXPECT_EQ(G.ComputerColourBase, 0);
    EXPECT_EQ(G.PlayerKingCol, 5);
    EXPECT_EQ(G.PlayerKingRow, 1);
    EXPECT_EQ(G.ComputerKingCol, 5);
    EXPECT_EQ(G.ComputerKingRow, 8);
}

TEST(FenSetUp, PlayerOnBlackSeesTheDiagramTurned) {
    LoadFen(InitialFen, 1);
    // The player's (black) pieces are positive and stand on rows 1 and 2,
    // with the king on column 4 and the queen on column 5.
    EXPECT_EQ(Cell(4, 1), King);
    // The queen's d-file is column 4 in the usual view and 9 - 4 = 5 in the turned one.
    EXPECT_EQ(Cell(5, 1), Queen);
    EXPECT_EQ(Cell(1, 1), Rook);
    EXPECT_EQ(Cell(3, 2), Pawn);
    EXPECT_EQ(Cell(4, 8), -King);
    EXPECT_EQ(Cell(5, 8), -Queen);
    EXPECT_EQ(SquareName(4, 1), "e8");
    EXPECT_EQ(G.SideToMove, -1) << "white, the computer, is to move";
    EXPECT_EQ(G.PlayerKingCol, 4);
    EXPECT_EQ(G.ComputerKingCol, 4);
}

// Direction is the way the king goes in board columns, not short or long. With the player on
// black, "K" belongs to the computer (-1), and the short side lies towards column 1, hence
// direction -1.
TEST(FenSetUp, CastlingRightsFollowTheColumnDirection) {
    struct Case {
        const char* Rights;
        int16_t PlayerIsBlack;
        int Side, Direction;
    };
    const Case cases[] = {
        {"K", 0, 1, 1},   {"Q", 0, 1, -1}, {"k", 0, -1, 1}, {"q", 0, -1, -1},
        {"K", 1, -1, -1}, {"Q", 1, -1, 1}, {"k", 1, 1, -1}, {"q", 1, 1, 1},
    };
    for (const Case& c : cases) {
        LoadFen(std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.Rights + " - 0 1", c.PlayerIsBlack);
        // All six entries are compared, so a right set in a wrong place fails as well as a missing
        // one.
        for (int side : {1, -1})
            for (int d : {-1, 0, 1})
                EXPECT_EQ(CastleRightOf(side, d), side == c.Side && d == c.Direction ? 1 : 0)
                    << c.Rights << " player black " << c.PlayerIsBlack << " entry " << side << ","
                    << d;
    }
}

// The mark's sign is that of the side that made the double step. For e3 and a white player it is
// +EnPassantMark on (5, 3); turned, white is the computer and the mark is negative on (4, 6).
TEST(FenSetUp, EnPassantSquareBecomesTheMarkOfTheSideThatMoved) {
    struct Case {
        const char* Fen;
        int16_t PlayerIsBlack;
        int16_t Col, Row, Code;
    };
    const Case cases[] = {
        // White just played e2e4.
        {AfterKingsPawn, 0, 5, 3, EnPassantMark},
        {AfterKingsPawn, 1, 4, 6, -EnPassantMark},
        // Black just played c7c5.
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", 0, 3, 6, -EnPassantMark},
        {"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2", 1, 6, 3, EnPassantMark},
    };
    for (const Case& c : cases) {
        LoadFen(c.Fen, c.PlayerIsBlack);
        EXPECT_EQ(Cell(c.Col, c.Row), c.Code) << c.Fen;
        // The mark column is kept per side, and 0 means that the side has no mark. Only the side
        // that just moved may have one.
        if (c.Code > 0) {
            EXPECT_EQ(G.PlayerMarkCol, c.Col);
            EXPECT_EQ(G.ComputerMarkCol, 0);
        } else {
            EXPECT_EQ(G.ComputerMarkCol, c.Col);
            EXPECT_EQ(G.PlayerMarkCol, 0);
        }
    }
}

// SideToMove is relative to the player, not to white: black to move gives 1 when the player has
// black and -1 otherwise.
TEST(FenSetUp, SideToMoveIsThePlayerWhenItHasThePlayersColour) {
    LoadFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1", 1);
    EXPECT_EQ(G.SideToMove, 1);
    LoadFen("4k3/8/8/8/8/8/8/4K3 b - - 0 1", 0);
    EXPECT_EQ(G.SideToMove, -1);
    LoadFen("4k3/8/8/8/8/8/8/4K3 w - -", 0);
    EXPECT_EQ(G.SideToMove, 1) << "the move counters may be left out";
}

TEST(FenSetUp, MalformedFensAreRefusedAndChangeNothing) {
    // The texts go from broken syntax (number of fields, row widths, unknown letters, a doubled
    // right) to boards that cannot stand. Among these are a right without its king or rook at
    // home, an en-passant square that fits no double step, missing or doubled kings, pawns on the
    // end rows, and a side not to move that is in check.
    const char* const bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq d3 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1",
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq z3 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",
        "rnbqkbnP/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBNR w KQq - 0 1",
        "4k3/8/8/8/8/8/8/4K2p b - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPPP/PPPPKPPP w - - 0 1",
        "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/4r3/4K3 b - - 0 1",
        "4k3/8/8/8/8/8/3p4/4K3 b - - 0 1",
        "8/8/8/3kK3/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1",
    };
    LoadFen(InitialFen, 0);
    G.MoveText = "e2e4";
    const AllCells before = CopyCells();
    // Copies only the Position part of G. The move text is therefore checked separately below.
    const Position position = G;
    for (const char* fen : bad) {
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            // A fresh string for each call, so a message from the previous refusal cannot satisfy
            // the check that it is not empty.
            std::string error;
            EXPECT_FALSE(SetPositionFromFen(fen, playerIsBlack, error)) << fen;
            EXPECT_FALSE(error.empty()) << fen;
            EXPECT_EQ(CopyCells(), before) << fen;
            EXPECT_TRUE(static_cast<const Position&>(G) == position) << fen;
            EXPECT_EQ(G.MoveText, "e2e4") << fen;
        }
    }
    std::string error;
    // The text is valid here; the orientation 2 alone must cause the refusal, as only 0 and 1 are
    // accepted.
    EXPECT_FALSE(SetPositionFromFen(InitialFen, 2, error));
}

// The same board with white to move stands in the list of refused texts above. With black to move
// the rook on e7 simply gives check, and the orientation decides whose king that is.
TEST(FenSetUp, TheSideToMoveMayBeInCheck) {
    LoadFen("4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", 0);
    EXPECT_EQ(ComputerInCheck(), 1);
    LoadFen("4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", 1);
    EXPECT_EQ(PlayerInCheck(), 1);
}

} // namespace
