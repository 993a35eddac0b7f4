// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program driven by scripted keys: the loop over games, the key
// dispatch, the sequence around the setup editor and the run-time error trap.
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/game_fixture.h"
#include "support/case_name.h"

namespace {

using namespace KeyText;
const std::string TitleKey = "t";

using ProgramTest = GameFixture;

void ExpectEndedWithBrake() {
    const std::vector<std::string> lines = RecordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("   BRAKE:", 0), 0u) << lines.back();
    EXPECT_EQ(CountLinesStartingWith("     END:"), 0);
    EXPECT_EQ(GameFixture::SavedFlag(), 1);
}

// The stalemated player: king a1, computer's queen b3 and king h8.
void PlaceStalemate() {
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row)
            Cell(col, row) = 0;
    }
    Cell(1, 1) = King;
    Cell(2, 3) = -Queen;
    Cell(8, 8) = -King;
    for (int side : {-1, 1}) {
        for (int direction : {-1, 1})
            CastleRightOf(side, direction) = 0;
    }
}

TEST_F(ProgramTest, EscThenEscEndsWithAResumableGame) {
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    ExpectEndedWithBrake();
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind(" PROGRAM:", 0), 0u);
    EXPECT_EQ(lines[3].rfind("   START:", 0), 0u);
    EXPECT_EQ(TextScreenText(0), "Thank You for playing MORVELIN chess!");
}

// A player who started the game from a desktop sees the farewell in the
// window: it stays until a key is pressed or five seconds have passed (or
// the window is closed, tests/e2e), and the game is saved before it shows.
TEST_F(ProgramTest, FarewellStaysInTheWindowUntilAKeyTheCloseOrFiveSeconds) {
    struct Case {
        const char* Name;
        std::vector<ScriptedKey> After; // keys after Esc, Esc
        double AtLeast, AtMost;         // seconds the farewell is shown
    };
    const double idle = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a key after three seconds", {{"x", 3.0}}, 3.0, 3.1},
        {"no key for a minute", {{"x", 60.0}}, 5.0, 5.1},
        {"no more keys", {}, 5.0, 5.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh directory, backend and game for every case.
        TearDown();
        SetUp();
        std::vector<ScriptedKey> keys = {{TitleKey, idle}, {Esc, idle}, {Esc, idle}};
        keys.insert(keys.end(), c.After.begin(), c.After.end());
        HeadlessScriptKeys(keys);
        HeadlessSetClockStep(0);
        char name[] = "morvelin";
        char* argv[] = {name, nullptr};
        const uint64_t start = PlatformMilliseconds();
        EXPECT_EQ(RunProgram(1, argv), 0);
        const double seconds = static_cast<double>(PlatformMilliseconds() - start) / 1000.0;
        EXPECT_GE(seconds, c.AtLeast);
        EXPECT_LE(seconds, c.AtMost);
        EXPECT_TRUE(TheScreen.TextMode);
        EXPECT_EQ(TextScreenText(0), "Thank You for playing MORVELIN chess!");
        EXPECT_EQ(SavedFlag(), 1);
    }
}

// A piece selected before Backspace would stand for another piece once the
// board has turned: Enter on an empty square would then play a move the
// player never chose. The change of sides drops the selection.
TEST_F(ProgramTest, ChangeOfSidesDropsTheSelection) {
    EXPECT_EQ(RunWithKeys({TitleKey, Down, Enter, Up, Backspace, Enter, Esc, Esc}), 0);
    EXPECT_EQ(CountLinesStartingWith("COMPUTER:"), 1);
    EXPECT_EQ(CountLinesStartingWith("  PLAYER:"), 0);
    EXPECT_EQ(G.SelectedCol, 0);
    EXPECT_EQ(G.SelectedRow, 0);
}

TEST_F(ProgramTest, EscThenAnotherKeyGoesOnWithTheGame) {
    // Were the game not going on, the keys after the other key would be
    // missing and the backend would have reported the player gone.
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, "q", Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    ExpectEndedWithBrake();
}

TEST_F(ProgramTest, HomeBeforeAnyMoveIsJustAnotherKey) {
    // Home as a new-game request would take the first Esc as "back to the
    // game" and leave the program waiting for one more key.
    EXPECT_EQ(RunWithKeys({TitleKey, Home, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    ExpectEndedWithBrake();
}

TEST_F(ProgramTest, ResumedGameContinuesTheRecord) {
    SaveGameAfterOneMovePair();
    WriteFile("lastgame.txt", "OLD\r\n");
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc}), 0);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "OLD");
    EXPECT_EQ(lines[1].rfind("CONTINUE:", 0), 0u);
    EXPECT_EQ(lines[2], "           c=Computer      p=Player");
    ExpectEndedWithBrake();
    EXPECT_EQ(SavedWord(172), 2);                    // PlyCount
    EXPECT_EQ(SavedWord(12 + 16 * 4 + 2 * 3), Pawn); // e4
}

