// SPDX-License-Identifier: GPL-3.0-or-later
// The player's move entry: the square cursor, selecting a piece and its
// target with Enter, the feedback for a wrong square, the promotion choice,
// and carrying the player's move out on the board and into the record.
#include <string>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

namespace {

// Nothing is selected while the selection names a frame cell, (0, 0) in
// play; testing the coordinates keeps a damaged value off the board array.
bool HasSelection() {
    return G.SelectedCol >= 1 && G.SelectedCol <= 8 && G.SelectedRow >= 1 && G.SelectedRow <= 8;
}

int16_t Wrapped(int16_t value, int16_t low, int16_t high) {
    if (value < low) return high;
    if (value > high) return low;
    return value;
}

// The square of a flat board index drawn again.
void DrawCell(int cell) {
    DrawSquare(static_cast<int16_t>(board_index::ColumnOf(cell)),
               static_cast<int16_t>(board_index::RowOf(cell)));
}

// Plays the move from (fc, fr) to (tc, tr), which the player's move list
// contains, and records it.
void PlayPlayerMove(int16_t fc, int16_t fr, int16_t tc, int16_t tr) {
    // The capture's animation takes up to two seconds; the title must not
    // keep asking for the target square meanwhile.
    ShowWaitingFor(Waiting::PlayingMove);
    const Move move{fc, fr, tc, tr};
    const MoveUndo changes = PlayBoardMove(move);
    G.SelectedCol = 0;
    G.SelectedRow = 0;
    FinishAndRecordMove(move, changes);
    if (!GameIsBeingLeft()) SaveGameInPlay();
}

} // namespace

MoveUndo PlayBoardMove(const Move& move) {
    using namespace board_index;
    // What the move takes is shown going before the piece moves: made and
    // taken back, the rules tell what that is.
    MoveUndo foreseen;
    MakeMove(move, foreseen);
    UnmakeMove(foreseen);
    if (foreseen.VictimCell != 0)
        DissolveSquare(static_cast<int16_t>(ColumnOf(foreseen.VictimCell)),
                       static_cast<int16_t>(RowOf(foreseen.VictimCell)));
    if (IsPieceCode(foreseen.Captured)) DissolveSquare(move.ToCol, move.ToRow);
    int16_t promotionPiece = Queen;
    if (foreseen.Promotion != 0 && G.SideToMove > 0) promotionPiece = ChoosePromotion();
    // The time up to here is the mover's.
    UpdateClockDisplay();

    const MoveUndo changes = PlayMove(move, promotionPiece);
    if (changes.VictimCell != 0) DrawCell(changes.VictimCell);
    if (changes.RookCellA != 0) {
        // The rook's two squares, the one nearer column 8 first.
        const int16_t a = changes.RookCellA, b = changes.RookCellB;
        const int16_t first = ColumnOf(a) > ColumnOf(b) ? a : b;
        const int16_t second = first == a ? b : a;
        DrawCell(first);
        DrawCell(second);
    }
    if (changes.Promotion != 0) G.PromotionPiece = changes.Promotion;
    return changes;
}

void FinishAndRecordMove(const Move& move, const MoveUndo& changes) {
    const bool byPlayer = changes.Moved > 0;
    if (G.GamePhase == BookPhase) G.MoveText += MoveName(move);
    auto record = [&] {
        const bool check = (byPlayer ? ComputerInCheck() : PlayerInCheck()) == 1;
        const char* separator = check ? "+" : TakesPiece(changes) ? "x" : "";
        G.PlyCount += 1;
        RecordBoardMove(move.FromCol, move.FromRow, move.ToCol, move.ToRow, separator,
                        (byPlayer ? G.PlayerColourBase : G.ComputerColourBase) + 14);
    };
    // A move that fills the position history ends the game inside
    // FinishMove, and Esc there ends the program; its line goes into the
    // record first so that the record always leads to the final board.
    const bool endsTheGame = G.HistoryCount >= HistorySize;
    if (endsTheGame) record();
    FinishMove(move.FromCol, move.FromRow, move.ToCol, move.ToRow);
    if (!endsTheGame) record();
}

