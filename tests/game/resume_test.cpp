// SPDX-License-Identifier: GPL-3.0-or-later
// Games left at the moments the position alone cannot tell how to go on, and
// resumed through the program's own main loop: right after a change of sides
// (the computer is to move with an empty history) and in the middle of a
// mate the player asked the computer to solve.
#include <algorithm>
#include <string>
#include <vector>

#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class ResumeTest : public PlayFixture {};

int Run(const std::vector<ScriptedKey>& script) {
    HeadlessScriptKeys(script);
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    return RunProgram(1, argv);
}

// A second start of the program in the same directory.
int RunAgain(const std::vector<ScriptedKey>& script) {
    HeadlessReset();
    FullReset();
    return Run(script);
}

int16_t SavedWord(size_t offset) {
    const std::string bytes = FileText("tilanne.bin");
    if (bytes.size() < offset + 2) return -32768;
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// The move lines and comments written after the last continue line: what
// the latest start added to the record.
std::vector<std::string> LinesOfTheLastStart() {
    const std::vector<std::string> lines = RecordLines();
    std::vector<std::string> added;
    for (const std::string& line : lines) {
        if (line.rfind("CONTINUE:", 0) == 0) added.clear();
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0 ||
            line.rfind(" COMMENT:", 0) == 0)
            added.push_back(line);
    }
    return added;
}

// The keys of the player's first legal move from where the cursor stands.
std::vector<ScriptedKey> KeysForFirstPlayerMove() {
    G.SideToMove = 1;
    int16_t end = 1;
    GeneratePlayerMoves(end);
    EXPECT_GT(end, 1) << "the player has a move";
    if (end == 1) return {};
    const Move move = G.MoveStack[1];
    std::vector<ScriptedKey> keys;
    int col = G.CursorCol, row = G.CursorRow;
    auto to = [&](int toCol, int toRow) {
        for (; col < toCol; ++col)
            keys.push_back({Right, Idle});
        for (; col > toCol; --col)
            keys.push_back({Left, Idle});
        for (; row < toRow; ++row)
            keys.push_back({Up, Idle});
        for (; row > toRow; --row)
            keys.push_back({Down, Idle});
        keys.push_back({Enter, Idle});
    };
    to(move.FromCol, move.FromRow);
    to(move.ToCol, move.ToRow);
    return keys;
}

// Esc Esc typed at once, before the computer starts thinking.
const std::vector<ScriptedKey> LeaveAtOnce = {{Esc, 0}, {Esc, 0}};

struct ChangeOfSides {
    const char* What;
    std::vector<ScriptedKey> Keys; // after the title key
};

TEST_F(ResumeTest, GameLeftRightAfterAChangeOfSidesGoesOnWithTheComputer) {
    const std::vector<ChangeOfSides> cases = {
        {"Backspace before the first move", {{Backspace, Idle}}},
        {"Backspace after a move pair",
         {{Down, Idle}, {Enter, Idle}, {Up, Idle}, {Up, Idle}, {Enter, Idle}, {Backspace, Idle}}},
        {"Page Down in the setup editor", {{PageUp, Idle}, {PageDown, Idle}, {"0", Idle}}},
        {"Page Down in the setup editor asking for a mate",
         {{PageUp, Idle}, {PageDown, Idle}, {"1", Idle}}},
    };
    for (const ChangeOfSides& c : cases) {
        SCOPED_TRACE(c.What);
        DeleteFileIfPresent("tilanne.bin");
        std::vector<ScriptedKey> keys = {{"t", Idle}};
        keys.insert(keys.end(), c.Keys.begin(), c.Keys.end());
        keys.insert(keys.end(), LeaveAtOnce.begin(), LeaveAtOnce.end());
        ASSERT_EQ(RunAgain(keys), 0);
        ASSERT_EQ(G.SideToMove, -1) << "left with the computer to move";
        const int16_t playerIsBlack = G.PlayerIsBlack;
        // The side is kept in the spare word at offset 154; the words that
        // take part in the packed history flags stay 0.
        EXPECT_EQ(SavedWord(6), 1);
        EXPECT_EQ(SavedWord(154), -1);
        EXPECT_EQ(SavedWord(150), 0);
        EXPECT_EQ(SavedWord(162), 0);

        // The next start: the computer moves first, in its own colours.
        ASSERT_EQ(RunAgain({{"t", Idle}, {Esc, Idle}, {Esc, Idle}}), 0);
        EXPECT_EQ(G.PlayerIsBlack, playerIsBlack);
        const std::vector<std::string> added = LinesOfTheLastStart();
        const auto firstMove = std::find_if(added.begin(), added.end(), [](const std::string& l) {
            return l.rfind(" COMMENT:", 0) != 0;
        });
        ASSERT_NE(firstMove, added.end()) << "someone moved after the resume";
        EXPECT_EQ(firstMove->rfind("COMPUTER:", 0), 0u) << *firstMove;
        EXPECT_EQ(G.SideToMove, 1);
        EXPECT_EQ(SavedWord(154), 0) << "the player's turn is written as before";
    }
}