TEST_F(ProgramTest, HomeHomeAfterAMoveStartsANewGameWithoutTheTitle) {
    SaveGameAfterOneMovePair();
    WriteFile("lastgame.txt", "OLD\r\n");
    // A title in the second game would eat the first Esc.
    EXPECT_EQ(RunWithKeys({TitleKey, Home, Home, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    const std::vector<std::string> lines = RecordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(" PROGRAM:", 0), 0u);
    EXPECT_EQ(CountLinesStartingWith("CONTINUE:"), 0);
    ExpectEndedWithBrake();
    EXPECT_EQ(SavedWord(172), 0);
    EXPECT_EQ(SavedWord(12 + 16 * 4 + 2 * 1), Pawn); // e2 again
}

TEST_F(ProgramTest, GameLeftWithEscIsResumedAtTheNextStart) {
    EXPECT_EQ(RunWithKeys({TitleKey, Down, Enter, Up, Up, Enter, Esc, Esc}), 0);
    ASSERT_EQ(CountLinesStartingWith("COMPUTER:"), 1);
    HeadlessReset();
    FullReset();
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());

    std::vector<std::string> kinds;
    for (const std::string& line : RecordLines()) {
        const std::string kind = line.substr(0, 9);
        if (kind == "   START:" || kind == "  PLAYER:" || kind == "COMPUTER:" ||
            kind == "   BRAKE:" || kind == "CONTINUE:" || kind == "   BOARD:") {
            kinds.push_back(kind);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"   START:", "  PLAYER:", "COMPUTER:", "   BRAKE:",
                                               "CONTINUE:", "   BOARD:", "   BRAKE:"}));
    EXPECT_EQ(SavedWord(172), 2);
    EXPECT_EQ(SavedWord(12 + 16 * 4 + 2 * 3), Pawn); // e4 stays
}

TEST_F(ProgramTest, AfterAMovePairHomeHomeStartsANewGame) {
    // e2-e4, the computer replies, then a new game, which is left at once.
    EXPECT_EQ(RunWithKeys({TitleKey, Down, Enter, Up, Up, Enter, Home, Home, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CountLinesStartingWith("  PLAYER:"), 0);
    EXPECT_EQ(CountLinesStartingWith("   START:"), 1);
    ExpectEndedWithBrake();
    EXPECT_EQ(SavedWord(172), 0);
}

TEST_F(ProgramTest, EqualColourBasesFromASavedGameAreReset) {
    G.PlayerColourBase = 40;
    G.ComputerColourBase = 40;
    G.ModeText = NormalModeText;
    SaveGame(0);
    FullReset();
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc}), 0);
    EXPECT_EQ(SavedWord(2), 20);
    EXPECT_EQ(SavedWord(4), 0);
}

TEST_F(ProgramTest, CommandLineGoesIntoTheRecord) {
    ScriptKeys({TitleKey, Esc, Esc});
    char name[] = "morvelin", first[] = "abc", second[] = "Def";
    char* argv[] = {name, first, second, nullptr};
    EXPECT_EQ(RunProgram(3, argv), 0);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "   PARAM:     ABC DEF");
}

TEST_F(ProgramTest, RunTimeFailureShowsTheErrorScreen) {
    std::filesystem::create_directory("lastgame.txt");
    EXPECT_EQ(RunWithKeys({TitleKey, "k"}), 0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_TRUE(TheScreen.TextMode);
    const std::string shown = "Error nro: " + std::to_string(FailureNumberFromErrno(EISDIR)) + " ";
    EXPECT_EQ(std::string(TheScreen.TextChars[0], shown.size()), shown);
    EXPECT_EQ(TextScreenInk(0), 14);
    EXPECT_EQ(TextScreenText(4), "Press any key...");
    EXPECT_EQ(shown, "Error nro: 75 ");
    EXPECT_EQ(SavedFlag(), -99999); // nothing saved on this path
}

TEST_F(ProgramTest, FailureWhileSavingAtTheFarewellShowsItsNumber) {
    // A directory where the saved game belongs reads as no saved game, but
    // cannot be replaced by one.
    std::filesystem::create_directory("tilanne.bin");
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc, "k"}), 0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 14), "Error nro: 75 ");
    EXPECT_EQ(TextScreenText(4), "Press any key...");
    EXPECT_EQ(CountLinesStartingWith("   BRAKE:"), 0);
}

TEST_F(ProgramTest, SavedGameOfAnotherFormatEndsAndTheNextStartIsNew) {
    std::string older(186, '\0');
    older[6] = 1;  // resumable
    older[8] = 67; // the format of another version
    WriteFile("tilanne.bin", older);
    EXPECT_EQ(RunWithKeys({TitleKey, "k"}), 0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(TextScreenText(0), "This is newer version of MORVELIN");
    EXPECT_FALSE(std::filesystem::exists("tilanne.bin"));

    HeadlessReset();
    EXPECT_EQ(RunWithKeys({TitleKey, Esc, Esc}), 0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CountLinesStartingWith("   START:"), 1);
    ExpectEndedWithBrake();
}

// Closing the window or stopping the process at any wait ends the program
// exactly as Esc then Esc would.
struct QuitCase {
    const char* Name;
    bool Resumed;
    std::vector<std::string> Keys;
};
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.Name;
}