void RecordBoardMove(int16_t fc, int16_t fr, int16_t tc, int16_t tr, const std::string& separator,
                     int16_t colour) {
    RecordPgnMove(Move{fc, fr, tc, tr}, G.PromotionPiece, colour == G.ComputerColourBase + 14);
    const std::string from = SquareName(fc, fr);
    const std::string to = SquareName(tc, tr);
    RecordMove(from.substr(0, 1), from.substr(1, 1), to.substr(0, 1), to.substr(1, 1), separator,
               colour);
}

void MoveCursor(int16_t dcol, int16_t drow) {
    const int16_t oldCol = G.CursorCol;
    const int16_t oldRow = G.CursorRow;
    G.CursorCol = Wrapped(G.CursorCol + dcol, 1, 8);
    G.CursorRow = Wrapped(G.CursorRow + drow, 1, 8);
    DrawSquare(oldCol, oldRow);
    DrawSquare(G.CursorCol, G.CursorRow);
}

void EnterMove() {
    if (G.SideToMove < 0) return;

    // A selection that no listed move starts from can only be left over from
    // a position that has changed under it (a change of sides); it could
    // never be played nor cancelled, so it is dropped.
    if (HasSelection() && IsFromSquare(G.SelectedCol, G.SelectedRow) == 0) {
        const int16_t col = G.SelectedCol;
        const int16_t row = G.SelectedRow;
        G.SelectedCol = 0;
        G.SelectedRow = 0;
        DrawSquare(col, row);
    }

    if (!HasSelection()) {
        G.MoveListEnd = 1;
        GeneratePlayerMoves(G.MoveListEnd);
        if (G.MoveListEnd == 1) {
            EndScreen(EndCode::GameOver);
            return;
        }
        if (IsFromSquare(G.CursorCol, G.CursorRow) == 1) {
            G.LastCaptured = SelectionMarker;
            G.SelectedCol = G.CursorCol;
            G.SelectedRow = G.CursorRow;
            DrawSquare(G.CursorCol, G.CursorRow);
        } else {
            ShowMovablePieces();
        }
        return;
    }

    if (IsLegalDestination(G.CursorCol, G.CursorRow) == 1) {
        PlayPlayerMove(G.SelectedCol, G.SelectedRow, G.CursorCol, G.CursorRow);
    } else {
        ShowDestinations();
    }
}

int16_t IsFromSquare(int16_t col, int16_t row) {
    for (int i = 1; i < G.MoveListEnd; ++i) {
        if (G.MoveStack[i].FromCol == col && G.MoveStack[i].FromRow == row) return 1;
    }
    return 0;
}

int16_t IsLegalDestination(int16_t col, int16_t row) {
    for (int i = 1; i < G.MoveListEnd; ++i) {
        const Move& move = G.MoveStack[i];
        if (move.FromCol == G.SelectedCol && move.FromRow == G.SelectedRow && move.ToCol == col &&
            move.ToRow == row) {
            return 1;
        }
    }
    return 0;
}

void ShowMovablePieces() {
    DrawStatusIndicator(StatusMode::ShowingMoves);
    const int16_t cursorCol = G.CursorCol;
    const int16_t cursorRow = G.CursorRow;
    G.CursorCol = 0;
    G.CursorRow = 0;
    DrawSquare(cursorCol, cursorRow);

    // Every square is drawn as the cursor square in turn, so each movable
    // piece keeps its highlight until the squares are redrawn below.
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row) {
            if (IsFromSquare(col, row) == 0) continue;
            G.CursorCol = col;
            G.CursorRow = row;
            DrawSquare(col, row);
        }
    }

    ShowWaitingFor(Waiting::MovablePieces);
    WaitKey();

    G.CursorCol = cursorCol;
    G.CursorRow = cursorRow;
    DrawSquare(cursorCol, cursorRow);
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row) {
            if (IsFromSquare(col, row) == 1) DrawSquare(col, row);
        }
    }
    DrawStatusIndicator(StatusMode::PlayerToMove);
}

