// SPDX-License-Identifier: GPL-3.0-or-later
// Long random key sequences through the program's own main loop, as a
// careless or curious player would type them: games that really progress
// (mostly arrows and Enter on the player's own pieces), side changes,
// replays, new games, quits and resumes, and the setup editor with random
// edits and a mate depth. After every run the program must have ended
// through its farewell with exit code 0, the board must still be a chess
// board, the record must hold only lines of its known kinds and, played
// again by the rules, lead to the final position with legal moves only and
// no side moving twice, and the saved game must load into the position the
// next start can play (the very position left, when it was left in play).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "soak/soak_harness.h"

namespace {

using namespace soak;

TEST_F(SoakTest, RandomPlayResumedRunAfterRun) {
    for (uint64_t seed : {1u, 2u})
        Soak(seed, 6, Everyday, seed == 2);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, ComputerPlaysManyMovesAfterBackspaces) {
    Soak(11, 6, HandsOver, false);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, SetupEditorRandomEditsThenMateDepth) {
    Soak(21, 6, Editing, false);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

// Positions where promotions, castling on both wings, en passant and
// mates come early, with the player on either colour.
const char* const LivelyPositions[] = {
    "4k3/PPP5/8/8/8/8/5ppp/4K3 w - - 0 1",
    "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/1p1p1p1p/p1p1p1p1/8/PPPPPPPP/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
};

TEST_F(SoakTest, RandomPlayFromLivelyPositions) {
    uint64_t seed = 31;
    for (const char* fen : LivelyPositions) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(fen) + (black == 1 ? ", player black" : ", player white"));
            SaveResumable(fen, black);
            Soak(seed++, 3, Everyday, false);
            std::filesystem::remove("tilanne.bin");
            std::filesystem::remove("lastgame.txt");
            std::filesystem::remove("games.pgn");
        }
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

// Endings that are soon over: by mate, or by a position history that is
// nearly full; then the keys meet the game-over screen.
TEST_F(SoakTest, RandomPlayIntoTheGameOverScreen) {
    struct Ending {
        const char* Fen;
        int16_t History;
    };
    uint64_t seed = 51;
    for (const Ending& ending : {Ending{"7k/8/8/8/8/8/8/K5R1 w - - 0 1", HistorySize - 6},
                                 Ending{"7k/8/8/8/8/8/1r6/K7 w - - 0 1", 0},
                                 Ending{"k7/2Q5/8/8/8/8/8/7K w - - 0 1", HistorySize - 3}}) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(ending.Fen) + (black == 1 ? ", player black" : ""));
            SaveResumable(ending.Fen, black, ending.History);
            Soak(seed++, 3, Everyday, false);
            std::filesystem::remove("tilanne.bin");
            std::filesystem::remove("lastgame.txt");
            std::filesystem::remove("games.pgn");
        }
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, SlowLongSoak) {
    const char* env = std::getenv("MORVELIN_SOAK_SEEDS");
    const int seeds = env != nullptr ? std::atoi(env) : 40;
    hangSeconds_ = 600;
    pgnEveryRun_ = false;
    const char* only = std::getenv("MORVELIN_SOAK_ONLY");
    for (int s = 0; s < seeds && !HasFatalFailure(); ++s) {
        if (only != nullptr && std::atoi(only) != 1000 + s) continue;
        static const Mix* const mixes[] = {&Everyday, &HandsOver, &Editing, &Hasty};
        const Mix& mix = *mixes[s % 4];
        if (s % 3 == 2)
            SaveResumable(LivelyPositions[(s / 3) % std::size(LivelyPositions)],
                          static_cast<int16_t>(s % 2));
        Soak(1000 + static_cast<uint64_t>(s), 8, mix, s % 2 == 0);
        std::filesystem::remove("tilanne.bin");
        std::filesystem::remove("lastgame.txt");
        std::filesystem::remove("games.pgn");
        std::filesystem::remove("avaukset.rnd");
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

} // namespace