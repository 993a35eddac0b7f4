// SPDX-License-Identifier: GPL-3.0-or-later
// The window title says in words what the game waits for, in every state
// that waits for a key; read through the test backend while the whole
// program runs on scripted keys.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/game_fixture.h"
#include "support/new_game_position.h"

namespace {

using namespace KeyText;
const std::string TitleKey = "t";

const std::string Name = "MORVELIN — ";
const std::string PressAnyKey = Name + "press any key";
const std::string YourMove = Name + "your move";
const std::string Check = Name + "check";
const std::string PieceChosen = Name + "your move, piece chosen: Enter on its target square";
const std::string Thinking = Name + "the computer is thinking (Space: move now)";
const std::string QuitQuestion = Name + "quit? Esc again to quit, any other key to go on";
const std::string NewGameQuestion =
    Name + "new game? Home again for a new game, any other key to go on";
const std::string PlayingMove = Name + "playing your move";
const std::string GameOverKeys = " (Esc: quit, Home: new game, Page Up: board setup)";
const std::string YouWin = Name + "checkmate, you win" + GameOverKeys;
const std::string YouLose = Name + "checkmate, you lose" + GameOverKeys;
const std::string Stalemate = Name + "stalemate" + GameOverKeys;
const std::string HistoryFull = Name + "game over, the position history is full" + GameOverKeys;
const std::string MovablePieces = Name + "the lit pieces can move (any key)";
const std::string Destinations = Name + "the piece can go to the lit squares (any key)";
const std::string Promotion = Name + "promote to? Up, Down: choose, Enter: take";
const std::string BoardSetup = Name + "board setup (Page Down: play, Esc: back)";
std::string SetupRefused(const std::string& reason) {
    return Name + "board setup, cannot play: " + reason + " (Page Down: play, Esc: back)";
}
const std::string MateDepth = Name + "mate in how many moves? 1 to 9, 0: normal play";
const std::string OtherFormat = Name + "old saved game deleted (any key ends)";
const std::string ErrorScreen = Name + "error (any key ends)";
const std::string Farewell = Name + "thank you for playing (any key closes)";

class WindowTitleTest : public GameFixture {
  protected:
    // A game left with Esc in this position (the player white, to move),
    // which the next start resumes; with a full position history when asked.
    static void SaveResumable(const std::string& fen, bool fullHistory = false) {
        FullReset();
        std::string error;
        ASSERT_TRUE(SetUpAsNewGame(fen, 0, error)) << error;
        G.GamePhase = OutOfBookPhase;
        G.PlyCount = 20;
        if (fullHistory) {
            while (RecordPosition()) {
            }
        }
        SaveGame(ResumableGameFlag);
        FullReset();
    }

