// SPDX-License-Identifier: GPL-3.0-or-later
// The flow of turns: the computer's move carried out on the board and into
// the record, the change of sides and the replay of the computer's last move.
#include <memory>
#include <string>
#include <utility>

#include "display/screen.h"
#include "engine/engine.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

namespace {

// The mark columns and the remembered move come from the saved game too, so
// they are checked before they index the board.
bool IsOnBoard(int16_t col, int16_t row) {
    return col >= 1 && col <= 8 && row >= 1 && row <= 8;
}

} // namespace

void ComputerTurn() {
    UpdateClockDisplay();
    if (G.SideToMove > 0) return;
    DrawStatusIndicator(StatusMode::ComputerThinking);
    ShowWaitingFor(Waiting::ComputerThinking);
    if (IsOnBoard(G.ComputerMarkCol, 6) && Cell(G.ComputerMarkCol, 6) == -EnPassantMark) {
        Cell(G.ComputerMarkCol, 6) = EmptySquare;
    }

    // A quit asked for while the computer thinks is no Space: the search is
    // abandoned with everything it changed, nothing is played, and the game
    // is left (and saved) with the computer to move.
    const auto beforeThinking = std::make_unique<GameState>(G);
    int16_t fc = 0, fr = 0, tc = 0, tr = 0;
    const MoveChoice choice = ChooseComputerMove(fc, fr, tc, tr);
    if (choice == MoveChoice::GameOver) {
        EndScreen(EndCode::GameOver);
        return;
    }
    if (QuitRequested()) {
        G = *beforeThinking;
        return;
    }
    if (choice != MoveChoice::Chosen || !IsOnBoard(fc, fr) || !IsOnBoard(tc, tr)) return;

    Tone(800, 0.1f);
    G.LastComputerMove[0] = fc;
    G.LastComputerMove[1] = fr;
    G.LastComputerMove[2] = tc;
    G.LastComputerMove[3] = tr;
    const Move move{fc, fr, tc, tr};
    const MoveUndo changes = PlayBoardMove(move);
    G.LastCaptured = changes.Captured;
    FinishAndRecordMove(move, changes);
    // The cursor square is highlighted again now that the player is to move.
    MoveCursor(0, 0);

    if (IsOnBoard(G.PlayerMarkCol, 3) && Cell(G.PlayerMarkCol, 3) == EnPassantMark) {
        Cell(G.PlayerMarkCol, 3) = EmptySquare;
    }
    if (GameIsBeingLeft()) return;
    SaveGameInPlay();

    G.MoveListEnd = 1;
    GeneratePlayerMoves(G.MoveListEnd);
    if (G.MoveListEnd == 1) {
        EndScreen(EndCode::GameOver);
        return;
    }
    DiscardKeys();
    PrepareEvaluation();
    DrawStatusIndicator(StatusMode::PlayerToMove);
}

void SwapSides() {
    G.PlayerIsBlack = G.PlayerIsBlack == 1 ? 0 : 1;
    G.HistoryCount = 0;
    // A forced mate being played out belongs to the side that found it; the
    // computer now plays the other side, which has none, and with the mate's
    // unlimited thinking time it would search for hours. The mate solving
    // asked for in the setup editor (100 and more) goes on by its own limit.
    if (G.SolveCounter > 0 && G.SolveCounter < SolveModeCounter) G.SolveCounter = 0;
    ResetClocks();
    G.SideToMove = -1;
    std::swap(G.PlayerColourBase, G.ComputerColourBase);
    // On the turned board the selected square holds another piece; kept, the
    // selection would let Enter play a move the player never chose.
    G.SelectedCol = 0;
    G.SelectedRow = 0;

    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 4; ++row)
            std::swap(Cell(col, row), Cell(9 - col, 9 - row));
    }
    for (int16_t direction = -1; direction <= 1; ++direction) {
        std::swap(CastleRightOf(-1, direction), CastleRightOf(1, -direction));
    }
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row) {
            Cell(col, row) = -Cell(col, row);
            DrawSquare(col, row);
        }
    }
    for (int16_t col = 1; col <= 8; ++col) {
        if (Cell(col, 3) == EnPassantMark) G.PlayerMarkCol = col;
        if (Cell(col, 6) == -EnPassantMark) G.ComputerMarkCol = col;
    }

    RecordMove("", "", "", "", "Turn.", NeutralTextColour());
    RecordPgnSideChange();
    SaveGameInPlay();
}

void ShowLatestMove() {
    if (G.LastCaptured == SelectionMarker) return;

    const int16_t fc = G.LastComputerMove[0];
    const int16_t fr = G.LastComputerMove[1];
    const int16_t tc = G.LastComputerMove[2];
    const int16_t tr = G.LastComputerMove[3];
    if (fc > 0 && IsOnBoard(fc, fr) && IsOnBoard(tc, tr)) {
        // The two cells are put back exactly as they were rather than by
        // playing the move again: after a change of sides or the setup editor
        // the remembered move no longer matches the board, and replaying it
        // would lose the piece on its from-square.
        const int16_t fromCell = Cell(fc, fr);
        const int16_t toCell = Cell(tc, tr);
        Cell(fc, fr) = toCell;
        Cell(tc, tr) = G.LastCaptured;
        DrawSquare(fc, fr);
        DrawSquare(tc, tr);

        WaitUntilApart(TimeOfDay(), 0.3f);

        Cell(tc, tr) = toCell;
        Cell(fc, fr) = fromCell;
        DrawSquare(fc, fr);
        DrawSquare(tc, tr);
    }
    DiscardKeys();
}
