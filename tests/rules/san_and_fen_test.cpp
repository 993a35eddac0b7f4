// SPDX-License-Identifier: GPL-3.0-or-later
// FEN and SAN as other chess programs write them, in real colours and
// squares with the player on either colour.
#include <cstring>

#include "rules/rules_fixture.h"

namespace {

// A move given by its real squares ("e2e4") on the stored board.
Move StoredMove(const std::string& uci) {
    // Both files and ranks flip when the player is Black, which turns the board by 180 degrees:
    // 'e' gives 5 and is stored as 9 - 5 = 4, so e2e4 becomes (4, 7) to (4, 5). With the player
    // White the values stay 5, 2, 5, 4. The colour is read from G, so the position has to be
    // loaded before a move is converted.
    auto stored = [](char c, char base) {
        const int value = c - base + 1;
        return static_cast<int16_t>(G.PlayerIsBlack == 1 ? 9 - value : value);
    };
    // Only the first four characters are read, so a promotion piece has to be passed separately.
    return Move{stored(uci[0], 'a'), stored(uci[1], '1'), stored(uci[2], 'a'), stored(uci[3], '1')};
}

// Uci holds real squares, so one row serves for both player colours. Promotion is the unsigned
// piece code, positive for Black's pawns too, and 0 when the move does not promote.
struct SanCase {
    const char* Fen;
    const char* Uci;
    int16_t Promotion;
    const char* San;
};

// The hard cases: the other pieces that could reach the square, promotions,
// captures, and the suffix after the move.
const SanCase SanCases[] = {
    {"2k5/8/8/8/8/8/6K1/R6R w - - 0 1", "a1d1", 0, "Rad1"},
    {"k7/8/8/8/8/8/8/1N3NK1 w - - 0 1", "b1d2", 0, "Nbd2"},
    {"2k5/8/8/R7/8/8/7K/R7 w - - 0 1", "a1a3", 0, "R1a3"},
    {"k7/8/8/8/1Q6/8/1Q1Q4/7K w - - 0 1", "b2c3", 0, "Qb2c3"},
    {"k7/8/8/8/1Q6/8/1Q1Q4/7K w - - 0 1", "d2c3", 0, "Qdc3"},
    {"k7/8/8/8/1Q6/8/1Q1Q4/7K w - - 0 1", "b4c3", 0, "Q4c3"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8", Queen, "bxa8=Q+"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8", Knight, "bxa8=N"},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", Rook, "b8=R+"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", Queen, "a1=Q+"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", Rook, "a1=R+"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", Bishop, "a1=B"},
    {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1", Knight, "a1=N"},
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 0, "Ra8#"},
    {"6k1/5pp1/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 0, "Ra8+"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, "O-O+"},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", 0, "O-O-O+"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8", 0, "O-O"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", 0, "O-O-O"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, "exd6"},
    {"4k3/8/8/8/2Pp4/8/3K4/8 b - c3 0 1", "d4c3", 0, "dxc3+"},
    {InitialFen, "g1f3", 0, "Nf3"},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", 0, "Qxf7#"},
};

TEST(San, HardCasesWithThePlayerOnEitherColour) {
    for (const SanCase& c : SanCases) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(c.Fen) + " " + c.Uci + (black == 1 ? ", player black" : ""));
            LoadFen(c.Fen, black);
            const Move move = StoredMove(c.Uci);
            const AllCells before = CopyCells();
            // The same text is expected for both colours although the stored coordinates differ,
            // so naming has to turn them back into real squares.
            EXPECT_EQ(SanOfMove(move, c.Promotion), c.San);
            EXPECT_EQ(CopyCells(), before) << "the board is left as it was";

            Move read{};
            // -1 is no promotion value in the table, so the 0 expected for an ordinary move shows
            // that the reader wrote it.
            int16_t promotion = -1;
            ASSERT_TRUE(MoveFromSan(c.San, read, promotion));
            EXPECT_EQ(MoveName(read), MoveName(move));
            EXPECT_EQ(promotion, c.Promotion);
            // Strips the check or mate sign, so "Ra8#" is read again as "Ra8" and "bxa8=Q+" as
            // "bxa8=Q". The loop needs no test for an empty string because every name in the table
            // has other characters before the sign.
            std::string body = c.San;
            while (body.back() == '+' || body.back() == '#')
                body.pop_back();
            EXPECT_TRUE(MoveFromSan(body, read, promotion)) << "without its suffix";
        }
    }
}

