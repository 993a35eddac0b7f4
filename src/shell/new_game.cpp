// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up of every game: the title screen of the first game, the initial
// position, the chance for a saved game to take its place, the board screen
// and the player's first list of legal moves.
#include <string>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

namespace {

struct TitleLine {
    int Row;
    const char* Text;
    int16_t FromColour;
    int16_t ToColour;
};

// The key help; the gradients fan out from the middle line.
constexpr TitleLine KeyHelp[] = {
    {8, "            Moves = Arrows, Enter", 71, 77},
    {9, "     Chance sides = BackSpace", 72, 76},
    {10, "   Forces to move = Space", 73, 75},
    {11, "         New game = Home", 74, 74},
    {12, "      Board setup = Page Up, Page Down", 75, 73},
    {13, "             Exit = Esc", 76, 72},
    {14, "  The latest move = Any other key", 77, 71},
};

void DrawTitleText(int row, int column, const std::string& text, int16_t fromColour,
                   int16_t toColour) {
    LocateText(row, column);
    DrawShadedText(text, fromColour, toColour);
}

// The initial position, player's pieces on rows 1 and 2 with the queen on
// column 4 and the king on column 5.
void PlaceInitialPosition() {
    static constexpr int16_t BackRank[8] = {Rook, Knight, Bishop, Queen,
                                            King, Bishop, Knight, Rook};
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            if (col < 1 || col > 8 || row < 1 || row > 8) Cell(col, row) = BorderCode;
        }
    }
    for (int col = 1; col <= 8; ++col) {
        Cell(col, 2) = Pawn;
        Cell(col, 7) = -Pawn;
    }
    for (int col = 1; col <= 8; ++col) {
        Cell(col, 1) = BackRank[col - 1];
        Cell(col, 8) = static_cast<int16_t>(-BackRank[col - 1]);
    }
}

} // namespace

void DrawTitleScreen() {
    DrawKnight(0, 1, 60);
    DrawBishop(9, 1, 20);

    DrawTitleText(3, 1, "Welcome to play MORVELIN chess", 29, 37);
    DrawTitleText(3, 39 - static_cast<int>(G.ModeText.size()), G.ModeText, 37, 30);

    const std::string rule(TextColumns, '-');
    DrawTitleText(7, 1, rule, 70, 78);
    for (const TitleLine& line : KeyHelp) {
        DrawTitleText(line.Row, 1, line.Text, line.FromColour, line.ToColour);
    }
    DrawTitleText(15, 1, rule, 78, 70);
    DrawTitleText(17, 1, "     Coming soon: Duvu232 support", 131, 137);
    DrawTitleText(23, 13, "Press any key...", 18, 6);
}

void ShowTitleScreen() {
    DrawTitleScreen();
    ShowWaitingFor(Waiting::TitleScreen);
    WaitKey();
    ClearScreen();
}

void NewGameSetup(int16_t first) {
    SeedRandom(TimeOfDay());
    G.ModeText = NormalModeText;
    if (first == 1) ShowTitleScreen();

    G.SideToMove = 1;
    G.CursorCol = 5;
    G.CursorRow = 3;
    CastleRightOf(1, -1) = 1;
    CastleRightOf(1, 1) = 1;
    CastleRightOf(-1, -1) = 1;
    CastleRightOf(-1, 1) = 1;
    PlaceInitialPosition();

    if (LoadSavedGame() == SavedGameLoad::OtherFormat) EndScreen(EndCode::OtherFormat);

    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    }
    // The move column starts empty.
    FillBox(0, 27, 40, 199, 0);

    DrawPanels();
    DrawLevelBar(0);
    DrawStatusIndicator(StatusMode::PlayerToMove);
    // Undoes the dimming of the end screen through which the previous game
    // was left; at program start the palette is already at full brightness.
    if (first == 0) SetGamePalette(3);

    G.MoveListEnd = 1;
    GeneratePlayerMoves(G.MoveListEnd);
}
