// SPDX-License-Identifier: GPL-3.0-or-later
// The decision screens on the dimmed board, the farewell and the two message
// screens, each driven by scripted keys.
#include <string>
#include <vector>

#include "shell/game_fixture.h"
#include "support/case_name.h"

namespace {

using namespace KeyText;

// How EndScreen is left: GoesOn returns with nothing requested, NewGame returns with
// NewGameRequested set, SetupNext returns with Page Up in PendingKey, and Quits throws ProgramEnd.
enum class Outcome { GoesOn, NewGame, SetupNext, Quits };

struct KeyCase {
    const char* Name;
    EndCode Code;
    std::vector<std::string> Keys;
    Outcome Expected;
    // In the table 0 goes with a finished game, 1 with a quit that can be resumed and 2 with a
    // game given up for a new one.
    int SavedFlag; // -1: nothing saved
};

// googletest finds this function through the namespace of KeyCase, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.Name;
}

// GameFixture already supplies the test base class, so only the parameter interface is added to
// it.
class EndScreenKeys : public GameFixture, public testing::WithParamInterface<KeyCase> {};

// Palette entry 40 is the brightest green shade: red 20, green 20 times the
// brightness factor, blue 20.
int GreenOfEntry40() {
    // The normal value 60 is 20 times 3 and the dimmed value 40 is 20 times 2, so this one entry
    // tells whether the board is still dimmed.
    return TheScreen.Palette[40][1];
}

TEST_P(EndScreenKeys, KeyTable) {
    const KeyCase& c = GetParam();
    StartGame();
    // Any value but 0 would do: it lets the checks below tell a cleared counter from one left
    // alone.
    G.SolveCounter = 5;
    ScriptKeys(c.Keys);

    bool ended = false;
    // Leaving the program is an exception, so a quit is caught here and the state it left can
    // still be checked. Any other exception goes on and fails the test.
    try {
        EndScreen(c.Code);
    } catch (const ProgramEnd&) {
        ended = true;
    }

    // Every scripted key was used and the screen never waited past them.
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(ended, c.Expected == Outcome::Quits);
    EXPECT_EQ(G.NewGameRequested, c.Expected == Outcome::NewGame ? 1 : 0);
    // Page Up asks for the editor only after a finished game, and it does so by leaving the key
    // pending for the caller instead of opening the editor here.
    EXPECT_EQ(G.PendingKey, c.Expected == Outcome::SetupNext ? PageUp : std::string());
    if (c.SavedFlag < 0) {
        EXPECT_EQ(FileText("tilanne.bin").size(), 0u);
    } else {
        EXPECT_EQ(SavedFlag(), c.SavedFlag);
    }
    // The solver mode is left with the game; a quit keeps it for the resume.
    const bool solverLeft = c.Code == EndCode::GameOver || c.Expected == Outcome::NewGame ||
                            c.Expected == Outcome::SetupNext;
    EXPECT_EQ(G.SolveCounter, solverLeft ? 0 : 5);

    switch (c.Expected) {
    case Outcome::GoesOn:
    case Outcome::SetupNext:
        EXPECT_EQ(GreenOfEntry40(), 60);
        // The lamp at the right end of row 9 is lit only in the waiting mode 2
        // (of the modes reached here).
        EXPECT_EQ(ReadPixel(35, 9), 39);
        break;
    case Outcome::NewGame:
        // Stays dimmed until the next game's set-up restores it.
        EXPECT_EQ(GreenOfEntry40(), 40);
        break;
    case Outcome::Quits:
        EXPECT_TRUE(TheScreen.TextMode);
        EXPECT_EQ(TextScreenText(0), "Thank You for playing MORVELIN chess!");
        break;
    }

    // Counts the comment lines that contain " End". The search with position 0 can match only at
    // the start of the line, so it works as a prefix test.
    const int endComments = [] {
        int n = 0;
        for (const std::string& line : RecordLines()) {
            if (line.rfind(" COMMENT:", 0) == 0 && line.find(" End") != std::string::npos) ++n;
        }
        return n;
    }();
    // The end comment belongs to the finished game itself and is expected whichever key leaves the
    // screen.
    EXPECT_EQ(endComments, c.Code == EndCode::GameOver ? 1 : 0);
    // The closing line is written only on leaving the program: END after a finished game, BRAKE
    // when the game was still going. A new game or the editor writes neither.
    EXPECT_EQ(CountLinesStartingWith("     END:"),
              c.Expected == Outcome::Quits && c.Code == EndCode::GameOver ? 1 : 0);
    EXPECT_EQ(CountLinesStartingWith("   BRAKE:"),
              c.Expected == Outcome::Quits && c.Code != EndCode::GameOver ? 1 : 0);
}

