// SPDX-License-Identifier: GPL-3.0-or-later
// Games ended other than through the end screens, through the program's own
// main loop: killed (the game runs in a child process that dies of SIGKILL
// at a chosen moment), quit while the computer thinks, left with a PGN file
// one step behind the saved game or with an append to games.pgn that failed
// or was cut short, and started a second time in a directory in use. The
// next start must find every move the game had made, each in its place.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "files/pgn.h"
#include "support/pgn_readers.h"
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

// Deep inside the computer's think: it asks for input after every move it
// examines, and no answer comes quicker than this.
constexpr int64_t WellIntoTheThink = 3000;
const std::string QuietMiddleGame =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 4";

// How a start ends from outside once its script is used up: when the game
// waits for a key, or after it has asked that many times for input.
struct End {
    HeadlessEnd How = HeadlessEnd::Quit;
    int64_t AfterQuestions = -1;
};

class LostGameTest : public PlayFixture {
  protected:
    static std::vector<ScriptedKey> Script(const std::vector<std::string>& keys) {
        return IdleScript(keys);
    }
    static int Run(const std::vector<ScriptedKey>& script, End end = {}) {
        return RunScripted(script, end.How, end.AfterQuestions);
    }
    static int Run(const PlayerKeys& keys, End end = {}) { return Run(Script(keys.List), end); }
    static bool RunKilled(const std::vector<ScriptedKey>& script, int64_t afterQuestions = -1) {
        return RunScriptedAndKilled(script, afterQuestions);
    }

    // The player takes a minute before the first key after the title, so
    // that the computer's allowance for its answer is a minute too.
    static std::vector<ScriptedKey> SlowScript(const PlayerKeys& keys) {
        std::vector<ScriptedKey> script = Script(keys.List);
        if (script.size() > 1) script[1].AfterSeconds = 60;
        return script;
    }

    // The game goes on at the next start from the position; nothing of it
    // is in lastgame.pgn yet.
    static void SaveResumable(const std::string& fen, int16_t playerIsBlack = 0) {
        SetUpPosition(fen, playerIsBlack);
        G.PlyCount = 20;
        G.GamePhase = 1;
        SaveGame(ResumableGameFlag);
        FullReset();
    }

    static int16_t SavedWord(size_t offset) {
        const std::string bytes = FileText("tilanne.bin");
        if (bytes.size() < offset + 2) return -32768;
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                                    (static_cast<uint8_t>(bytes[offset + 1]) << 8));
    }

    // The move and comment lines the latest start added to the record.
    static std::vector<std::string> LinesOfTheLastStart() {
        std::vector<std::string> added;
        for (const std::string& line : RecordLines()) {
            if (line.rfind("CONTINUE:", 0) == 0 || line.rfind("   START:", 0) == 0) added.clear();
            if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0) {
                added.push_back(line);
            }
        }
        return added;
    }

    static PgnGame GameIn(const std::string& path) {
        PgnGame game;
        std::string error;
        EXPECT_TRUE(ReadPgnText(FileText(path), game, error)) << path << ": " << error;
        return game;
    }

    static std::vector<ReadGame> KeptGames() {
        std::vector<ReadGame> games;
        if (!std::filesystem::exists("games.pgn")) return games;
        EXPECT_EQ(ReadWithOtherReaders("games.pgn", games), "");
        return games;
    }

    static void ExpectReadersAgree() {
        EXPECT_EQ(PgnFaults(PositionFen()), "") << FileText("lastgame.pgn") << "\n--- games.pgn\n"
                                                << FileText("games.pgn");
    }

    static PgnGame GameOfMoves(const std::vector<std::string>& sans) {
        PgnGame game;
        game.Date = "2026.01.02";
        game.White = {PgnPlayerName};
        game.Black = {PgnProgramName};
        for (const std::string& san : sans)
            game.Moves.push_back({san, ""});
        return game;
    }
};

const std::vector<ScriptedKey> LeaveAtOnce = {{"t", Idle}, {Esc, 0}, {Esc, 0}};

TEST_F(LostGameTest, GameKilledInPlayResumesAfterItsLastMove) {
    ASSERT_TRUE(RunKilled(Script(PlayerKeys().Play("e2e4").Play("d2d4").List)));
    ASSERT_EQ(Run(LeaveAtOnce), 0);
    EXPECT_EQ(G.PlyCount, 4);
    EXPECT_EQ(Cell(5, 4), Pawn);
    EXPECT_EQ(Cell(4, 4), Pawn);
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(CountLinesStartingWith("CONTINUE:"), 1);
    EXPECT_EQ(GameIn("lastgame.pgn").Moves.size(), 4u);
    ExpectReadersAgree();
}

