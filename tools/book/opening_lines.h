// Opening lines read from a PGN file of named lines, as the book's
// four-character moves, played through the game's own rules.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "rules/board.h"

constexpr int BookRecordLength = 80;
constexpr size_t BookMovesPerRecord = BookRecordLength / 4;

struct OpeningLine {
    std::string Name;
    std::vector<std::string> Moves; // four-character moves, White's first
};

// Sets up the initial position with White as the player (so board columns
// and rows are the chess files and ranks).
void SetUpInitialPosition();

// What a SAN token names in the current position of G.
enum class SanReading {
    Move,      // exactly one legal move, stored in move
    Promotion, // a legal pawn move to the last rank, which a record cannot carry
    Unreadable // no legal move, more than one, or not SAN at all
};
SanReading ReadSan(std::string san, Move& move);

// Every game of the PGN text as a line. A line stops before a promotion and
// after BookMovesPerRecord moves; a game with a move that cannot be read is
// cut before it and counted in unreadable.
std::vector<OpeningLine> ReadOpeningLines(std::istream& pgn, int& unreadable);
