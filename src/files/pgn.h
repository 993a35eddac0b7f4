// SPDX-License-Identifier: GPL-3.0-or-later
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
// What lastgame.pgn holds, read against the position on the board: this
// game (it plays to the board with the colours in the hands that hold them,
// or does after the one move or change of sides that an end between the
// saved game and this file left out; game is then the game to go on with
// and fen its position), another game of ours (game holds it), or nothing
// that can be read as a game.
enum class LastGameMatch { ThisGame, AnotherGame, NoGame };
LastGameMatch MatchLastGame(const std::string& text, PgnGame& game, std::string& fen);
// At the start of every game: a resumed game goes on in lastgame.pgn when
// that file holds this game. Otherwise whatever game the file holds is
// appended to games.pgn, unless it is the last game there already, and the
// game is started in lastgame.pgn afresh from the position on the board.
void StartPgnRecord(bool resumed);
// The record changes below are written to lastgame.pgn by WritePgnRecord,
// which the shell calls once the saved game holds the change.
void WritePgnRecord();
// After the move has been played on the board (promotionPiece as the
// record has it); a computer's move carries the comment of how it was found,
// and a move that ends the game the game's result.
void RecordPgnMove(const Move& move, int16_t promotionPiece, bool byComputer);
// After Backspace handed the player's colour to the computer.
void RecordPgnSideChange();
// After the setup editor: a changed position replaces the game, which is
// kept in games.pgn.
void RecordPgnPositionSetUp();
// Game over: the result, both files written, the game kept in games.pgn
// (once).
void EndPgnGame();
// A new game replaces this one: kept in games.pgn as it stands.
void KeepPgnGame();
