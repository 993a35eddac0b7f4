// The game's PGN files read by two readers we did not write: Debian's
// pgn-extract, which must not say a word, and chess.js (from npm, installed
// from tests/pgn_readers on first use), which plays every game through.
#pragma once

#include <stdio.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"

struct ReadGame {
    std::string Fen;    // the final position as chess.js writes it
    std::string Result; // the Result tag
    std::string State;  // "checkmate", "stalemate" or "open"
    int Plies = 0;
};

// Placement, side to move, castling and en passant, without the counters.
inline std::string FenPosition(const std::string& fen) {
    std::istringstream in(fen);
    std::string a, b, c, d;
    in >> a >> b >> c >> d;
    return a + " " + b + " " + c + " " + d;
}

// Empty when both readers read every game of the file; otherwise what they
// said.
inline std::string ReadWithOtherReaders(const std::string& path, std::vector<ReadGame>& games) {
    games.clear();
    const std::string command = "bash '" MORVELIN_SOURCE_DIR "/tests/pgn_readers/check.sh' '" +
                                std::filesystem::absolute(path).string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run " + command;
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = pclose(pipe);
    if (status != 0) return path + ": " + output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');)
            fields.push_back(field);
        if (fields.size() != 4) return path + ": unexpected output: " + output;
        games.push_back(ReadGame{fields[0], fields[1], fields[2], std::atoi(fields[3].c_str())});
    }
    return "";
}

// The readers' verdict on every PGN file in the current directory: each
// game's result must be what its final position says (a decided result
// only after a mate, a draw only after a stalemate, and a game left open
// never in either), and lastgame.pgn must end in the position given.
// Empty when all holds.
inline std::string PgnFaults(const std::string& finalFen) {
    std::ostringstream faults;
    for (const char* file : {"lastgame.pgn", "games.pgn"}) {
        if (!std::filesystem::exists(file)) {
            if (std::string(file) == "lastgame.pgn") faults << "lastgame.pgn is missing; ";
            continue;
        }
        std::vector<ReadGame> games;
        const std::string said = ReadWithOtherReaders(file, games);
        if (!said.empty()) {
            faults << said << "; ";
            continue;
        }
        for (size_t i = 0; i < games.size(); ++i) {
            const ReadGame& game = games[i];
            const bool whiteToMove = FenPosition(game.Fen).find(" w ") != std::string::npos;
            const std::string expected = game.State == "checkmate"   ? (whiteToMove ? "0-1" : "1-0")
                                         : game.State == "stalemate" ? "1/2-1/2"
                                                                     : "*";
            if (game.Result != expected)
                faults << file << " game " << i + 1 << " ends " << game.State << " in " << game.Fen
                       << " with the result " << game.Result << "; ";
        }
        if (std::string(file) == "lastgame.pgn") {
            if (games.size() != 1) {
                faults << "lastgame.pgn holds " << games.size() << " games; ";
            } else if (FenPosition(games[0].Fen) != FenPosition(finalFen)) {
                faults << "lastgame.pgn ends in " << games[0].Fen << ", the game in " << finalFen
                       << "; ";
            }
        }
    }
    return faults.str();
}