TEST(San, AmbiguousIllegalOrUnknownNamesAreRefused) {
    LoadFen("k7/8/8/8/1Q6/8/1Q1Q4/7K w - - 0 1", 0);
    Move move{};
    int16_t promotion = 0;
    // Queens on b4, b2 and d2 all reach c3, so "Qc3" fits three moves, "Qbc3" the two from the
    // b-file and "Q2c3" the two from the second rank. Rank 9 is off the board, the king on h1
    // cannot reach b1, and there is neither a pawn for e4 nor a castling right.
    for (const char* san : {"Qc3", "Qbc3", "Q2c3", "Qa9", "Ke9", "Kb1", "e4", "O-O", "", "xx"})
        EXPECT_FALSE(MoveFromSan(san, move, promotion)) << san;
    // The player is White here, so stored and real squares agree and this is a1 to a2. The start
    // square is empty, and a move that cannot be played gets an empty name.
    EXPECT_EQ(SanOfMove(Move{1, 1, 1, 2}), "") << "the king stands on h1";
}

TEST(San, PromotedPieceOfEitherSideIsTheOneRecorded) {
    for (int16_t black = 0; black <= 1; ++black) {
        LoadFen("4k3/8/8/8/8/8/p7/4K3 b - - 0 1", black);
        const Move move = StoredMove("a2a1");
        // Knight is passed as a positive code whichever side promotes. The lower-case n expected
        // on a1 shows that the piece takes the colour of the pawn that moved, once as the
        // computer's and once as the player's.
        PlayRecordedMove(move, Knight);
        EXPECT_EQ(PositionFen(), "4k3/8/8/8/8/8/8/n3K3 w - - 0 1") << black;
    }
}

TEST(Fen, InitialPositionAndCountersWithThePlayerOnEitherColour) {
    const std::string start = InitialFen;
    for (int16_t black = 0; black <= 1; ++black) {
        LoadFen(start, black);
        EXPECT_EQ(PositionFen(), start);
        // The arguments are the half-move clock and then the move number. Without them PositionFen
        // writes 0 1, even after a move by Black, as the other tests here expect.
        EXPECT_EQ(PositionFen(3, 17), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 3 17");
    }
}

// The field names a square only when the side to move really can capture there, not after every
// double step. The rows hold steps by White and by Black, and each runs with the player on either
// colour, so marks of both signs are covered.
TEST(Fen, EnPassantSquareOnlyWhenTheCaptureIsLegal) {
    struct Case {
        const char* Fen;
        const char* Uci;
        const char* Expected;
    };
    const Case cases[] = {
        // Nothing can take on e3.
        {InitialFen, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"},
        // dxe3 would open the fourth rank to the rook.
        {"8/8/8/8/k2p3R/8/4P3/4K3 w - - 0 1", "e2e4", "8/8/8/8/k2pP2R/8/8/4K3 b - - 0 1"},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"},
    };
    for (const Case& c : cases) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(c.Fen) + " " + c.Uci + (black == 1 ? ", player black" : ""));
            LoadFen(c.Fen, black);
            ApplyMove(StoredMove(c.Uci));
            EXPECT_EQ(PositionFen(), c.Expected);
        }
    }
}

TEST(Fen, CastlingRightsNeedKingAndRookAtHome) {
    for (int16_t black = 0; black <= 1; ++black) {
        LoadFen("r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1", black);
        // Sets all four flags, so the test need not know which direction is the king's side for
        // either player colour. White has no rook on h1, so K must stay out of the FEN although
        // its flag is now set.
        for (int side : {-1, 1})
            for (int direction : {-1, 1})
                CastleRightOf(side, direction) = 1;
        EXPECT_EQ(PositionFen(), "r3k2r/8/8/8/8/8/8/R3K3 w Qkq - 0 1") << black;
        // With the a1 rook gone White has no rook at home and Q drops out as well, while Black's
        // kq stay.
        ApplyMove(StoredMove("a1a2"));
        EXPECT_EQ(PositionFen(), "r3k2r/8/8/8/8/8/R7/4K3 b kq - 0 1") << black;
    }
}