// The player asks for a mate in three from a position where the computer's
// queen and rook have one (1... Qf8 2. Kg1 Rg6+ 3. Kh2 Qh6#), sees the first
// mating move, and leaves. The next start goes on solving: the computer
// answers each reply at once with the next move of the mate.
TEST_F(ResumeTest, MateBeingSolvedGoesOnAfterTheResume) {
    SetUpPosition("8/8/r7/2q5/8/2k5/8/7K w - - 0 1", 0);
    G.GamePhase = 1;
    SaveGame(1);
    ASSERT_EQ(
        RunAgain(
            {{"t", Idle}, {PageUp, Idle}, {PageDown, Idle}, {"3", Idle}, {Esc, Idle}, {Esc, Idle}}),
        0);
    ASSERT_EQ(G.SideToMove, 1) << "the computer played its first mating move";
    EXPECT_EQ(G.ModeText, "v:6.8");
    EXPECT_EQ(SavedWord(10), 101) << "one mate move found in mate-solver mode";
    EXPECT_EQ(SavedWord(156), 2) << "two moves of the mate are left";
    const int16_t width = SavedWord(158);
    EXPECT_GT(width, 0);

    const float limit = 60;
    for (int reply = 1; reply <= 2; ++reply) {
        SCOPED_TRACE("reply " + std::to_string(reply));
        std::vector<ScriptedKey> keys = KeysForFirstPlayerMove();
        keys.insert(keys.begin(), {"t", Idle});
        // Should the computer not answer, Space makes it move.
        keys.push_back({Space, limit});
        keys.push_back({Esc, Idle});
        keys.push_back({Esc, Idle});
        ASSERT_EQ(RunAgain(keys), 0);
        EXPECT_LT(G.ComputerClock, limit) << "the computer answered without being forced";
        const std::vector<std::string> added = LinesOfTheLastStart();
        for (const std::string& line : added)
            EXPECT_EQ(line.find("Norm."), std::string::npos) << "still solving: " << line;
        ASSERT_GE(added.size(), 2u);
        EXPECT_EQ(added.front().rfind("  PLAYER:", 0), 0u) << added.front();
        if (reply == 1) {
            EXPECT_EQ(added.back().rfind("COMPUTER:     2.", 0), 0u) << added.back();
            EXPECT_EQ(SavedWord(156), 1);
            EXPECT_EQ(SavedWord(158), width) << "the width that found the mate is kept";
        } else {
            ASSERT_EQ(added.size(), 3u);
            EXPECT_EQ(added[1].rfind("COMPUTER:     3.", 0), 0u) << added[1];
            EXPECT_NE(added[1].find('+'), std::string::npos) << "mate gives check";
            EXPECT_EQ(added[2], Zoned({" COMMENT:", " End", "", "", ""}));
        }
    }
}

// A saved game of a version that did not store the mate being solved: it
// resumes in mate-solver mode without a number of moves. The computer goes
// back to normal play, says so, and answers.
TEST_F(ResumeTest, SolverGameWithoutItsLimitReturnsToNormalPlay) {
    SetUpPosition("8/8/r7/2q5/8/2k5/8/7K w - - 0 1", 0);
    G.GamePhase = 1;
    SaveGame(1);
    ASSERT_EQ(
        RunAgain(
            {{"t", Idle}, {PageUp, Idle}, {PageDown, Idle}, {"3", Idle}, {Esc, Idle}, {Esc, Idle}}),
        0);
    std::string bytes = FileText("tilanne.bin");
    ASSERT_GE(bytes.size(), 186u);
    std::fill(bytes.begin() + 154, bytes.begin() + 160, '\0');
    WriteFile("tilanne.bin", bytes);

    std::vector<ScriptedKey> keys = KeysForFirstPlayerMove();
    keys.insert(keys.begin(), {"t", Idle});
    keys.push_back({Space, 60});
    keys.push_back({Esc, Idle});
    keys.push_back({Esc, Idle});
    ASSERT_EQ(RunAgain(keys), 0);
    const std::vector<std::string> added = LinesOfTheLastStart();
    ASSERT_GE(added.size(), 3u);
    EXPECT_EQ(added[0].rfind("  PLAYER:", 0), 0u) << added[0];
    EXPECT_EQ(added[1], Zoned({" COMMENT:", "Norm.", "", "", ""}));
    EXPECT_EQ(added[2].rfind("COMPUTER:     2.", 0), 0u) << added[2];
    // Going back to normal play starts the clocks again; it came at once,
    // not after the Space that a search without an end would need.
    EXPECT_LT(G.ClockStart, 10 * 3600 + 30);
}

} // namespace
