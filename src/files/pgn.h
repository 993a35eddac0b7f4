// The game in Portable Game Notation, for other chess programs: the current
// game in lastgame.pgn, rewritten after every move, and every game that has
// been played out or replaced appended to games.pgn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/board.h"

// The names on the colours.
extern const char* const PgnPlayerName;  // "Player"
extern const char* const PgnProgramName; // "MORVELIN v:6.8"

struct PgnMove {
    std::string San;
    // After the move, in braces; its parts are joined by "; ", since some
    // readers take only one comment between two moves.
    std::string Comment;
};

struct PgnGame {
    std::string Date; // "yyyy.mm.dd"
    // Who played the colour, in the order they played it; more than one
    // name after a change of sides.
    std::vector<std::string> White;
    std::vector<std::string> Black;
    std::string StartFen; // empty for the initial position
    std::vector<PgnMove> Moves;
    std::string Result = "*";
};

// --- The text of one game ---
// Export format: the seven tags, SetUp and FEN when the game did not start
// from the initial position, PlyCount, a blank line, the movetext in lines
// of at most 79 characters ending with the result, and a newline.
std::string PgnText(const PgnGame& game);
// Reads the first game of a text as PgnText writes it. False, with the
// reason, for anything else; the moves are not checked against the rules.
bool ReadPgnText(const std::string& text, PgnGame& game, std::string& error);

// --- The game's files; each write failure is a RunTimeFailure ---
// At the start of every game: a resumed game goes on in lastgame.pgn when
// that file holds exactly this game; otherwise the game is started there
// afresh from the position on the board.
void StartPgnRecord(bool resumed);
// After the move has been played on the board (promotionPiece as the
// record has it); a computer's move carries the comment of how it was found.
void RecordPgnMove(const Move& move, int16_t promotionPiece, bool byComputer);
// After Backspace handed the player's colour to the computer.
void RecordPgnSideChange();
// After the setup editor: a changed position replaces the game.
void RecordPgnPositionSetUp();
// Game over: the result, and the game kept in games.pgn.
void EndPgnGame();
// A new game replaces this one: kept in games.pgn as it stands.
void KeepPgnGame();
