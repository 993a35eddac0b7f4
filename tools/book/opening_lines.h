// SPDX-License-Identifier: GPL-3.0-or-later
// Opening lines read from a PGN file of named lines, as the book's
// four-character moves, played through the game's own rules.
#pragma once

#include <istream>
#include <string>
#include <vector>

constexpr int BookRecordLength = 80;
constexpr size_t BookMovesPerRecord = BookRecordLength / 4;

struct OpeningLine {
    std::string Name;
    std::vector<std::string> Moves; // four-character moves, White's first
};

// Every game of the PGN text as a line, its SAN read by the rules. A line
// stops before a promotion and after BookMovesPerRecord moves; a game with a
// move that cannot be read is cut before it and counted in unreadable.
// Leaves G at the start position of the next game.
std::vector<OpeningLine> ReadOpeningLines(std::istream& pgn, int& unreadable);
