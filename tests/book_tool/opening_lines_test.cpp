// SPDX-License-Identifier: GPL-3.0-or-later
// The book tool's lines from PGN text, read by the game's own rules.
#include <gtest/gtest.h>

#include <sstream>

#include "book/opening_lines.h"

namespace {

// The count is reset here, so it covers one call and not the whole test.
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
             "[Opening \"castled\"]\n1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. O-O O-O 1/2-1/2\n"
             "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. 0-0-0 0-0-0+ *\n"
             "1. Nf3 d5 2. e3 d4 3. c4 dxc3 0-1\n",
             unreadable);
    // A result mark ends a game, so the last two games need no tags to be told apart from the one
    // before.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Name, "Spanish, main line");
    EXPECT_EQ(lines[0].Moves, (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}));
    EXPECT_EQ(lines[1].Name, "Alekhine");
    EXPECT_EQ(lines[1].Moves, (std::vector<std::string>{"e2e4", "g8f6", "e4e5", "d7d5", "e5d6"}));
    // Castling is stored as the king's own move of two squares, which keeps it at four characters.
    EXPECT_EQ(lines[2].Moves.back(), "e8g8");
    EXPECT_EQ(lines[3].Moves.back(), "e8c8") << "castling written with zeros";
    EXPECT_EQ(lines[4].Moves.back(), "d4c3") << "en passant by Black";
    EXPECT_EQ(unreadable, 0);
}

TEST(BookToolPgnTest, LinesStopAtWhatARecordCannotHoldOrAMoveThatCannotBeRead) {
    int unreadable = 0;
    std::string shuffle;
    // Three rounds of eight half-moves make 24, more than a record holds, so the reader has to cut
    // the line itself.
    for (int round = 0; round < 3; ++round)
        shuffle += "Nf3 Nf6 Ng1 Ng8 Nc3 Nc6 Nb1 Nb8 ";
    const std::vector<OpeningLine> lines =
        Read(shuffle + "*\n1. e4 e5 2. Ke3 Nc6 3. Nf3 *\n1. d4 *\n1. Nf3 Nf6 2. d3 e6 3. Nd2 *\n",
             unreadable);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Moves.size(), BookMovesPerRecord);
    // The e1 king cannot reach e3, so the rest of that game is skipped, and reading goes on with
    // 1. d4.
    EXPECT_EQ(lines[1].Moves, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(lines[2].Moves, (std::vector<std::string>{"d2d4"}));
    EXPECT_EQ(lines[3].Moves, (std::vector<std::string>{"g1f3", "g8f6", "d2d3", "e7e6"}))
        << "either knight could go to d2";
    // The illegal king move and the ambiguous knight move count; the line cut for its length does
    // not.
    EXPECT_EQ(unreadable, 2);
}

TEST(BookToolPgnTest, APromotionEndsTheLineBeforeIt) {
    int unreadable = 0;
    const std::vector<OpeningLine> lines =
        Read("1. e4 d5 2. exd5 c6 3. dxc6 Qd7 4. cxb7 Kd8 5. bxa8=Q *\n", unreadable);
    ASSERT_EQ(lines.size(), 1u);
    // A promotion needs a fifth character for the new piece, so b7a8 is left out. The moves before
    // it are kept and nothing is counted as unreadable.
    EXPECT_EQ(lines[0].Moves, (std::vector<std::string>{"e2e4", "d7d5", "e4d5", "c7c6", "d5c6",
                                                        "d8d7", "c6b7", "e8d8"}));
    EXPECT_EQ(unreadable, 0);
}

} // namespace