TEST_F(LostGameTest, GameKilledWhileTheComputerThinksGoesOnWithItsAnswer) {
    SaveResumable(QuietMiddleGame);
    ASSERT_TRUE(RunKilled(SlowScript(PlayerKeys().Play("d2d3")), WellIntoTheThink));
    EXPECT_EQ(SavedWord(154), -1) << "saved with the computer to move";
    ASSERT_EQ(Run(Script({"t", Esc, Esc})), 0);
    const std::vector<std::string> added = LinesOfTheLastStart();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind("COMPUTER:     11.", 0), 0u) << added[0];
    EXPECT_EQ(G.PlyCount, 22);
    EXPECT_EQ(GameIn("lastgame.pgn").Moves.size(), 2u);
    ExpectReadersAgree();
}

// The window's close, SIGTERM, SIGINT, SIGHUP and a lost window all come as
// the one quit request.
TEST_F(LostGameTest, QuitWhileTheComputerThinksPlaysAndRecordsNothing) {
    SaveResumable(QuietMiddleGame);
    ASSERT_EQ(Run(SlowScript(PlayerKeys().Play("d2d3")), End{HeadlessEnd::Quit, WellIntoTheThink}),
              0);
    EXPECT_EQ(CountLinesStartingWith("COMPUTER:"), 0);
    EXPECT_EQ(CountLinesStartingWith(" COMMENT:"), 0);
    EXPECT_EQ(CountLinesStartingWith("   BRAKE:"), 1);
    EXPECT_TRUE(HeadlessTones().empty()) << "no move was played";
    EXPECT_EQ(SavedWord(6), ResumableGameFlag);
    EXPECT_EQ(SavedWord(154), -1);
    EXPECT_EQ(SavedWord(172), 21);
    const PgnGame game = GameIn("lastgame.pgn");
    ASSERT_EQ(game.Moves.size(), 1u);
    EXPECT_EQ(game.Moves[0].San, "d3");

    ASSERT_EQ(Run(Script({"t", Esc, Esc})), 0);
    const std::vector<std::string> added = LinesOfTheLastStart();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].rfind("COMPUTER:     11.", 0), 0u) << added[0];
    EXPECT_EQ(added[0].find("(force using)"), std::string::npos) << added[0];
    ExpectReadersAgree();
}

// A game of twelve plies in lastgame.pgn, the saved game two plies into
// another: the twelve go to games.pgn as an unfinished game before the
// resumed one starts afresh.
TEST_F(LostGameTest, LastGameThatIsNotTheResumedOneIsKeptFirst) {
    const PgnGame twelve = GameOfMoves(
        {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5"});
    WriteFile("lastgame.pgn", PgnText(twelve) + "\n");
    SaveResumable("rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2");
    ASSERT_EQ(Run(LeaveAtOnce), 0);
    const std::vector<ReadGame> kept = KeptGames();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Plies, 12);
    EXPECT_EQ(kept[0].Result, "*");
    EXPECT_TRUE(GameIn("lastgame.pgn").Moves.empty());
    ExpectReadersAgree();
}

// The saved game is written first; an end before lastgame.pgn followed
// leaves the file one step behind, and the next start catches up.
TEST_F(LostGameTest, LastGameOneStepBehindTheSavedGameCatchesUp) {
    const std::string afterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
    struct Case {
        const char* What;
        std::vector<std::string> InFile;
        int16_t PlayerIsBlack;
        std::string White;
        size_t Moves;
    };
    const Case cases[] = {
        {"the computer's answer", {"e4"}, 0, "Player", 2},
        {"a change of sides", {"e4", "e5"}, 1, "Player, then MORVELIN v:6.8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove("games.pgn");
        WriteFile("lastgame.pgn", PgnText(GameOfMoves(c.InFile)) + "\n");
        SaveResumable(afterE4E5, c.PlayerIsBlack);
        ASSERT_EQ(Run(LeaveAtOnce), 0);
        EXPECT_FALSE(std::filesystem::exists("games.pgn")) << FileText("games.pgn");
        const std::string text = FileText("lastgame.pgn");
        EXPECT_NE(text.find("[White \"" + c.White + "\"]"), std::string::npos) << text;
        EXPECT_EQ(GameIn("lastgame.pgn").Moves.size(), c.Moves) << text;
        ExpectReadersAgree();
    }
}

// Error 61 while Home Home appends the game: the game stays where it was,
// saved and in lastgame.pgn, and the next start goes on with it.
TEST_F(LostGameTest, FailedAppendOfANewGameLeavesTheGameToResume) {
    std::string kept;
    for (int i = 0; i < 40; ++i)
        kept += PgnText(GameOfMoves({"d4", "d5"})) + "\n";
    WriteFile("games.pgn", kept);
    int status = -1;
    {
        const FileSizeLimit limit(kept.size() + 10);
        status = Run(PlayerKeys().Play("e2e4").Then({Home, Home, " "}));
    }
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 14), "Error nro: 61 ");
    EXPECT_EQ(FileText("games.pgn"), kept);
    EXPECT_EQ(SavedWord(6), ResumableGameFlag);

    ASSERT_EQ(Run(LeaveAtOnce), 0);
    EXPECT_EQ(G.PlyCount, 2) << "the game resumes";
    EXPECT_EQ(GameIn("lastgame.pgn").Moves.size(), 2u);
    ASSERT_EQ(Run(Script({"t", Home, Home, Esc, Esc})), 0);
    const std::vector<ReadGame> games = KeptGames();
    ASSERT_EQ(games.size(), 41u);
    EXPECT_EQ(games.back().Plies, 2);
}

