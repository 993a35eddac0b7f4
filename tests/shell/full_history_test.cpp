// SPDX-License-Identifier: GPL-3.0-or-later
// A full position history ends the game on the game-over screen, reached
// from the move that fills it or from the computer's move selection, and a
// game ended there is not played on.
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class FullHistory : public PlayFixture {
  protected:
    // The position with its history at the last entry, as a long game leaves it.
    static void SetUpFullHistory(const std::string& fen) {
        SetUpPosition(fen, 0);
        for (int i = 0; i < HistorySize; ++i)
            ASSERT_TRUE(RecordPosition());
        G.PlyCount = 150;
    }
    static int EndComments() {
        int n = 0;
        for (const std::string& line : RecordLines())
            if (line.rfind(" COMMENT:", 0) == 0 && line.find(" End") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(FullHistory, TheMoveThatCannotBeRecordedEndsTheGame) {
    SetUpFullHistory(InitialFen);
    HeadlessScriptKeys(std::vector<std::string>{Esc});
    EXPECT_THROW(FinishMove(5, 2, 5, 4), ProgramEnd);
    EXPECT_EQ(G.HistoryCount, HistorySize);
    EXPECT_EQ(EndComments(), 1);
}

TEST_F(FullHistory, NothingIsStoredWhenTheGameOverScreenComesBack) {
    SetUpFullHistory(InitialFen);
    HeadlessScriptKeys(std::vector<std::string>{Home});
    FinishMove(5, 2, 5, 4);
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(G.HistoryCount, HistorySize);
}

// The player's move filled the history; the computer, no more than 300
// ahead and with several moves, finds it full in its repetition filter.
// Home there leaves the game: no move is searched, played or recorded.
TEST_F(FullHistory, GameEndedInTheRepetitionFilterIsNotPlayedOn) {
    SetUpFullHistory("r3k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    const BoardCopy board = CopyBoard();
    HeadlessScriptKeys(std::vector<std::string>{Home, Home});
    GameLoop();
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.PlyCount, 150);
    EXPECT_EQ(G.LastComputerMove[0], 0);
    EXPECT_EQ(EndComments(), 1);
    EXPECT_EQ(CountLinesStartingWith("COMPUTER:"), 0);
    EXPECT_TRUE(HeadlessTones().empty());
}

} // namespace
