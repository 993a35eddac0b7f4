// SPDX-License-Identifier: GPL-3.0-or-later
// A UCI engine in a child process, asked for depth-limited searches.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

struct UciEngine {
    pid_t Pid = -1;
    FILE* In = nullptr;  // to the engine
    FILE* Out = nullptr; // from the engine
    std::string Name;    // the engine's "id name"
};

struct EngineAnswer {
    int Score;            // centipawns for the side to move, mates as in ScoreOfMate
    std::string BestMove; // four or five characters
};

// Starts the engine with one thread and the given hash size in MB; exits
// the tool with a message when it cannot be started.
UciEngine StartUciEngine(const std::string& path, int hashMegabytes);
void StopUciEngine(UciEngine& engine);

// Searches the position after the moves from the initial position to the
// given depth, among every legal move or only the one named, with a fresh
// hash so that the answer does not depend on earlier searches.
EngineAnswer SearchPosition(UciEngine& engine, const std::string& moveText,
                            const std::string& onlyMove, int depth);
