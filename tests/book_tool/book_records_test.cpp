// SPDX-License-Identifier: GPL-3.0-or-later
// How judged lines become records.
#include <gtest/gtest.h>

#include "book/book_records.h"

namespace {

TEST(BookToolRecordsTest, LossIsMeasuredAgainstTheBestMoveWithMatesAboveAnyScore) {
    struct Case {
        int best, move, loss;
    } const cases[] = {
        {30, 30, 0},
        {30, 0, 30},
        {30, -1, 31},
        {-20, -50, 30},
        {10, 25, 0}, // scored above the best: instability, no loss
        {ScoreOfMate(3), ScoreOfMate(5), 2},
        {ScoreOfMate(3), 900, MateScore - 3 - 900},
        {-100, ScoreOfMate(-2), MateScore - 2 - 100},
    };
    // Mates lie on the same scale as other scores, so the loss is a plain difference:
    // ScoreOfMate(3) is MateScore - 3, and playing a 900 move instead costs MateScore - 3 - 900.
    // Being mated is the negative of that, which makes -100 against ScoreOfMate(-2) cost MateScore
    // - 2 - 100. A negative difference, as from 10 to 25, counts as 0.
    for (const Case& c : cases)
        EXPECT_EQ(MoveLoss(c.best, c.move), c.loss) << c.best << " " << c.move;
    EXPECT_GT(ScoreOfMate(1), ScoreOfMate(2));
    EXPECT_LT(ScoreOfMate(-1), ScoreOfMate(-2));
    EXPECT_LT(ScoreOfMate(-40), -30000);
}

TEST(BookToolRecordsTest, ALineEndsBeforeItsFirstUnsoundMove) {
    const std::vector<std::string> line = {"e2e4", "e7e5", "g1f3", "d8e7", "f1c4"};
    std::vector<std::string> asked;
    // The callback gets the moves accepted so far, joined without separators, and the next move.
    // Its first refusal ends the line, so f1c4 behind the refused d8e7 is not asked about.
    const auto start = SoundStart(line, [&](const std::string& before, const std::string& move) {
        asked.push_back(before + "|" + move);
        return move != "d8e7";
    });
    EXPECT_EQ(start, (std::vector<std::string>{"e2e4", "e7e5", "g1f3"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"|e2e4", "e2e4|e7e5", "e2e4e7e5|g1f3",
                                               "e2e4e7e5g1f3|d8e7"}));
    EXPECT_TRUE(
        SoundStart(line, [](const std::string&, const std::string&) { return false; }).empty());
}

TEST(BookToolRecordsTest, RecordsArePaddedDescendingAndNoneIsTheStartOfAnother) {
    const std::vector<std::vector<std::string>> lines = {
        {"e2e4", "e7e5"},                 // continued below
        {"e2e4", "e7e5", "g1f3", "b8c6"}, // kept
        {},                               // cut before its first move
        {"d2d4"},                         // kept: no line continues it
        {"e2e4", "e7e5", "g1f3"},         // continued
        {"e2e4", "e7e5", "g1f3", "b8c6"}, // the same line twice
        {"e2e4", "c7c5"},                 // kept
        {"g1f3", "d7d5"},                 // kept
        {"e2e4"},                         // continued
    };
    auto padded = [](std::string text) {
        text.resize(BookRecordLength, ' ');
        return text;
    };
    // Descending order is by text: e2e4e7e5 comes before e2e4c7c5 because e is above c at the
    // fifth character.
    EXPECT_EQ(BookRecords(lines),
              (std::vector<std::string>{padded("g1f3d7d5"), padded("e2e4e7e5g1f3b8c6"),
                                        padded("e2e4c7c5"), padded("d2d4")}));
    // Twenty moves of four characters fill the 80 characters exactly, so this record has no
    // padding.
    const std::vector<std::string> full(20, "g1f3");
    EXPECT_EQ(BookRecords({full})[0].size(), 80u);
    EXPECT_TRUE(BookRecords({{}}).empty());
}

} // namespace