class QuitAtAnyWait : public GameFixture, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitAtAnyWait, EndsLikeEscEsc) {
    if (GetParam().Resumed) SaveGameAfterOneMovePair();
    EXPECT_EQ(RunWithKeys(GetParam().Keys), 0);
    EXPECT_TRUE(QuitRequested());
    ExpectEndedWithBrake();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, QuitAtAnyWait,
    testing::Values(QuitCase{"Title", false, {}}, QuitCase{"Board", false, {TitleKey}},
                    QuitCase{"QuitQuestion", false, {TitleKey, Esc}},
                    QuitCase{"NewGameQuestion", true, {TitleKey, Home}},
                    QuitCase{"Editor", false, {TitleKey, PageUp}},
                    QuitCase{"MateDepthBox", false, {TitleKey, PageUp, PageDown}}),
    CaseName());

TEST_F(ProgramTest, QuitRequestedBeforeTheStart) {
    HeadlessRequestQuit();
    EXPECT_EQ(RunWithKeys({TitleKey, Home, Enter}), 0);
    ExpectEndedWithBrake();
}

using SetupSequenceTest = GameFixture;

TEST_F(SetupSequenceTest, PageDownHandsTheMoveToTheComputer) {
    StartGame();
    ScriptKeys({PageDown, "a"});
    SetupSequence();
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.CursorCol, 6);
    EXPECT_EQ(G.CursorRow, 5);
    EXPECT_EQ(G.SelectedCol, 0);
    EXPECT_EQ(G.SelectedRow, 0);
    EXPECT_EQ(G.MoveListEnd, 21);
    EXPECT_EQ(SavedFlag(), 1);

    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].rfind("   SETUP:", 0), 0u);
    EXPECT_EQ(lines[1], "           c=Computer      p=Player");
    EXPECT_EQ(lines[23].rfind("CONTINUE:", 0), 0u);
    EXPECT_EQ(lines[24].rfind(" COMMENT:     Norm.", 0), 0u) << lines[24];
}

TEST_F(SetupSequenceTest, MateDepthIsNotedInTheRecord) {
    StartGame();
    ScriptKeys({PageDown, "7"});
    SetupSequence();
    EXPECT_EQ(G.ModeText, "Solve");
    const std::vector<std::string> lines = RecordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(" COMMENT:     S++/7", 0), 0u) << lines.back();
}

TEST_F(SetupSequenceTest, NoLegalMoveAfterTheEditorEndsTheGameAtOnce) {
    StartGame();
    PlaceStalemate();
    ScriptKeys({PageDown, "a", Home});
    SetupSequence();
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(SavedFlag(), 0);
    bool endSeen = false;
    for (const std::string& line : RecordLines()) {
        if (line.rfind(" COMMENT:", 0) == 0 && line.find(" End") != std::string::npos) {
            endSeen = true;
        }
        if (line.rfind("CONTINUE:", 0) == 0) {
            EXPECT_TRUE(endSeen) << "the game-over screen comes before the record goes on";
        }
    }
    EXPECT_TRUE(endSeen);
}

using GameLoopTest = GameFixture;

TEST_F(GameLoopTest, PageUpAtGameOverOpensTheEditorInTheNextPass) {
    StartGame();
    PlaceStalemate();
    // Enter finds no move: game over. Page Up queues the editor, Esc leaves
    // it with the stalemate back, which is over again at once; Esc quits.
    ScriptKeys({Enter, PageUp, Esc, Esc});
    EXPECT_THROW(GameLoop(), ProgramEnd);
    EXPECT_FALSE(QuitRequested());
    std::vector<std::string> kinds;
    for (const std::string& line : RecordLines()) {
        if (line.rfind(" COMMENT:", 0) == 0 && line.find(" End") != std::string::npos) {
            kinds.push_back("end comment");
        }
        if (line.rfind("   SETUP:", 0) == 0) kinds.push_back("setup");
        if (line.rfind("     END:", 0) == 0) kinds.push_back("end line");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"end comment", "setup", "end comment", "end line"}));
    EXPECT_EQ(SavedFlag(), 0);
}

TEST_F(GameLoopTest, QueuedKeyIsUsedOnce) {
    StartGame();
    G.PendingKey = PageUp;
    // The editor opens once and is left with Esc; then Esc, Esc quits.
    ScriptKeys({Esc, Esc, Esc});
    EXPECT_THROW(GameLoop(), ProgramEnd);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(CountLinesStartingWith("   SETUP:"), 1);
    EXPECT_EQ(CountLinesStartingWith("   BRAKE:"), 1);
}

TEST_F(GameLoopTest, HomeAfterAMoveAsksForANewGame) {
    StartGame();
    G.PlyCount = 1;
    ScriptKeys({Home, Home});
    GameLoop();
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(SavedFlag(), 2);
}

TEST_F(GameLoopTest, ArrowsMoveTheCursor) {
    StartGame();
    ScriptKeys({Up, Up, Left, Down, Right, Right, Right, Esc, Esc});
    EXPECT_THROW(GameLoop(), ProgramEnd);
    EXPECT_EQ(G.CursorCol, 7);
    EXPECT_EQ(G.CursorRow, 4);
}

} // namespace
