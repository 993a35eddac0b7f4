// A full position history ends the game through the game-end screen, and
// nothing is ever stored past its last entry.
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class HistoryLimit : public PlayFixture {
  protected:
    // A game whose history holds its last possible entry.
    void FillHistory() {
        SetUpPosition(StartFen, 0);
        for (int i = 0; i < HistorySize; ++i)
            RecordPosition();
        ASSERT_EQ(G.HistoryCount, HistorySize);
        G.PositionHistory[HistorySize][0] = 1234;
    }
};

TEST_F(HistoryLimit, GameOverScreenEndsTheProgram) {
    FillHistory();
    HeadlessScriptKeys(std::vector<std::string>{Esc});
    EXPECT_THROW(RecordPosition(), ProgramEnd);
    EXPECT_EQ(G.HistoryCount, HistorySize);
    EXPECT_EQ(G.PositionHistory[HistorySize][0], 1234);
}

TEST_F(HistoryLimit, NothingIsStoredWhenTheScreenComesBack) {
    FillHistory();
    // Home at the game-over screen asks for a new game: the screen returns.
    HeadlessScriptKeys(std::vector<std::string>{Home});
    RecordPosition();
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(G.HistoryCount, HistorySize);
    EXPECT_EQ(G.PositionHistory[HistorySize][0], 1234);
}

TEST_F(HistoryLimit, RepetitionFilterEndsTheGameOnTheRealPosition) {
    FillHistory();
    G.SideToMove = -1;
    int16_t next = 1;
    GenerateComputerMoves(next);
    const BoardCopy board = CopyBoard();
    HeadlessScriptKeys(std::vector<std::string>{Home});
    int16_t index = next;
    FilterRepetitions(index);
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(index, next);
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.HistoryCount, HistorySize);
}

} // namespace
