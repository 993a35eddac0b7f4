// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-bench: the engine's speed and its fingerprint.
//
//   morvelin-bench [--depth D] [--threads N] [--fen]   fixed-depth search of the bench positions
//   morvelin-bench --mate [--fen]                      the mate solver in mate-solver mode
//
// The search bench deepens over the computer's moves of each position to the
// iteration depth D (default 16, that is five plies) with a fixed random
// seed, and prints the number of node calls (ComputerNode + PlayerNode): that
// count changes only when the search's behaviour changes. --fen prints the
// positions, one FEN a line (with --mate: "FEN;moves"), for scripts that run
// another engine on the same set. With --threads N (default 1) the search
// runs on N threads: the moves, scores and node counts are the same, and the
// work the threads threw away is reported after them. The mate bench times the solver on published
// mate-in-two and mate-in-three problems until it returns the first mating move.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

struct BenchPosition {
    const char* Name;
    const char* Fen;
};

// Openings, middle games full of captures, endgames. The side to move in
// each FEN is the computer's.
constexpr BenchPosition SearchPositions[] = {
    {"initial", InitialFen},
    {"italian", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"},
    {"queens-gambit", "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4"},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"tactical", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"},
    {"symmetric", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"},
    {"open-centre", "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7"},
    {"rook-pawns", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"rook-ending", "8/5pk1/6p1/8/3R4/6P1/5PK1/r7 b - - 0 1"},
    {"pawn-race", "8/1p4k1/8/P7/8/8/5pK1/8 w - - 0 1"},
};

struct MateProblem {
    const char* Name;
    const char* Fen;
    int16_t Moves;
};

// Problems from published collections; the side to move mates. (None needs
// an underpromotion: the engine's trial moves always promote to a queen.)
constexpr MateProblem MateProblems[] = {
    {"mate2-bishop", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
    {"mate2-sacrifice", "r2qk2r/pb4pp/1n2Pb2/2B2Q2/p1p5/2P5/2B2PPP/RN2R1K1 w - - 1 1", 2},
    {"mate2-back-rank", "5rk1/1p1q2bp/p2pN1p1/2pP2Bn/2P3P1/1P6/P4QKP/5R2 w - - 1 1", 2},
    {"mate2-black", "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
    {"mate2-rook", "4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 1", 2},
    {"mate2-queen", "r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 2},
    {"mate3-king-hunt", "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3},
    {"mate3-bishop", "r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1", 3},
};

// The computer has the side to move of the FEN.
bool SetUp(const char* fen) {
    const char* side = std::strchr(fen, ' ');
    const int16_t playerIsBlack = side != nullptr && side[1] == 'w' ? 1 : 0;
    std::string error;
    if (!SetPositionFromFen(fen, playerIsBlack, error)) {
        std::fprintf(stderr, "bad position %s: %s\n", fen, error.c_str());
        return false;
    }
    G.SideToMove = -1;
    G.GamePhase = OutOfBookPhase;
    G.ModeText = NormalModeText;
    PrepareEvaluation();
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int SearchBench(int16_t depth) {
    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    for (const BenchPosition& position : SearchPositions) {
        if (!SetUp(position.Fen)) return 1;
        SeedRandom(1.0f);
        G.InterruptFlag = 0;
        G.PositionCount = 0;
        const uint64_t nodesBefore = TheSearchThread.NodeCalls;
        const auto start = std::chrono::steady_clock::now();
        int16_t bestIndex = 0, bestScore = 0;
        SearchToDepth(depth, bestIndex, bestScore);
        const double seconds = SecondsSince(start);
        const uint64_t nodes = TheSearchThread.NodeCalls - nodesBefore;
        totalNodes += nodes;
        totalSeconds += seconds;
        const std::string move = bestIndex > 0 ? MoveName(G.MoveStack[bestIndex]) : "none";
        std::printf("%-14s %-6s score %6d  nodes %11llu  %8.3f s\n", position.Name, move.c_str(),
                    bestScore, static_cast<unsigned long long>(nodes), seconds);
    }
    std::printf("Depth: %d\n", depth);
    std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(totalNodes));
    std::printf("Seconds: %.3f\n", totalSeconds);
    std::printf("Nodes/second: %.0f\n",
                totalSeconds > 0 ? static_cast<double>(totalNodes) / totalSeconds : 0.0);
    if (SearchThreadCount() > 1) {
        const SplitCounts& split = SplitSearchCounts();
        std::printf("Threads: %d\n", SearchThreadCount());
        std::printf("Nodes thrown away: %llu (%.1f %% of the nodes searched)\n",
                    static_cast<unsigned long long>(split.ThrownAwayNodeCalls),
                    totalNodes > 0 ? 100.0 * static_cast<double>(split.ThrownAwayNodeCalls) /
                                         static_cast<double>(totalNodes)
                                   : 0.0);
        std::printf("Candidates searched again: %llu of %llu searches\n",
                    static_cast<unsigned long long>(split.SearchedAgain),
                    static_cast<unsigned long long>(split.Searches));
    }
    return 0;
}

int MateBench() {
    // The solver writes its progress comments to lastgame.txt in the current
    // directory; keep them out of the caller's.
    char directory[] = "/tmp/morvelin-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
        std::perror("temporary directory");
        return 1;
    }
    double totalSeconds = 0;
    int failures = 0;
    for (const MateProblem& problem : MateProblems) {
        if (!SetUp(problem.Fen)) return 1;
        G.ModeText = SolveModeText;
        G.SolveCounter = 100;
        G.MateMoveLimit = problem.Moves;
        G.SolverWidth = 0;
        G.InterruptFlag = 0;
        int16_t fromCol = 0, fromRow = 0, toCol = 0, toRow = 0;
        const auto start = std::chrono::steady_clock::now();
        MateSolver(fromCol, fromRow, toCol, toRow);
        const double seconds = SecondsSince(start);
        totalSeconds += seconds;
        const bool found = fromCol > 0;
        if (!found) ++failures;
        const std::string move = found ? MoveName(Move{fromCol, fromRow, toCol, toRow}) : "none";
        std::printf("%-16s mate in %d  %-6s width %2d  %9.4f s\n", problem.Name, problem.Moves,
                    move.c_str(), G.SolverWidth, seconds);
    }
    std::printf("Mate seconds: %.4f\n", totalSeconds);
    std::filesystem::remove_all(directory);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    int16_t depth = 16;
    int threads = 1;
    bool mate = false, listFens = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mate") == 0)
            mate = true;
        else if (std::strcmp(argv[i], "--fen") == 0)
            listFens = true;
        else if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc)
            depth = static_cast<int16_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc &&
                 std::atoi(argv[i + 1]) >= 1)
            threads = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: morvelin-bench [--depth D] [--threads N] [--fen] | --mate\n");
            return 2;
        }
    }
    if (listFens && mate) {
        for (const MateProblem& problem : MateProblems)
            std::printf("%s;%d\n", problem.Fen, problem.Moves);
        return 0;
    }
    if (listFens) {
        for (const BenchPosition& position : SearchPositions)
            std::printf("%s\n", position.Fen);
        return 0;
    }
    if (!PlatformOpen("morvelin-bench")) return 1;
    OpenDisplay();
    SetSearchThreads(threads);
    const int result = mate ? MateBench() : SearchBench(depth);
    PlatformClose();
    return result;
}
