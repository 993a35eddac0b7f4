// The book tool reads SAN through the game's own rules.
#include <gtest/gtest.h>

#include <sstream>

#include "book/opening_lines.h"

namespace {

struct SanCase {
    const char* fen;
    const char* san;
    SanReading reading;
    const char* move; // the move's name when one is read
};

TEST(BookToolSanTest, TokensNameTheLegalMovesOfTheRules) {
    const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* const castles = "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 1";
    const char* const twoKnights = "4k3/8/8/8/8/8/4K3/1N3N2 w - - 0 1";
    const char* const twoRooks = "4k3/R7/8/8/8/8/4K3/R7 w - - 0 1";
    const SanCase cases[] = {
        {start, "e4", SanReading::Move, "e2e4"},
        {start, "Nf3", SanReading::Move, "g1f3"},
        {start, "Nf3!?", SanReading::Move, "g1f3"},
        {start, "e5", SanReading::Unreadable, ""},  // no pawn reaches it
        {start, "Ke2", SanReading::Unreadable, ""}, // the square is taken
        {start, "zz", SanReading::Unreadable, ""},
        {start, "Nf", SanReading::Unreadable, ""},
        {castles, "O-O", SanReading::Move, "e8g8"},
        {castles, "0-0-0", SanReading::Move, "e8c8"},
        {castles, "dxe4", SanReading::Move, "d5e4"},
        {castles, "Nxe4+", SanReading::Move, "f6e4"},
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "O-O", SanReading::Unreadable,
         ""},                                            // f1 attacked
        {twoKnights, "Nd2", SanReading::Unreadable, ""}, // either knight
        {twoKnights, "Nbd2", SanReading::Move, "b1d2"},
        {twoKnights, "Nfd2", SanReading::Move, "f1d2"},
        {twoRooks, "Ra4", SanReading::Unreadable, ""},
        {twoRooks, "R1a4", SanReading::Move, "a1a4"},
        {twoRooks, "R7a4", SanReading::Move, "a7a4"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", SanReading::Move, "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "exd6", SanReading::Unreadable, ""},
        {"4k3/8/8/8/1pP5/8/8/4K3 b - c3 0 1", "bxc3", SanReading::Move, "b4c3"},
        {"4k3/8/8/8/1pP5/8/8/4K3 b - c3 0 1", "Bxc3", SanReading::Unreadable, ""},
        {"8/3P1k2/8/8/8/8/8/4K3 w - - 0 1", "d8=Q", SanReading::Promotion, "d7d8"},
        {"8/3P1k2/8/8/8/8/8/4K3 w - - 0 1", "d8=K", SanReading::Unreadable, ""},
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "Bd3", SanReading::Unreadable, ""}, // pinned
    };
    for (const SanCase& c : cases) {
        std::string error;
        ASSERT_TRUE(SetPositionFromFen(c.fen, 0, error)) << c.fen << ": " << error;
        Move move{};
        const SanReading reading = ReadSan(c.san, move);
        EXPECT_EQ(reading, c.reading) << c.san << " in " << c.fen;
        if (reading == c.reading && reading != SanReading::Unreadable) {
            EXPECT_EQ(MoveName(move), c.move) << c.san << " in " << c.fen;
        }
    }
}

std::vector<OpeningLine> Read(const std::string& pgn, int& unreadable) {
    std::istringstream in(pgn);
    unreadable = 0;
    return ReadOpeningLines(in, unreadable);
}

TEST(BookToolPgnTest, GamesBecomeLinesOfFourCharacterMoves) {
    int unreadable = 0;
    const std::vector<OpeningLine> lines =
        Read("[ECO \"C60\"]\n[Opening \"Spanish\"]\n[Variation \"main line\"]\n\n"
             "1. e4 e5 2. Nf3 {a comment\nover two rows} Nc6 3. Bb5 $1 *\n\n"
             "[Opening \"Alekhine\"]\n\n1.e4 Nf6 2.e5 d5 3.exd6 1-0\n"
             "[Opening \"castled\"]\n1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O O-O 1/2-1/2\n",
             unreadable);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Name, "Spanish, main line");
    EXPECT_EQ(lines[0].Moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}));
    EXPECT_EQ(lines[1].Name, "Alekhine");
    EXPECT_EQ(lines[1].Moves, (std::vector<std::string>{"e2e4", "g8f6", "e4e5", "d7d5", "e5d6"}));
    EXPECT_EQ(lines[2].Moves.back(), "e8g8");
    EXPECT_EQ(unreadable, 0);
}

TEST(BookToolPgnTest, LinesStopAtWhatARecordCannotHoldOrAMoveThatCannotBeRead) {
    int unreadable = 0;
    std::string shuffle;
    for (int round = 0; round < 3; ++round)
        shuffle += "Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 ";
    const std::vector<OpeningLine> lines =
        Read(shuffle + "*\n1. e4 e5 2. Ke3 Nc6 3. Nf3 *\n1. d4 *\n", unreadable);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Moves.size(), BookMovesPerRecord);
    EXPECT_EQ(lines[1].Moves, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(lines[2].Moves, (std::vector<std::string>{"d2d4"}));
    EXPECT_EQ(unreadable, 1);
}

TEST(BookToolPgnTest, APromotionEndsTheLineBeforeIt) {
    int unreadable = 0;
    const std::vector<OpeningLine> lines =
        Read("1. e4 d5 2. exd5 c6 3. dxc6 Qd7 4. cxb7 Kd8 5. bxa8=Q *\n", unreadable);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Moves, (std::vector<std::string>{"e2e4", "d7d5", "e4d5", "c7c6", "d5c6",
                                                        "d8d7", "c6b7", "e8d8"}));
    EXPECT_EQ(unreadable, 0);
}

} // namespace