void ShowDestinations() {
    DrawStatusIndicator(StatusMode::ShowingMoves);
    const int16_t selectedCol = G.SelectedCol;
    const int16_t selectedRow = G.SelectedRow;
    G.SelectedCol = 0;
    G.SelectedRow = 0;
    DrawSquare(selectedCol, selectedRow);

    const int16_t cursorCol = G.CursorCol;
    const int16_t cursorRow = G.CursorRow;
    G.CursorCol = 0;
    G.CursorRow = 0;
    DrawSquare(cursorCol, cursorRow);

    G.SelectedCol = selectedCol;
    G.SelectedRow = selectedRow;
    for (int i = 1; i < G.MoveListEnd; ++i) {
        const Move& move = G.MoveStack[i];
        if (move.FromCol != selectedCol || move.FromRow != selectedRow) continue;
        G.CursorCol = move.ToCol;
        G.CursorRow = move.ToRow;
        DrawSquare(move.ToCol, move.ToRow);
    }

    ShowWaitingFor(Waiting::Destinations);
    WaitKey();

    G.CursorCol = cursorCol;
    G.CursorRow = cursorRow;
    DrawSquare(cursorCol, cursorRow);
    DrawSquare(selectedCol, selectedRow);
    for (int i = 1; i < G.MoveListEnd; ++i) {
        const Move& move = G.MoveStack[i];
        if (move.FromCol == selectedCol && move.FromRow == selectedRow) {
            DrawSquare(move.ToCol, move.ToRow);
        }
    }
    DrawStatusIndicator(StatusMode::PlayerToMove);
}

int16_t ChoosePromotion() {
    // The four squares left of the board are borrowed for the choice and
    // given back exactly as they were.
    ScreenBlock saved;
    SaveBlock(5, 100, 33, 199, saved);
    DrawStatusIndicator(StatusMode::Promotion);
    ShowWaitingFor(Waiting::Promotion);

    const int16_t cursorCol = G.CursorCol;
    const int16_t cursorRow = G.CursorRow;
    G.CursorCol = 0;
    G.CursorRow = 4;
    Cell(0, 1) = Knight;
    Cell(0, 2) = Bishop;
    Cell(0, 3) = Rook;
    Cell(0, 4) = Queen;
    for (int16_t row = 1; row <= 4; ++row)
        DrawSquare(0, row);
    DiscardKeys();

    // A quit from outside takes the piece under the cursor, so that the move
    // is completed and the game can end as it does for Esc.
    while (!QuitRequested()) {
        const std::string key = KeyNoWait();
        if (key == KeyText::Enter) break;
        const int16_t oldRow = G.CursorRow;
        if (key == KeyText::Up) {
            G.CursorRow = Wrapped(G.CursorRow + 1, 1, 4);
        } else if (key == KeyText::Down) {
            G.CursorRow = Wrapped(G.CursorRow - 1, 1, 4);
        } else {
            if (key.empty()) IdleWait();
            continue;
        }
        DrawSquare(0, oldRow);
        DrawSquare(0, G.CursorRow);
    }
    const int16_t piece = G.CursorRow + 1;

    for (int16_t row = 1; row <= 4; ++row)
        Cell(0, row) = BorderCode;
    G.CursorCol = cursorCol;
    G.CursorRow = cursorRow;
    PutBlock(5, 100, saved, false);
    return piece;
}

void FinishMove(int16_t fromCol, int16_t fromRow, int16_t toCol, int16_t toRow) {
    DrawSquare(fromCol, fromRow);
    DrawSquare(toCol, toRow);
    if (!RecordPosition()) EndScreen(EndCode::GameOver);
}
