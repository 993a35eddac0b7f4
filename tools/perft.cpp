// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-perft: counts the move paths of a given depth from a FEN position
// with the game's own move generator, per root move ("divide"), and reports
// the speed. Promotions count once, as the generator makes them.
//
//   morvelin-perft [--player white|black|tomove|other] FEN DEPTH
//
// --player chooses which colour the game's player (the side stored at the
// bottom of the board) holds: a fixed colour, the colour to move, or the
// other one. The counts must not depend on it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rules/board.h"

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "morvelin-perft: %s\n"
                 "usage: morvelin-perft [--player white|black|tomove|other] FEN DEPTH\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string player = "white";
    int arg = 1;
    while (arg < argc && std::string(argv[arg]).rfind("--", 0) == 0) {
        const std::string option = argv[arg];
        if (option == "--player" && arg + 1 < argc) {
            player = argv[arg + 1];
            arg += 2;
        } else if (option.rfind("--player=", 0) == 0) {
            player = option.substr(9);
            arg += 1;
        } else {
            return Usage(("unknown option " + option).c_str());
        }
    }
    if (argc - arg != 2) return Usage("expected a FEN (one argument) and a depth");
    const std::string fen = argv[arg];
    const std::string depthText = argv[arg + 1];
    char* end = nullptr;
    const long depth = std::strtol(depthText.c_str(), &end, 10);
    if (depthText.empty() || *end != '\0' || depth < 0 || depth > 30)
        return Usage("the depth must be a number from 0 to 30");

    // The colour to move is the second field of the FEN.
    const size_t blank = fen.find_first_of(" \t");
    const size_t sideAt = blank == std::string::npos ? blank : fen.find_first_not_of(" \t", blank);
    const bool blackToMove = sideAt != std::string::npos && fen[sideAt] == 'b';
    int16_t playerIsBlack = 0;
    if (player == "white")
        playerIsBlack = 0;
    else if (player == "black")
        playerIsBlack = 1;
    else if (player == "tomove")
        playerIsBlack = blackToMove ? 1 : 0;
    else if (player == "other")
        playerIsBlack = blackToMove ? 0 : 1;
    else
        return Usage("--player takes white, black, tomove or other");

    std::string error;
    if (!SetPositionFromFen(fen, playerIsBlack, error)) {
        std::fprintf(stderr, "morvelin-perft: %s\n", error.c_str());
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    if (depth == 0) {
        total = 1;
    } else {
        // The side to move has no mark of its own on the board: a FEN's
        // en-passant square belongs to the side that just moved.
        int16_t next = 1;
        GenerateSideToMoveMoves(next);
        for (int16_t i = 1; i < next; ++i) {
            const Move move = G.MoveStack[i];
            MoveUndo undo;
            MakeMove(move, undo);
            const uint64_t nodes = Perft(static_cast<int>(depth) - 1, next);
            UnmakeMove(undo);
            total += nodes;
            std::printf("%s: %llu\n", MoveName(move).c_str(),
                        static_cast<unsigned long long>(nodes));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    std::printf("Nodes/second: %.0f\n", seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
    std::printf("Seconds: %.3f\n", seconds);
    return 0;
}
