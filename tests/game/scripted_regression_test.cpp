// SPDX-License-Identifier: GPL-3.0-or-later
// Key sequences the soak runs once found faults with, kept as scripted
// games through the program's own main loop: keys typed at awkward moments,
// a side change while a mate is being played out, a game ended inside the
// player's move.
#include <string>
#include <vector>

#include "support/game_invariants.h"
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

using ScriptedRegression = PlayFixture;

// The computer (White) has just played the first move of a mate in two,
// Bc4xf7+, so SolveCounter is 1 and its thinking time is unlimited while it
// plays the mate out. The player, Black and in check, hands his colour over
// with Backspace: the computer now plays Black (Ke7, the only move) and the
// player, White again, castles instead of mating. The computer, still Black,
// has no mate to play out, yet it thinks as if it had: without a Space it
// would search for hours.
TEST_F(ScriptedRegression, AfterBackspaceTheSideBeingMatedThinksWithinItsTime) {
    SetUpPosition("rnbqk2r/pppp1B1p/3b3Q/4pPN1/7P/8/PPPP1PP1/RNB1K2R b KQkq - 0 9", 1);
    G.SolveCounter = 1;
    G.PlyCount = 17;
    G.GamePhase = 1;
    SaveGame(1);
    HeadlessReset();
    FullReset();
    // The Spaces come only when the computer takes far longer than the few
    // seconds its clocks allow it.
    ASSERT_EQ(RunProgramOnKeys({{"t", Idle},
                                {Backspace, Idle},
                                {Down, Idle},
                                {Down, Idle},
                                {Enter, Idle},
                                {Right, Idle},
                                {Right, Idle},
                                {Enter, Idle},
                                {Space, 60},
                                {Space, 60},
                                {Space, 60},
                                {Esc, Idle},
                                {Esc, Idle}}),
              0);
    const std::vector<std::string> lines = RecordLines();
    size_t castled = 0;
    while (castled < lines.size() && lines[castled].rfind("  PLAYER:     10.  e1-g1", 0) != 0)
        ++castled;
    ASSERT_LT(castled + 1, lines.size());
    const std::string& answer = lines[castled + 1];
    EXPECT_EQ(answer.rfind("COMPUTER:     10.  ", 0), 0u) << answer;
    EXPECT_EQ(answer.find("(force using)"), std::string::npos) << answer;
}

// The title screen's key, then e2-e4 typed from a new game's cursor, then
// the keys given.
std::vector<ScriptedKey> KingsPawnThen(const std::vector<ScriptedKey>& then) {
    std::vector<ScriptedKey> keys = {{"t", Idle}, {Down, Idle}, {Enter, Idle},
                                     {Up, Idle},  {Up, Idle},   {Enter, Idle}};
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

// Backspace typed at once after the player's move, before the computer has
// begun to think: no side change, the computer answers as Black.
TEST_F(ScriptedRegression, BackspaceTypedBeforeTheComputerAnsweredIsIgnored) {
    ASSERT_EQ(RunProgramOnKeys(KingsPawnThen({{Backspace, 0}, {Esc, Idle}, {Esc, Idle}})), 0);
    EXPECT_EQ(G.PlayerIsBlack, 0);
    std::vector<std::string> moves;
    for (const std::string& line : RecordLines()) {
        EXPECT_NE(line.rfind(" COMMENT:     Turn.", 0), 0u) << line;
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0)
            moves.push_back(line);
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].rfind("COMPUTER:     1.   ", 0), 0u) << moves[1];
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

// Esc typed at once after the player's move, before the computer has begun
// to think (or the window closed then), and Esc again: the game is saved as
// resumable, and the next start lets the computer give its answer before
// the player, White, plays d2-d4.
TEST_F(ScriptedRegression, GameLeftBeforeTheComputerAnsweredGoesOnWithItsAnswer) {
    ASSERT_EQ(RunProgramOnKeys(KingsPawnThen({{Esc, 0}, {Esc, 0}})), 0);
    HeadlessReset();
    FullReset();
    ASSERT_EQ(RunProgramOnKeys({{"t", Idle},
                                {Left, Idle},
                                {Down, Idle},
                                {Down, Idle},
                                {Enter, Idle},
                                {Up, Idle},
                                {Up, Idle},
                                {Enter, Idle},
                                {Esc, Idle},
                                {Esc, Idle}}),
              0);
    std::vector<std::string> moves;
    for (const std::string& line : RecordLines()) {
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0)
            moves.push_back(line);
    }
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[0].rfind("  PLAYER:     1.   e2-e4", 0), 0u) << moves[0];
    EXPECT_EQ(moves[1].rfind("COMPUTER:     1.   ", 0), 0u) << moves[1];
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

// The position history is full and the player's next move ends the game
// inside the move; the player leaves at once with Esc at the game-over
// screen. The move must still be in the record, so that the record leads to
// the position the game ended in (the board and the saved game have it).
TEST_F(ScriptedRegression, MoveThatEndsTheGameByAFullHistoryIsRecordedWhenThePlayerLeavesAtOnce) {
    SetUpPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0);
    G.PlyCount = 10;
    G.GamePhase = 1;
    G.HistoryCount = HistorySize;
    SaveGame(1);
    HeadlessReset();
    FullReset();
    ASSERT_EQ(RunProgramOnKeys({{"t", Idle},
                                {Down, Idle},
                                {Down, Idle},
                                {Enter, Idle},
                                {Up, Idle},
                                {Enter, Idle},
                                {Esc, Idle}}),
              0);
    EXPECT_EQ(Cell(5, 2), King);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back().rfind("     END:", 0), 0u) << lines.back();
    bool recorded = false;
    for (const std::string& line : lines)
        recorded = recorded || line == PlayerLine("6.   e1-e2");
    EXPECT_TRUE(recorded);
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

} // namespace
