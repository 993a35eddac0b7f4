// SPDX-License-Identifier: GPL-3.0-or-later
// The game shell: program start, the loop over games, key dispatch, title
// and new-game set-up, turn flow, the player's move entry and the end,
// exit and error screens.
#pragma once

#include <cstdint>
#include <string>

#include "rules/board.h"

// Thrown by EndScreen when the program ends; caught by RunProgram, which
// then returns the exit code 0.
struct ProgramEnd {};

// Runs games until an end screen ends the program. Returns the exit code.
int RunProgram(int argc, char** argv);

// Main loop.
void FullReset();
void GameLoop();
void SetupSequence();
// After every move, change of sides and set-up: the game as it stands saved
// for the next start, then its PGN record, in that order (the record can
// catch up with the saved game by one step, not the other way round).
void SaveGameInPlay();
// An end screen reached from inside a move or a set-up may have started a
// new game or queued the setup editor; the game is then left as it stands.
bool GameIsBeingLeft();

// Title screen and new-game set-up.
void NewGameSetup(int16_t first);
// The title with the key help, then one key, then a cleared screen.
void ShowTitleScreen();
// Only the drawing of the title screen.
void DrawTitleScreen();

// Turn flow.
void ComputerTurn();
void SwapSides();
void ShowLatestMove();
// Shared by both sides' moves: a move of the side to move played by the
// rules on the board and the screen, in the order the squares are shown (the
// piece taken dissolves first, the player chooses a promotion, then the move
// is made and the squares beside it that it changed are redrawn; its own two
// squares are FinishMove's); and the move line of the record with the square
// names converted for PlayerIsBlack.
MoveUndo PlayBoardMove(const Move& move);
// After PlayBoardMove: the move's own squares redrawn, the position recorded
// (FinishMove) and the move line written; a move that fills the history ends
// the game there, after its line.
void FinishAndRecordMove(const Move& move, const MoveUndo& changes);
void RecordBoardMove(int16_t fromCol, int16_t fromRow, int16_t toCol, int16_t toRow,
                     const std::string& separator, int16_t colour);

// Player move entry.
void MoveCursor(int16_t dcol, int16_t drow);
void EnterMove();
int16_t IsFromSquare(int16_t col, int16_t row);
int16_t IsLegalDestination(int16_t col, int16_t row);
void ShowMovablePieces();
void ShowDestinations();
int16_t ChoosePromotion();
void FinishMove(int16_t fromCol, int16_t fromRow, int16_t toCol, int16_t toRow);

// Game end, exit and error screen. The code is also the flag the saved game
// stores, so its values are those of the file.
enum class EndCode : int16_t {
    GameOver = 0,
    QuitRequest = 1,
    NewGameRequest = 2,
    OtherFormat = 3, // the saved game was of another format and is deleted
    RunTimeError = 200,
};
// Returns only for GameOver, QuitRequest and NewGameRequest when the player
// did not quit; otherwise throws ProgramEnd.
// failureNumber is the number the error screen (code 200) shows.
void EndScreen(EndCode code, int16_t failureNumber = 0);
// The notice of a second copy started in a directory in use, on the text
// screen and on standard error; no file of the game is touched. Throws
// ProgramEnd.
[[noreturn]] void DirectoryInUseScreen();
