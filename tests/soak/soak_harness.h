// SPDX-License-Identifier: GPL-3.0-or-later
// The soak runs' harness: random key sequences made up as a careless or
// curious player would type them, one program run per sequence under a
// watchdog, and after every run each invariant of the game checked.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_invariants.h"
#include "support/pgn_readers.h"
#include "support/play_fixture.h"

namespace soak {

using namespace KeyText;

// A small generator of our own, so that a seed names the same keys on every
// machine and library.
struct Random {
    uint64_t State;
    uint32_t Next() {
        State += 0x9E3779B97F4A7C15ull;
        uint64_t z = State;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
};

inline std::string KeyName(const std::string& key) {
    if (key == Esc) return "Esc";
    if (key == Backspace) return "Backspace";
    if (key == Enter) return "Enter";
    if (key == Space) return "Space";
    if (key == Home) return "Home";
    if (key == Up) return "Up";
    if (key == Down) return "Down";
    if (key == Left) return "Left";
    if (key == Right) return "Right";
    if (key == PageUp) return "PageUp";
    if (key == PageDown) return "PageDown";
    return "'" + key + "'";
}

inline std::string ScriptText(const std::vector<ScriptedKey>& script) {
    std::string text;
    for (const ScriptedKey& key : script) {
        if (!text.empty()) text += ' ';
        text += KeyName(key.Key);
        if (key.AfterSeconds != Idle) {
            char after[32];
            std::snprintf(after, sizeof after, "@%.2f", key.AfterSeconds);
            text += after;
        }
    }
    return text;
}

// Ends the test executable with the failing run's description when a run
// does not come back: a hang must not pass as a slow test.
class Watchdog {
  public:
    Watchdog(std::string what, int seconds) : what_(std::move(what)) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds),
                                [this] { return finished_; })) {
                std::fprintf(stderr, "\nHANG: no return after %d s in %s\n", seconds,
                             what_.c_str());
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

inline std::string ScreenLine(int row) {
    std::string line(TheScreen.TextChars[row], TextScreenColumns);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The state the next start will resume, as that start sets it up; MoveStack
// then holds the player's first moves. False (with the reason) when the
// saved game cannot even be set up.
inline bool SetUpLikeNextStart(std::string& why) {
    FullReset();
    try {
        NewGameSetup(0);
    } catch (const ProgramEnd&) {
        why = "the saved game ended the program: " + ScreenLine(0);
        return false;
    } catch (const RunTimeFailure& failure) {
        why = "the saved game failed with " + std::to_string(failure.Number);
        return false;
    }
    return true;
}

// How the player's keys are made up: weights of the key classes, the share
// of aimed moves, and how often keys are typed while the computer thinks.
struct Mix {
    int AimedMoves;     // aimed player's moves per run, at most
    int NoiseKeys;      // random keys between them, at most
    int TypeAhead;      // percent of keys given a finite time
    int SwapWeight;     // Backspace among the noise
    int SetupWeight;    // Page Up (with an editor session) among the noise
    int EndWeight;      // Esc and Home among the noise
    int ReplayWeight;   // Space, digits, letters, Page Down among the noise
    int MateDepthLimit; // highest mate depth typed in the editor
};

struct ScriptMaker {
    Random& Rng;
    const Mix& M;
    std::vector<ScriptedKey> Keys;
    int Col = 5, Row = 3; // where the cursor is believed to be

    void Add(const std::string& key, double after = Idle) { Keys.push_back({key, after}); }
    void AddMaybeEarly(const std::string& key) {
        if (Rng.Chance(M.TypeAhead)) {
            Add(key, Rng.Below(40) / 10.0);
        } else {
            Add(key);
        }
    }

    void CursorTo(int col, int row) {
        for (; Col < col; ++Col)
            Add(Right);
        for (; Col > col; --Col)
            Add(Left);
        for (; Row < row; ++Row)
            Add(Up);
        for (; Row > row; --Row)
            Add(Down);
    }

    void Arrow() {
        switch (Rng.Below(4)) {
        case 0:
            Add(Up);
            Row = Row % 8 + 1;
            break;
        case 1:
            Add(Down);
            Row = Row == 1 ? 8 : Row - 1;
            break;
        case 2:
            Add(Right);
            Col = Col % 8 + 1;
            break;
        default:
            Add(Left);
            Col = Col == 1 ? 8 : Col - 1;
            break;
        }
    }

    // The move as the player types it; a promotion gets a few presses in
    // the choice before its Enter.
    void TypeMove(const Move& move, bool promotion) {
        CursorTo(move.FromCol, move.FromRow);
        Add(Enter);
        CursorTo(move.ToCol, move.ToRow);
        Add(Enter);
        if (promotion) {
            for (int n = Rng.Below(4); n > 0; --n)
                Add(Rng.Chance(50) ? Up : Down);
            Add(Rng.Chance(30) ? Left : Enter);
            Add(Enter);
        }
        // What follows arrives while the computer thinks, often enough.
        for (int n = Rng.Below(3); n > 0; --n)
            AddMaybeEarly(Rng.Chance(30) ? Space : Rng.Chance(50) ? Enter : Up);
    }

    // Random edits in the setup editor, then a way out.
    void EditorSession() {
        Add(PageUp);
        for (int edits = Rng.Below(7); edits > 0; --edits) {
            for (int n = Rng.Below(6); n > 0; --n) {
                static const std::string* const arrows[] = {&Up, &Down, &Left, &Right};
                Add(*arrows[Rng.Below(4)]);
            }
            Add(Enter);
            for (int n = Rng.Below(6); n > 0; --n) {
                static const std::string* const arrows[] = {&Up, &Down, &Left, &Right};
                Add(*arrows[Rng.Below(4)]);
            }
            Add(Enter);
            if (Rng.Chance(15)) Add(Enter);
        }
        const int way = Rng.Below(10);
        if (way < 7) {
            Add(PageDown);
            const int depth = Rng.Below(M.MateDepthLimit + 3);
            Add(depth <= M.MateDepthLimit ? std::string(1, static_cast<char>('0' + depth))
                                          : (Rng.Chance(50) ? Enter : std::string("a")));
            // A long mate search is cut short the way a player would.
            for (int n = 1 + Rng.Below(3); n > 0; --n)
                Add(Space, 1 + Rng.Below(20) / 4.0);
        } else if (way < 9) {
            Add(Esc);
        }
        Col = 6;
        Row = 5;
    }

    void Noise() {
        const int total = 100 + M.SwapWeight + M.SetupWeight + M.EndWeight + M.ReplayWeight;
        int pick = Rng.Below(total);
        if ((pick -= 60) < 0) {
            Arrow();
        } else if ((pick -= 40) < 0) {
            AddMaybeEarly(Enter);
        } else if ((pick -= M.SwapWeight) < 0) {
            AddMaybeEarly(Backspace);
        } else if ((pick -= M.SetupWeight) < 0) {
            EditorSession();
        } else if ((pick -= M.EndWeight) < 0) {
            // Esc or Home asks; what follows decides.
            Add(Rng.Chance(60) ? Esc : Home);
            static const std::string* const answers[] = {&Enter, &Up, &Home, &PageUp, &Space};
            const int answer = Rng.Below(5);
            if (*answers[answer] == PageUp) {
                EditorSession();
            } else {
                Add(*answers[answer]);
            }
        } else {
            static const std::string others[] = {Space, "7", "x", PageDown, "0", "Q"};
            AddMaybeEarly(others[Rng.Below(6)]);
        }
    }
};

class SoakTest : public PlayFixture {
  protected:
    void CopyBook() {
        std::filesystem::copy_file(
            std::filesystem::path(MORVELIN_SOURCE_DIR) / "data" / "avaukset.rnd", "avaukset.rnd",
            std::filesystem::copy_options::overwrite_existing);
    }

    // One program run with the keys of a seed; then every invariant.
    void RunChecked(const std::vector<ScriptedKey>& script, const std::string& what) {
        HeadlessReset();
        // Each run starts later in the day, so that dates and clocks move on.
        HeadlessSetClock(8 * 3600 + runs_ * 137.0, 1, 2, 2026);
        FullReset();
        int code = -1;
        const char* verbose = std::getenv("MORVELIN_SOAK_VERBOSE");
        if (verbose != nullptr && std::string(verbose) == "keys") {
            std::printf("%s keys: %s\n", what.c_str(), ScriptText(script).c_str());
            std::fflush(stdout);
        }
        const auto began = std::chrono::steady_clock::now();
        {
            Watchdog watchdog(what + "\nkeys: " + ScriptText(script), hangSeconds_);
            code = RunProgramOnKeys(script);
        }
        ++runs_;
        keys_ += script.size();
        if (verbose != nullptr) {
            int moves = 0;
            for (const std::string& line : RecordLines())
                moves += line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            std::printf("%s: %zu keys, ply %d, %d move lines, %.2f s\n", what.c_str(),
                        script.size(), G.PlyCount, moves, took.count());
        }
        const std::string context = what + "\nkeys: " + ScriptText(script);
        EXPECT_EQ(code, 0) << context;
        EXPECT_TRUE(TheScreen.TextMode) << context;
        EXPECT_EQ(ScreenLine(0), "Thank You for playing MORVELIN chess!") << ScreenLine(0) << "\n"
                                                                          << ScreenLine(1) << "\n"
                                                                          << context;
        const std::string board = BoardFaults();
        EXPECT_EQ(board, "") << BoardPicture() << context;
        const std::string record = RecordFaults();
        EXPECT_EQ(record, "") << context;
        // The game's PGN files as other programs read them; in the long soak
        // after the last run of a sequence, which holds all its games.
        if (pgnEveryRun_ || lastRun_) {
            EXPECT_EQ(PgnFaults(PositionFen()), "") << context;
        }
        const BoardCopy finalBoard = CopyBoard();
        const auto ended = std::make_unique<GameState>(G);
        const std::string replay = ReplayFaults(finalBoard);
        EXPECT_EQ(replay, "") << context;
        const char* dump = std::getenv("MORVELIN_SOAK_DUMP");
        if (dump != nullptr && (!record.empty() || !replay.empty()))
            std::filesystem::copy_file("lastgame.txt", dump,
                                       std::filesystem::copy_options::overwrite_existing);
        if (std::filesystem::exists("tilanne.bin")) {
            const auto size = std::filesystem::file_size("tilanne.bin");
            EXPECT_GE(size, 186u) << context;
            std::string why;
            ASSERT_TRUE(SetUpLikeNextStart(why)) << why << "\n" << context;
            EXPECT_EQ(BoardFaults(), "") << "as the next start sets it up\n"
                                         << BoardPicture() << context;
            EXPECT_GE(G.HistoryCount, 0) << context;
            EXPECT_LE(G.HistoryCount, HistorySize) << context;
            EXPECT_GE(G.CursorCol, 1) << context;
            EXPECT_LE(G.CursorCol, 8) << context;
            EXPECT_GE(G.CursorRow, 1) << context;
            EXPECT_LE(G.CursorRow, 8) << context;
            // A game left during play comes back exactly as it was left.
            std::vector<uint8_t> bytes;
            if (ReadWholeFile("tilanne.bin", bytes) && bytes.size() >= 8 && bytes[6] == 1 &&
                bytes[7] == 0) {
                EXPECT_EQ(CopyBoard(), finalBoard) << BoardPicture() << context;
                EXPECT_EQ(G.PlayerIsBlack, ended->PlayerIsBlack) << context;
                EXPECT_EQ(G.PlyCount, ended->PlyCount) << context;
                EXPECT_EQ(G.GamePhase, ended->GamePhase) << context;
                EXPECT_EQ(G.PlayerMarkCol, ended->PlayerMarkCol) << context;
                EXPECT_EQ(G.ComputerMarkCol, ended->ComputerMarkCol) << context;
                EXPECT_EQ(G.HistoryCount, ended->HistoryCount) << context;
                EXPECT_EQ(0, std::memcmp(G.CastleRight, ended->CastleRight, sizeof G.CastleRight))
                    << context;
                const int kept = std::clamp<int>(G.HistoryCount, 0, HistorySize);
                EXPECT_EQ(0, std::memcmp(G.PositionHistory[1], ended->PositionHistory[1],
                                         sizeof G.PositionHistory[1] * kept))
                    << context;
                EXPECT_EQ(G.PlayerColourBase, ended->PlayerColourBase) << context;
                EXPECT_EQ(G.ComputerColourBase, ended->ComputerColourBase) << context;
            }
        }
    }

    // A game in progress from the position, as a start will resume it.
    void SaveResumable(const std::string& fen, int16_t playerIsBlack, int16_t history = 0) {
        SetUpPosition(fen, playerIsBlack);
        G.PlyCount = 20;
        G.GamePhase = 1;
        G.HistoryCount = history;
        WriteStartBlock("");
        SaveGame(1);
    }

    // Runs in a row in this directory, each one's keys made from the state
    // the previous one left, so that games are resumed and go on.
    void Soak(uint64_t seed, int runs, const Mix& mix, bool book) {
        if (book) CopyBook();
        // Explorations beyond the fixed seeds shift them all.
        const char* offset = std::getenv("MORVELIN_SOAK_SEED_OFFSET");
        if (offset != nullptr) seed += std::strtoull(offset, nullptr, 10);
        Random rng{seed};
        for (int run = 0; run < runs && !HasFatalFailure(); ++run) {
            std::string why;
            ASSERT_TRUE(SetUpLikeNextStart(why)) << why;
            ScriptMaker maker{rng, mix, {}, G.CursorCol, G.CursorRow};
            maker.Add(rng.Chance(50) ? Enter : "t"); // the title screen's key
            const int aimed = 1 + rng.Below(mix.AimedMoves);
            for (int n = 0; n < aimed; ++n) {
                // The first move is legal as typed; later ones are moves of
                // the position before the computer's replies, mostly still legal.
                if (G.MoveListEnd > 1) {
                    const Move move = G.MoveStack[1 + rng.Below(G.MoveListEnd - 1)];
                    const bool promotion =
                        Cell(move.FromCol, move.FromRow) == Pawn && move.ToRow == 8;
                    maker.TypeMove(move, promotion);
                    G.SideToMove = 1;
                    ApplyMove(move);
                    G.SideToMove = 1;
                    G.MoveListEnd = 1;
                    GeneratePlayerMoves(G.MoveListEnd);
                }
                for (int k = rng.Below(mix.NoiseKeys + 1); k > 0; --k)
                    maker.Noise();
            }
            if (rng.Chance(70)) {
                maker.Add(Esc);
                maker.Add(Esc);
            }
            std::ostringstream what;
            what << "seed " << seed << ", run " << run + 1;
            lastRun_ = run + 1 == runs;
            RunChecked(maker.Keys, what.str());
        }
    }

    int runs_ = 0;
    size_t keys_ = 0;
    int hangSeconds_ = 240;
    bool pgnEveryRun_ = true;
    bool lastRun_ = false;
};

// The mixes of the soak runs.
inline const Mix Everyday{14, 8, 15, 2, 1, 2, 4, 3};
inline const Mix HandsOver{8, 6, 10, 25, 0, 1, 2, 2};
inline const Mix Editing{6, 5, 10, 2, 30, 2, 3, 2};
inline const Mix Hasty{10, 8, 60, 8, 4, 3, 6, 3};

} // namespace soak
