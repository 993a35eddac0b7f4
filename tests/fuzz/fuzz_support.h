// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the fuzz targets: the headless backend, a private
// working directory for the targets that go through the files, a game in a
// chosen position, and the play-out of a loaded game.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "../support/new_game_position.h"
#include "../support/scratch_directory.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

inline void FuzzCheck(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The headless backend, opened once per process.
inline void FuzzOpenBackend() {
    static const bool opened = PlatformOpen("morvelin fuzz");
    FuzzCheck(opened, "headless backend opens");
}

// The process's private temporary directory: made at first use and
// removed with all in it when the process ends normally (libFuzzer's
// -max_total_time and -runs end through exit).
class FuzzWorkDirectory {
  public:
    static int Descriptor() {
        static FuzzWorkDirectory directory;
        return directory.fd_;
    }
    FuzzWorkDirectory(const FuzzWorkDirectory&) = delete;
    FuzzWorkDirectory& operator=(const FuzzWorkDirectory&) = delete;

  private:
    FuzzWorkDirectory() {
        path_ = MakeTemporaryDirectory("morvelin-fuzz");
        FuzzCheck(!path_.empty(), "temporary directory");
        fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        FuzzCheck(fd_ >= 0, "open the temporary directory");
    }
    ~FuzzWorkDirectory() {
        close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
    int fd_ = -1;
};

// Runs one input in the private directory, for targets that go through the
// game's files in the current directory; the fuzzer's own directory (corpus
// paths are relative) comes back after.
class FuzzDirectory {
  public:
    FuzzDirectory() {
        FuzzOpenBackend();
        const int work = FuzzWorkDirectory::Descriptor();
        home_ = open(".", O_RDONLY | O_DIRECTORY);
        FuzzCheck(home_ >= 0 && fchdir(work) == 0, "enter the temporary directory");
    }
    ~FuzzDirectory() {
        FuzzCheck(fchdir(home_) == 0, "back to the fuzzer's directory");
        close(home_);
    }
    FuzzDirectory(const FuzzDirectory&) = delete;
    FuzzDirectory& operator=(const FuzzDirectory&) = delete;

  private:
    int home_;
};

// A new game in the position, as the new-game set-up leaves it, set up once
// per position and kept for every later input.
inline const GameState& PreparedGame(const std::string& fen, int16_t playerIsBlack) {
    FuzzOpenBackend();
    struct Prepared {
        std::string Fen;
        int16_t PlayerIsBlack;
        GameState State;
    };
    static std::vector<Prepared> prepared;
    for (const Prepared& p : prepared)
        if (p.Fen == fen && p.PlayerIsBlack == playerIsBlack) return p.State;
    G = GameState{};
    std::string error;
    FuzzCheck(SetUpAsNewGame(fen, playerIsBlack, error), "position sets up");
    prepared.push_back({fen, playerIsBlack, G});
    return prepared.back().State;
}

inline void FuzzNewGame(const std::string& fen, int16_t playerIsBlack) {
    G = PreparedGame(fen, playerIsBlack);
}

// Only the position of a new game (board, side, rights, marks, history) and
// its game phase: enough for a target that reads nothing else, and much
// cheaper than the whole game state with its move stack.
inline void FuzzNewPosition(const std::string& fen, int16_t playerIsBlack) {
    const GameState& game = PreparedGame(fen, playerIsBlack);
    static_cast<Position&>(G) = game;
    G.GamePhase = game.GamePhase;
}

inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
}

// Plays out two plies from the loaded game as the game would: the side to
// move first, each side only its own legal moves, and never a king taken.
inline void FuzzPlayOut() {
    for (int ply = 0; ply < 2; ++ply) {
        const int16_t side = G.SideToMove > 0 ? 1 : -1;
        FuzzCheck((side > 0 ? ComputerInCheck() : PlayerInCheck()) == 0,
                  "the side not to move is not in check");
        int16_t next = 1;
        if (side > 0)
            GeneratePlayerMoves(next);
        else
            GenerateComputerMoves(next);
        FuzzCheck(next >= 1 && next < MoveStackSize, "move list within the stack");
        if (next == 1) return; // the game is over
        const int16_t target = Cell(G.MoveStack[1].ToCol, G.MoveStack[1].ToRow);
        FuzzCheck(target != -side * King, "a king is never taken");
        ApplyMove(G.MoveStack[1]); // hands the move to the other side
    }
}
