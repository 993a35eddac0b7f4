// SPDX-License-Identifier: GPL-3.0-or-later
// A full position history: nothing is ever stored past its last entry, and
// both the recording and the repetition filter report it instead.
#include "rules_fixture.h"

namespace {

class HistoryLimit : public testing::Test {
  protected:
    // A game whose history holds its last possible entry.
    void SetUp() override {
        LoadFen(InitialFen, 0);
        for (int i = 0; i < HistorySize; ++i)
            ASSERT_TRUE(RecordPosition());
        ASSERT_EQ(G.HistoryCount, HistorySize);
        G.PositionHistory[HistorySize][0] = 1234;
    }
};

TEST_F(HistoryLimit, RecordingReportsTheFullHistoryAndStoresNothing) {
    EXPECT_FALSE(RecordPosition());
    EXPECT_EQ(G.HistoryCount, HistorySize);
    EXPECT_EQ(G.PositionHistory[HistorySize][0], 1234);
}

TEST_F(HistoryLimit, RepetitionFilterReportsTheFullHistoryOnTheRealPosition) {
    G.SideToMove = -1;
    int16_t next = 1;
    GenerateComputerMoves(next);
    const Position before = G;
    int16_t index = next;
    EXPECT_FALSE(FilterRepetitions(index));
    EXPECT_EQ(index, next);
    EXPECT_TRUE(static_cast<const Position&>(G) == before);
}

TEST_F(HistoryLimit, WithOneMoveLeftTheFilterHasNothingToDecide) {
    G.SideToMove = -1;
    int16_t index = 2; // one candidate
    G.MoveStack[1] = Move{2, 8, 3, 6};
    EXPECT_TRUE(FilterRepetitions(index));
    EXPECT_EQ(index, 2);
}

} // namespace