// An append killed half-way leaves its journal; the next start cuts
// games.pgn back and appends the game, still in lastgame.pgn, whole.
TEST_F(LostGameTest, AppendCutShortByAKillIsMadeWholeAtTheNextStart) {
    const std::string kept = PgnText(GameOfMoves({"d4", "d5"})) + "\n";
    const std::string game = PgnText(GameOfMoves({"e4", "e5", "Nf3"})) + "\n";
    WriteFile("lastgame.pgn", game);
    SetUpPosition(InitialFen, 0);
    SaveGame(2); // the new game was asked for before the append
    WriteFile("games.pgn", kept);
    struct stat info {};
    ASSERT_EQ(stat("games.pgn", &info), 0);
    WriteFile(".games.pgn.append",
              std::to_string(info.st_size) + " " +
                  std::to_string(static_cast<unsigned long long>(info.st_ino)) + "\n");
    WriteFile("games.pgn", kept + game.substr(0, game.size() / 2));
    ASSERT_EQ(Run(LeaveAtOnce), 0);
    EXPECT_EQ(FileText("games.pgn"), kept + game);
    EXPECT_FALSE(std::filesystem::exists(".games.pgn.append"));
    EXPECT_TRUE(GameIn("lastgame.pgn").Moves.empty());
}

// The history's newest entry says the player is to move; a word 154 of -1
// must not give the computer a second move in a row.
TEST_F(LostGameTest, DamagedSideWordDoesNotGiveTheComputerTwoMoves) {
    ASSERT_EQ(Run(PlayerKeys().Play("e2e4").Then({Esc, Esc})), 0);
    ASSERT_EQ(G.PlyCount, 2);
    std::string bytes = FileText("tilanne.bin");
    ASSERT_GE(bytes.size(), 186u);
    bytes[154] = '\xff';
    bytes[155] = '\xff';
    WriteFile("tilanne.bin", bytes);
    ASSERT_EQ(Run(Script({"t", Esc, Esc})), 0);
    EXPECT_TRUE(LinesOfTheLastStart().empty());
    EXPECT_EQ(G.SideToMove, 1);
}

// The player's move fills the history: game over. Page Up, Esc in the
// editor, and Esc Esc typed at once leave the game to be resumed; resumed,
// it is over again. It is in games.pgn once.
TEST_F(LostGameTest, GameEndedByTheFullHistoryIsKeptOnce) {
    SetUpPosition(InitialFen, 0);
    for (int i = 0; i < HistorySize - 1; ++i)
        ASSERT_TRUE(RecordPosition());
    G.PlyCount = 150;
    SaveGame(ResumableGameFlag);
    FullReset();
    std::vector<ScriptedKey> keys = Script(PlayerKeys().Play("g1f3").Then({PageUp, Esc}).List);
    keys.insert(keys.end(), {{Esc, 0}, {Esc, 0}});
    ASSERT_EQ(Run(keys), 0);
    ASSERT_EQ(KeptGames().size(), 1u);
    ASSERT_EQ(SavedWord(6), ResumableGameFlag);
    ASSERT_EQ(Run(Script({"t", Esc})), 0);
    EXPECT_EQ(CountLinesStartingWith(" COMMENT:      End"), 2) << "over again";
    EXPECT_EQ(KeptGames().size(), 1u) << FileText("games.pgn");
}

TEST_F(LostGameTest, SecondCopyInADirectoryInUseLeavesEveryFileAlone) {
    ASSERT_EQ(Run(PlayerKeys().Play("e2e4").Then({Esc, Esc})), 0);
    const int lock = open(GameDirectoryLockPath, O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the first copy holds it";
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        before[entry.path().filename()] = FileText(entry.path());

    ASSERT_EQ(Run(Script({"t", Esc, Esc})), 0);
    close(lock);
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 46),
              "MORVELIN is already running in this directory.");
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        after[entry.path().filename()] = FileText(entry.path());
    EXPECT_EQ(after, before);

    ASSERT_EQ(Run(LeaveAtOnce), 0);
    EXPECT_EQ(G.PlyCount, 2) << "with the lock free the game is there";
}

} // namespace