    // The titles shown while the program runs on these keys.
    static std::vector<std::string> TitlesWithKeys(const std::vector<std::string>& keys) {
        EXPECT_EQ(RunWithKeys(keys), 0);
        return HeadlessTitles();
    }
};

// The keys the cursor of a resumed game (on e3) needs to reach a square and
// press Enter there.
std::vector<std::string> CursorFromE3(int col, int row) {
    std::vector<std::string> keys;
    for (int c = 5; c > col; --c)
        keys.push_back(Left);
    for (int c = 5; c < col; ++c)
        keys.push_back(Right);
    for (int r = 3; r > row; --r)
        keys.push_back(Down);
    for (int r = 3; r < row; ++r)
        keys.push_back(Up);
    keys.push_back(Enter);
    return keys;
}

TEST_F(WindowTitleTest, EveryWaitOfAnOrdinaryGameIsPutInWords) {
    const std::vector<std::string> keys = {
        TitleKey, Esc,   "x",   // a quit not confirmed
        Enter,    "y",          // e3 is empty: the movable pieces are shown
        Down,     Enter,        // e2 chosen
        Enter,    "w",          // e2 is no target: its targets are shown
        Up,       Up,    Enter, // e2-e4; the computer answers
        Home,     "z",          // a new game not confirmed
        Esc,      Esc};
    EXPECT_EQ(TitlesWithKeys(keys),
              (std::vector<std::string>{PressAnyKey, YourMove, QuitQuestion, YourMove,
                                        MovablePieces, YourMove, PieceChosen, Destinations,
                                        PieceChosen, PlayingMove, Thinking, YourMove,
                                        NewGameQuestion, YourMove, QuitQuestion, Farewell}));
}

// The title leaves "piece chosen" the moment the target is entered, before
// the taken piece's two-second animation, not after it.
TEST_F(WindowTitleTest, TitleChangesAsTheMoveIsEnteredBeforeTheCaptureIsShown) {
    SaveResumable("4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1");
    const std::vector<std::string> titles =
        TitlesWithKeys({TitleKey, Down, Enter, Up, Left, Enter, Esc, Esc});
    const std::vector<double>& seconds = HeadlessTitleSeconds();
    ASSERT_EQ(titles.size(), seconds.size());
    size_t playing = 0;
    while (playing < titles.size() && titles[playing] != PlayingMove)
        ++playing;
    ASSERT_LT(playing + 1, titles.size());
    EXPECT_EQ(titles[playing - 1], PieceChosen);
    EXPECT_EQ(titles[playing + 1], Thinking);
    EXPECT_GE(seconds[playing + 1] - seconds[playing], 2.0) << "the animation came first";
}

// Page Down on a position the editor refuses says why in the title, in the
// words of the check that refused it; the next key brings the editor's own
// title back. The cursor of a new game stands on e3.
TEST_F(WindowTitleTest, RefusedSetupSaysWhy) {
    struct Case {
        const char* Reason;
        std::vector<std::string> Edit; // after Page Up, before Page Down
    };
    auto keys = [](std::initializer_list<std::pair<std::string, int>> runs) {
        std::vector<std::string> list;
        for (const auto& [key, times] : runs)
            list.insert(list.end(), static_cast<size_t>(times), key);
        return list;
    };
    const Case cases[] = {
        {"each side needs exactly one king", keys({{Up, 5}, {Enter, 2}})},
        {"a pawn on the first or last row", keys({{Down, 1}, {Enter, 1}, {Up, 6}, {Enter, 1}})},
        {"a side has more than 8 pawns",
         keys({{Left, 5}, {Down, 2}, {Enter, 1}, {Right, 5}, {Up, 2}, {Enter, 1}})},
        {"a side has more than 15 pieces and pawns besides its king",
         keys({{Left, 5}, {Down, 1}, {Enter, 1}, {Right, 5}, {Up, 1}, {Enter, 1}})},
        {"the side not to move is in check",
         keys({{Up, 5}, {Left, 1}, {Enter, 1}, {Down, 6}, {Right, 1}, {Enter, 1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        TearDown();
        SetUp();
        std::vector<std::string> list = {TitleKey, PageUp};
        list.insert(list.end(), c.Edit.begin(), c.Edit.end());
        list.insert(list.end(), {PageDown, Down, Esc, Esc, Esc});
        const std::vector<std::string> titles = TitlesWithKeys(list);
        const std::vector<std::string> expected = {BoardSetup, SetupRefused(c.Reason), BoardSetup,
                                                   YourMove,   QuitQuestion,           Farewell};
        ASSERT_GE(titles.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(titles.end() - static_cast<long>(expected.size()),
                                           titles.end()),
                  expected);
    }
}

// Positions resumed from a saved game (or other starts), each with the keys
// that lead to the states and the titles that must follow one another.
TEST_F(WindowTitleTest, CheckGameEndsPromotionSetupAndNoticesAreNamed) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        std::vector<std::string> Keys; // after the title key
        std::vector<std::string> Titles;
    };
    auto then = [](std::vector<std::string> keys, const std::vector<std::string>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    auto resumed = [](const char* fen, bool fullHistory = false) {
        return [fen, fullHistory] { SaveResumable(fen, fullHistory); };
    };
    const Case cases[] = {
        {"in check",
         resumed("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1"),
         {Esc, Esc},
         {PressAnyKey, Check, QuitQuestion, Farewell}},
        {"mated",
         resumed("4k3/8/8/8/8/8/3qq3/4K3 w - - 0 1"),
         {Enter, Esc},
         {Check, YouLose, Farewell}},
        {"stalemated",
         resumed("7k/8/8/8/8/1q6/8/K7 w - - 0 1"),
         {Enter, Esc},
         {YourMove, Stalemate, Farewell}},
        {"mating",
         resumed("7k/8/6K1/8/8/8/8/1Q6 w - - 0 1"),
         then(CursorFromE3(2, 1), then(std::vector<std::string>(7, Up), {Enter, Esc})),
         {YourMove, PieceChosen, PlayingMove, Thinking, YouWin, Farewell}},
        {"promoting",
         resumed("7k/P7/8/8/8/8/8/K7 w - - 0 1"),
         then(CursorFromE3(1, 7), {Up, Enter, Enter, Esc, Esc}),
         {PieceChosen, PlayingMove, Promotion, Thinking, YourMove, QuitQuestion, Farewell}},
        {"the history full",
         resumed("7k/8/8/8/8/8/8/K5R1 w - - 0 1", true),
         then(CursorFromE3(7, 1), {Up, Enter, Esc}),
         {PieceChosen, PlayingMove, HistoryFull, Farewell}},
        {"board setup",
         [] {},
         {PageUp, PageDown, "0", Esc, Esc},
         {YourMove, BoardSetup, MateDepth, Thinking, YourMove, QuitQuestion, Farewell}},
        {"saved game of another format",
         [] {
             std::string older(186, '\0');
             older[6] = 1;
             older[8] = 67;
             WriteFile("tilanne.bin", older);
         },
         {"k"},
         {PressAnyKey, OtherFormat}},
        {"run-time error",
         [] { std::filesystem::create_directory("lastgame.txt"); },
         {"k"},
         {PressAnyKey, ErrorScreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh directory, backend and game for every case.
        TearDown();
        SetUp();
        c.Prepare();
        const std::vector<std::string> titles = TitlesWithKeys(then({TitleKey}, c.Keys));
        size_t next = 0;
        for (const std::string& title : titles)
            if (next < c.Titles.size() && title == c.Titles[next]) ++next;
        EXPECT_EQ(next, c.Titles.size())
            << "missing: " << (next < c.Titles.size() ? c.Titles[next] : "");
    }
}

} // namespace