// After a finished game the screen ignores keys it does not know, so that case sends four of them
// before Home. For the two requests any key other than the confirming one, Esc for quitting and
// Home for a new game, returns to the game.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, EndScreenKeys,
    testing::Values(
        KeyCase{"GameOverEscQuits", EndCode::GameOver, {Esc}, Outcome::Quits, 0},
        KeyCase{"GameOverHomeNewGame", EndCode::GameOver, {Home}, Outcome::NewGame, 0},
        KeyCase{"GameOverPageUpQueuesEditor", EndCode::GameOver, {PageUp}, Outcome::SetupNext, 0},
        KeyCase{"GameOverOtherKeysKeepWaiting",
                EndCode::GameOver,
                {"x", Up, Space, Enter, Home},
                Outcome::NewGame,
                0},
        KeyCase{"QuitEscQuitsResumable", EndCode::QuitRequest, {Esc}, Outcome::Quits, 1},
        KeyCase{"QuitHomeGoesOn", EndCode::QuitRequest, {Home}, Outcome::GoesOn, -1},
        KeyCase{"QuitPageUpGoesOn", EndCode::QuitRequest, {PageUp}, Outcome::GoesOn, -1},
        KeyCase{"QuitOtherKeyGoesOn", EndCode::QuitRequest, {"x"}, Outcome::GoesOn, -1},
        KeyCase{"NewGameEscGoesOn", EndCode::NewGameRequest, {Esc}, Outcome::GoesOn, -1},
        KeyCase{"NewGameHomeNewGame", EndCode::NewGameRequest, {Home}, Outcome::NewGame, 2},
        KeyCase{"NewGamePageUpGoesOn", EndCode::NewGameRequest, {PageUp}, Outcome::GoesOn, -1},
        KeyCase{
            "NewGameOtherKeyGoesOn", EndCode::NewGameRequest, {Backspace}, Outcome::GoesOn, -1}),
    CaseName());

using EndScreenTest = GameFixture;

TEST_F(EndScreenTest, QuitRequestAtTheWaitActsAsEsc) {
    StartGame();
    // No key is scripted, so the wait itself meets the quit request. It must save a resumable game
    // and write the BRAKE line just as Esc does.
    HeadlessRequestQuit();
    EXPECT_THROW(EndScreen(EndCode::QuitRequest), ProgramEnd);
    EXPECT_EQ(SavedFlag(), 1);
    EXPECT_EQ(CountLinesStartingWith("   BRAKE:"), 1);
}

TEST_F(EndScreenTest, FarewellScreenAndSpeedLine) {
    StartGame();
    // The speed line shows the inverse: 1 / 0.0005 = 2000 moves a second.
    G.SecondsPerPosition = 0.0005;
    ScriptKeys({Esc});
    EXPECT_THROW(EndScreen(EndCode::QuitRequest), ProgramEnd);

    EXPECT_EQ(TextScreenText(0), "Thank You for playing MORVELIN chess!");
    EXPECT_EQ(TextScreenInk(0), 14);
    EXPECT_EQ(TextScreenText(1), "");
    EXPECT_EQ(TextScreenText(2), "Search out the newest version on INTERNET");
    EXPECT_EQ(TextScreenInk(2), 10);
    for (int row = 3; row < TextScreenRows; ++row)
        EXPECT_EQ(TextScreenText(row), "") << row;

    const std::vector<std::string> lines = RecordLines();
    // Stops the test here if lines are missing, because size() - 2 is unsigned and would wrap
    // round to a huge index.
    ASSERT_GE(lines.size(), 2u);
    // The order matters: the closing line comes first and the speed line is the last of the
    // record.
    EXPECT_EQ(lines[lines.size() - 2].rfind("   BRAKE:", 0), 0u);
    EXPECT_EQ(lines.back().rfind("   SPEED:", 0), 0u);
    EXPECT_NE(lines.back().find(" 2000 moves/sek."), std::string::npos) << lines.back();
}