TEST(Fen, MovesFromAFenCarryItsCountersOnHeldToARange) {
    std::string fen, error;
    const std::string start = "4k3/8/8/8/8/8/4P3/4K3 w - - ";
    // Kd1 and Kd8 raise the half-move clock from 7 to 9 and Black's move raises the move number to
    // 31; the pawn move e4 then sets the clock back to 0.
    ASSERT_TRUE(FenAfterMoves(start + "7 30", {"Kd1", "Kd8", "e4"}, fen, error)) << error;
    EXPECT_EQ(fen, "3k4/8/8/8/4P3/8/8/3K4 b - - 0 31");
    ASSERT_TRUE(
        FenAfterMoves(start + "99999999999999999999 99999999999999999999", {"Kd1"}, fen, error))
        << error;
    // Twenty nines do not fit in 64 bits, so both counters are held to 1000000 on reading. White's
    // king move then adds one to the clock, giving 1000001, and leaves the move number alone. The
    // limit is therefore not applied again after the moves.
    EXPECT_EQ(fen, "4k3/8/8/8/8/8/4P3/3K4 b - - 1000001 1000000");
}

TEST(Fen, OwnMarkLeftFromTheSidesPreviousMoveIsIgnored) {
    // White's double step was answered; in play White's mark may still
    // stand when White is to move again.
    LoadFen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", 0);
    ApplyMove(StoredMove("e2e4"));
    ApplyMove(StoredMove("e8d8"));
    // Checks the premise first: ApplyMove has left White's mark standing on e3. Without it the
    // dash expected in the FEN would prove nothing.
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
    const std::string fen = PositionFen();
    EXPECT_EQ(fen, "3k4/8/8/8/3pP3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(SanOfMove(StoredMove("e1e2")), "Ke2");
    EXPECT_EQ(Cell(5, 3), EnPassantMark) << "G is left as it was";
}

TEST(Fen, QuestionsLeaveTheGameAndItsMoveListAsTheyFoundThem) {
    LoadFen("r3k3/1P6/8/8/8/8/4P3/4K3 w - - 0 1", 1);
    // Entries start at 1 and the generator moves the end it is given, so the end is reset before
    // the list is built.
    G.MoveListEnd = 1;
    GenerateSideToMoveMoves(G.MoveListEnd);
    G.PlyCount = 12;
    G.MoveText = "e2e4";
    // Copies only the Position part of G. The move list, PlyCount and MoveText are compared
    // separately below.
    const Position position = G;
    // Reads G each time it is called, so a changed entry and a changed MoveListEnd both show up
    // when the two results are compared.
    auto listed = [] {
        std::vector<std::string> names;
        for (int i = 1; i < G.MoveListEnd; ++i)
            names.push_back(MoveName(G.MoveStack[i]));
        return names;
    };
    const std::vector<std::string> list = listed();
    // Two empty lists would compare equal and hide a lost list.
    ASSERT_FALSE(list.empty());
    std::string san, fen, error;
    EXPECT_EQ(SanOfMove(StoredMove("b7a8"), Queen), "bxa8=Q+");
    EXPECT_EQ(PositionFen(), "r3k3/1P6/8/8/8/8/4P3/4K3 w - - 0 1");
    // The player colour 1 matches the position loaded above, because StoredMove turns the squares
    // by the colour now in G.
    EXPECT_TRUE(
        PlayMoveOnFen("r3k3/1P6/8/8/8/8/4P3/4K3 w - - 0 1", 1, StoredMove("e2e4"), 0, san, fen));
    EXPECT_TRUE(FenAfterMoves("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {"e4", "Kd7"}, fen, error));
    // The queen on g7, guarded by the king on g6, mates the king on h8, so White has won. This
    // position and the one before it differ from the game's, so G must come back from both.
    EXPECT_EQ(ResultOfFen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), "1-0");
    EXPECT_TRUE(static_cast<const Position&>(G) == position);
    EXPECT_EQ(listed(), list) << "the list the game keeps between its turns";
    EXPECT_EQ(G.PlyCount, 12);
    EXPECT_EQ(G.MoveText, "e2e4");
}

} // namespace
