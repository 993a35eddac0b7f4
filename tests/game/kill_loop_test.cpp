// SPDX-License-Identifier: GPL-3.0-or-later
// kill -9 at random moments of a game played on random keys, start after
// start in one directory: every next start resumes the game as it stood
// after its last complete move (the record may show one move more, written
// just before the kill), lastgame.pgn holds that very game from its first
// move, both PGN files read cleanly with the readers we did not write, and
// no temporary file is left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/pgn.h"
#include "support/pgn_readers.h"
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

class KillLoopTest : public PlayFixture {};

// The move lines of the record's current game: after its start block.
int RecordedPlies() {
    int plies = 0;
    for (const std::string& line : RecordLines()) {
        if (line.rfind("   START:", 0) == 0) plies = 0;
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0) ++plies;
    }
    return plies;
}

std::string TemporaryFilesLeft() {
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        const bool temporary = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
        if (temporary || name == ".games.pgn.append") left += name + " ";
    }
    return left;
}

TEST_F(KillLoopTest, GameKilledAtRandomMomentsResumesEveryTime) {
    std::mt19937 random(18);
    const std::vector<std::string> keys = {Up,    Down,  Left,  Right, Enter,
                                           Enter, Enter, Enter, Space, Backspace};
    int unsaved = 0; // record lines of moves that a kill took before their save
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> script = {"t"};
        for (int i = 0; i < 600; ++i)
            script.push_back(keys[random() % keys.size()]);
        const int before = RecordedPlies();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            RunScripted(IdleScript(script));
            _exit(0);
        }
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 200));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const int recorded = RecordedPlies();
        const bool newGame = recorded < before;
        if (newGame) unsaved = 0;

        ASSERT_EQ(RunScripted({{"t", Idle}, {Esc, 0}, {Esc, 0}}), 0);
        EXPECT_EQ(TemporaryFilesLeft(), "");
        if (G.PlyCount == 0 && RecordedPlies() == 0) {
            unsaved = 0; // the game had ended: this start began a new one
        } else {
            const int behind = recorded - unsaved - G.PlyCount;
            EXPECT_TRUE(behind == 0 || behind == 1)
                << "the record holds " << recorded << " plies, " << unsaved
                << " of them never saved; the game resumed after " << G.PlyCount;
            unsaved += behind;
        }
        PgnGame game;
        std::string error;
        ASSERT_TRUE(ReadPgnText(FileText("lastgame.pgn"), game, error)) << error;
        EXPECT_EQ(game.StartFen, "") << "the game in lastgame.pgn was started afresh";
        EXPECT_EQ(game.Moves.size(), static_cast<size_t>(G.PlyCount));
        EXPECT_EQ(PgnFaults(PositionFen()), "") << FileText("lastgame.pgn") << "\n--- games.pgn\n"
                                                << FileText("games.pgn");
        if (HasFailure()) break;
    }
}

} // namespace