TEST_F(EndScreenTest, NoSpeedLineBeforeAnyTimedSearch) {
    StartGame();
    // SecondsPerPosition is left as StartGame has it, with no search timed, so the END line must
    // be the last one.
    ScriptKeys({Esc});
    EXPECT_THROW(EndScreen(EndCode::GameOver), ProgramEnd);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("     END:", 0), 0u);
    EXPECT_EQ(CountLinesStartingWith("   SPEED:"), 0);
}

TEST_F(EndScreenTest, FormatMismatchNotice) {
    ScriptKeys({"k"});
    EXPECT_THROW(EndScreen(EndCode::OtherFormat), ProgramEnd);
    EXPECT_FALSE(QuitRequested());
    EXPECT_TRUE(TheScreen.TextMode);
    // Text and ink of each row from the top; -1 marks a blank row whose ink is not checked.
    const std::vector<std::pair<std::string, int>> expected = {
        {"This is newer version of MORVELIN", 14},
        {"", -1},
        {"Old 'TILANNE.BIN' is killed !", 12},
        {"", -1},
        {"PS.Read README.TXT", 11},
        {"", -1},
        {"Press any key...", 7}};
    for (size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(TextScreenText(static_cast<int>(row)), expected[row].first) << row;
        if (expected[row].second >= 0) {
            EXPECT_EQ(TextScreenInk(static_cast<int>(row)), expected[row].second) << row;
        }
    }
    // No game was started, so the notice must leave neither a record nor a saved game behind.
    EXPECT_FALSE(std::filesystem::exists("lastgame.txt"));
    EXPECT_FALSE(std::filesystem::exists("tilanne.bin"));
}

TEST_F(EndScreenTest, ErrorScreenShowsTheNumberBetweenBlanks) {
    ScriptKeys({"k"});
    EXPECT_THROW(EndScreen(EndCode::RunTimeError, 61), ProgramEnd);
    EXPECT_FALSE(QuitRequested());
    // Reads 15 raw cells so that the blanks count too: "Error nro: " fills cells 0 to 10, the
    // number 11 and 12, the printed blank is cell 13 and cell 14 is untouched.
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 15), "Error nro: 61  ");
    EXPECT_EQ(TextScreenInk(0), 14);
    // The blank after the number is printed: it carries the line's colour,
    // the untouched cell after it the screen's.
    EXPECT_EQ(TheScreen.TextAttrs[0][13] & 0x0F, 14);
    EXPECT_EQ(TheScreen.TextAttrs[0][14] & 0x0F, 7);
    EXPECT_EQ(TextScreenText(1), "");
    EXPECT_EQ(TextScreenText(2), "PS.Read README.TXT");
    EXPECT_EQ(TextScreenInk(2), 11);
    EXPECT_EQ(TextScreenText(4), "Press any key...");
    EXPECT_EQ(TextScreenInk(4), 7);
    EXPECT_FALSE(std::filesystem::exists("lastgame.txt"));
    EXPECT_FALSE(std::filesystem::exists("tilanne.bin"));
}

TEST_F(EndScreenTest, FailureInTheFarewellIsNotSwallowed) {
    StartGame();
    // A directory with the record's name keeps the file from being opened for writing, so the
    // farewell fails. The failure must reach the caller as RunTimeFailure and not be replaced by
    // the normal ProgramEnd.
    std::filesystem::create_directory("lastgame.txt");
    ScriptKeys({Esc});
    EXPECT_THROW(EndScreen(EndCode::QuitRequest), RunTimeFailure);
}

} // namespace
