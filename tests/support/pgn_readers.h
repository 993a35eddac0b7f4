// SPDX-License-Identifier: GPL-3.0-or-later
// The game's PGN files read by two readers we did not write: Debian's
// pgn-extract, which must not say a word, and chess.js (from npm, installed
// from tests/pgn_readers into the build directory on first use), which plays
// every game through.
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
    std::vector<std::string> Comments; // as chess.js read them, move by move
};

// Placement, side to move, castling and en passant, without the counters.
inline std::string FenPosition(const std::string& fen) {
    std::istringstream in(fen);
    std::string a, b, c, d;
    in >> a >> b >> c >> d;
    return a + " " + b + " " + c + " " + d;
}

// What the command writes on standard output and error; succeeded tells
// whether it ran and exited with status 0.
inline std::string CommandOutput(const std::string& command, bool& succeeded) {
    succeeded = false;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    succeeded = pclose(pipe) == 0;
    return output;
}

// Empty when both readers read every game of the files; otherwise what
// they said. games[i] are the games of paths[i].
inline std::string ReadWithOtherReaders(const std::vector<std::string>& paths,
                                        std::vector<std::vector<ReadGame>>& games) {
    games.assign(paths.size(), {});
    std::string command =
        "bash '" MORVELIN_SOURCE_DIR "/tests/pgn_readers/check.sh' '" MORVELIN_PGN_READERS_DIR "'";
    std::vector<std::string> absolute;
    for (const std::string& path : paths) {
        absolute.push_back(std::filesystem::absolute(path).string());
        command += " '" + absolute.back() + "'";
    }
    bool succeeded = false;
    const std::string output = CommandOutput(command, succeeded);
    if (!succeeded) return output.empty() ? "cannot run " + command : output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');)
            fields.push_back(field);
        size_t file = 0;
        // A game without comments ends in an empty field, which getline drops.
        if (fields.size() == 5) fields.emplace_back();
        while (fields.size() == 6 && file < paths.size() && absolute[file] != fields[0])
            ++file;
        if (file == paths.size() || fields.size() != 6) return "unexpected output: " + output;
        std::vector<std::string> comments;
        std::istringstream tabbed(fields[5]);
        for (std::string comment; std::getline(tabbed, comment, '\t');)
            comments.push_back(comment);
        games[file].push_back(
            ReadGame{fields[1], fields[2], fields[3], std::atoi(fields[4].c_str()), comments});
    }
    return "";
}

// What pgn-extract writes of a file when it passes it on: the games as it
// read them, comments included.
inline std::string PgnExtractCopy(const std::string& path) {
    bool succeeded = false;
    return CommandOutput("PATH=$PATH:/usr/games pgn-extract -s '" +
                             std::filesystem::absolute(path).string() + "'",
                         succeeded);
}

inline std::string ReadWithOtherReaders(const std::string& path, std::vector<ReadGame>& games) {
    std::vector<std::vector<ReadGame>> all;
    std::string said = ReadWithOtherReaders(std::vector<std::string>{path}, all);
    games = all[0];
    return said;
}

// The readers' verdict on every PGN file in the current directory: each
// game's result must be what its final position says (a decided result
// only after a mate, a draw only after a stalemate, and a game left open
// never in either), and lastgame.pgn must end in the position given.
// Empty when all holds.
inline std::string PgnFaults(const std::string& finalFen) {
    std::ostringstream faults;
    if (!std::filesystem::exists("lastgame.pgn")) faults << "lastgame.pgn is missing; ";
    std::vector<std::string> files;
    for (const char* file : {"lastgame.pgn", "games.pgn"})
        if (std::filesystem::exists(file)) files.push_back(file);
    if (files.empty()) return faults.str();
    std::vector<std::vector<ReadGame>> read;
    const std::string said = ReadWithOtherReaders(files, read);
    if (!said.empty()) return faults.str() + said;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::vector<ReadGame>& games = read[f];
        for (size_t i = 0; i < games.size(); ++i) {
            const ReadGame& game = games[i];
            const bool whiteToMove = FenPosition(game.Fen).find(" w ") != std::string::npos;
            const std::string expected = game.State == "checkmate"   ? (whiteToMove ? "0-1" : "1-0")
                                         : game.State == "stalemate" ? "1/2-1/2"
                                                                     : "*";
            if (game.Result != expected)
                faults << files[f] << " game " << i + 1 << " ends " << game.State << " in "
                       << game.Fen << " with the result " << game.Result << "; ";
        }
        if (files[f] != "lastgame.pgn") continue;
        if (games.size() != 1) {
            faults << "lastgame.pgn holds " << games.size() << " games; ";
        } else if (FenPosition(games[0].Fen) != FenPosition(finalFen)) {
            faults << "lastgame.pgn ends in " << games[0].Fen << ", the game in " << finalFen
                   << "; ";
        }
    }
    return faults.str();
}
