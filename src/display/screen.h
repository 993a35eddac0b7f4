// SPDX-License-Identifier: GPL-3.0-or-later
// The board screen built on the screen services: palette, squares, panels,
// status lamps, piece figures, shaded text, the clocks and gauges, the
// game's icon and the window title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- Board screen ---
void SetGamePalette(int16_t factor);
void SquareCentre(int16_t col, int16_t row, int16_t& x, int16_t& y, int16_t& background);
void DrawSquare(int16_t col, int16_t row);
void DrawPanels();
// The modes of the status indicator: which lamps are lit.
enum class StatusMode : int16_t {
    QuitRequest = 1,
    PlayerToMove = 2,
    Promotion = 3,
    ComputerThinking = 4,
    ShowingMoves = 5, // the whole picture brighter, no lamp
    NewGameRequest = 6,
    GameOver = 7,
    BoardSetup = 8,
};
void DrawStatusIndicator(StatusMode mode);
void ShowCursorSquare();
int16_t SelectedPieceBase(int16_t ownBase); // the third colour group
// The colour of comment texts: shade 14 of the first group neither side uses.
int16_t NeutralTextColour();

void DrawPawn(int16_t col, int16_t row, int16_t c);
void DrawKnight(int16_t col, int16_t row, int16_t c);
void DrawBishop(int16_t col, int16_t row, int16_t c);
void DrawRook(int16_t col, int16_t row, int16_t c);
void DrawQueen(int16_t col, int16_t row, int16_t c);
void DrawKing(int16_t col, int16_t row, int16_t c);

void DrawShadedText(const std::string& text, int16_t fromColour, int16_t toColour);
void ShadeCell(int x1, int y1, int x2, int y2, int c);

// --- Clock display, gauges, capture effect ---
// Both thinking-time clocks start again from now.
void ResetClocks();
void UpdateClockDisplay();
// An allowance of this many seconds is more than any search runs: the
// thinking time of a found mate being played out, or of a search without a
// clock.
constexpr float UnlimitedAllowance = 32000.0f;
float ClockDifference();
void DrawLevelBar(int16_t v);
void DissolveSquare(int16_t col, int16_t row);

// --- Pictures of the screen, the game's icon ---
// A rectangle of the frame, in frame pixels.
struct ShownArea {
    int X, Y, Width, Height;
};
// The area as the window shows it, in outWidth*outHeight RGBA pixels (red,
// green, blue, alpha; rows from the top): each frame pixel 1.2 times as tall
// as wide, the area's height filling the picture's, leftMargin width units
// of transparency before it. pixels holds frameWidth indexes a row into the
// palette of 0..63 values.
std::vector<uint8_t> ShownRgba(const uint8_t* pixels, int frameWidth, const uint8_t (*palette)[3],
                               const ShownArea& area, int outWidth, int outHeight,
                               double leftMargin);
// size*size RGBA pixels (red, green, blue, alpha; rows from the top) of the
// player's knight on its square, as the board shows it. The screen and the
// game state are left as they were.
std::vector<uint8_t> GameIconPixels(int size);

// --- Window title ---
// The picture keeps the original display's look; the window's title says in
// words what the game waits for, in every state that waits for a key.
enum class Waiting : int16_t {
    TitleScreen,
    PlayerToMove, // "your move", "check", with or without a piece chosen
    PlayingMove,  // the player's move entered and being shown on the board
    ComputerThinking,
    QuitQuestion,
    NewGameQuestion,
    GameOver, // checkmate either way, stalemate, or the full position history
    MovablePieces,
    Destinations,
    Promotion,
    BoardSetup,
    MateDepth,
    OtherFormatNotice,
    ErrorNotice,
    Farewell,
    DirectoryInUse, // another copy of the game runs in the directory
};
// "MORVELIN — " and the words for the state as the game stands.
std::string WaitingTitle(Waiting state);
// Sets the title when it differs from the one shown.
void ShowWaitingFor(Waiting state);
// The board setup's title after Page Down was refused: why, in the words of
// the check that refused the position.
void ShowSetupRefused(const std::string& reason);
