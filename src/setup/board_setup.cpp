// SPDX-License-Identifier: GPL-3.0-or-later
// The board setup editor: any position can be built from the two piece
// trays beside the board, the side colours changed, and a forced mate in up
// to nine moves asked for before the computer moves in the new position.
#include <cstdlib>
#include <memory>
#include <string>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "setup/setup.h"

namespace {

constexpr int16_t PlayerTrayCol = 0;
constexpr int16_t ComputerTrayCol = 9;
constexpr int16_t TrayRows = 6;

bool OnBoardCol(int16_t col) {
    return col >= 1 && col <= 8;
}
bool IsTrayCol(int16_t col) {
    return col == PlayerTrayCol || col == ComputerTrayCol;
}

// The labels in the computer's colour tell which side moves next.
void DrawNextMoverLabels() {
    const int16_t colour = G.ComputerColourBase + 14;
    LocateText(3, 36);
    DrawShadedText("THIS", colour, colour);
    LocateText(4, 36);
    DrawShadedText("MOVES", colour, colour);
    LocateText(5, 36);
    DrawShadedText("NEXT", colour, colour);
}

// The next colour group after base, skipping the one the other side uses.
int16_t NextColourBase(int16_t base, int16_t otherBase) {
    do {
        base = static_cast<int16_t>(base + 20);
        if (base > 120) base = 0;
    } while (base == otherBase);
    return base;
}

// Recolours the side whose tray piece was picked twice and repaints its
// pieces on the board and in the trays.
void RecolourSide(bool player) {
    if (player) {
        G.PlayerColourBase = NextColourBase(G.PlayerColourBase, G.ComputerColourBase);
    } else {
        G.ComputerColourBase = NextColourBase(G.ComputerColourBase, G.PlayerColourBase);
    }
    for (int16_t col = 0; col <= 9; ++col) {
        for (int16_t row = 1; row <= 8; ++row) {
            const int16_t value = Cell(col, row);
            if (player ? (value >= Pawn && value <= King) : (value >= -King && value <= -Pawn)) {
                DrawSquare(col, row);
            }
        }
    }
    DrawNextMoverLabels();
}

void ClearSelection() {
    G.SelectedCol = 0;
    G.SelectedRow = 0;
}

void EditorEnter() {
    const int16_t sCol = G.SelectedCol;
    const int16_t sRow = G.SelectedRow;
    const int16_t cCol = G.CursorCol;
    const int16_t cRow = G.CursorRow;
    const int16_t value = Cell(sCol, sRow);
    if (!IsPieceCode(value)) {
        if (Cell(cCol, cRow) != 0) {
            G.SelectedCol = cCol;
            G.SelectedRow = cRow;
            DrawSquare(cCol, cRow);
        }
        return;
    }
    if (cCol == sCol && cRow == sRow) {
        if (OnBoardCol(sCol)) {
            Cell(sCol, sRow) = 0;
            ClearSelection();
            DrawSquare(sCol, sRow);
        } else {
            RecolourSide(sCol == PlayerTrayCol);
            ClearSelection();
            DrawSquare(cCol, cRow);
        }
        return;
    }
    if (IsTrayCol(cCol)) return;
    Cell(cCol, cRow) = value;
    // From the board the piece moves; from a tray it is copied and the tray
    // keeps its piece.
    if (OnBoardCol(sCol)) Cell(sCol, sRow) = 0;
    DrawSquare(cCol, cRow);
    ClearSelection();
    DrawSquare(sCol, sRow);
}

// The cursor reaches the trays only from rows 1..6 and, once on them, stays
// within those rows.
void EditorMoveCursor(const std::string& key) {
    const int16_t oldCol = G.CursorCol;
    const int16_t oldRow = G.CursorRow;
    int16_t col = oldCol;
    int16_t row = oldRow;
    const bool trayRows = row >= 1 && row <= TrayRows;
    const bool trayCol = IsTrayCol(col);
    if (key == KeyText::Right) {
        ++col;
        if (!trayRows && col > 8) col = 1;
        if (trayRows && col > 9) col = 0;
    } else if (key == KeyText::Left) {
        --col;
        if (!trayRows && col < 1) col = 8;
        if (trayRows && col < 0) col = 9;
    } else if (key == KeyText::Up) {
        ++row;
        if (row > (trayCol ? TrayRows : 8)) row = 1;
    } else {
        --row;
        if (row < 1) row = trayCol ? TrayRows : 8;
    }
    G.CursorCol = col;
    G.CursorRow = row;
    DrawSquare(oldCol, oldRow);
    DrawSquare(col, row);
    ShowCursorSquare();
}

// The value of a key as a number: a digit gives 0..9, anything else 0.
int16_t KeyDigit(const std::string& key) {
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0] - '0';
    return 0;
}

// The editor leaves every en-passant mark where it stands, but the pawn
// whose double step left it may have been taken away or replaced: a capture
// onto such a mark would remove whatever stands behind it.
void DropMarksWithoutTheirPawn() {
    for (int16_t col = 1; col <= 8; ++col) {
        if (Cell(col, 3) == EnPassantMark && Cell(col, 4) != Pawn) Cell(col, 3) = EmptySquare;
        if (Cell(col, 6) == -EnPassantMark && Cell(col, 5) != -Pawn) Cell(col, 6) = EmptySquare;
    }
}

void AskMateDepthAndStart() {
    DropMarksWithoutTheirPawn();
    DrawMateDepthBox();
    ShowWaitingFor(Waiting::MateDepth);
    G.MateMoveLimit = KeyDigit(WaitKey());
    G.SolverWidth = 0;
    G.SideToMove = -1;
    G.GamePhase = OutOfBookPhase;
    // No opening-book line can match the edited position.
    G.MoveText += "xxxx";
    if (G.MateMoveLimit > 0) {
        G.ModeText = SolveModeText;
        G.SolveCounter = SolveModeCounter;
    } else {
        G.ModeText = NormalModeText;
        G.SolveCounter = 0;
    }
}

// entry is the game as it stood when the editor opened. The saved game
// written just before holds the same, but it can be gone or damaged by the
// time Esc is pressed, and the edited board must never be kept as if it
// were the game. False when the saved game turned out to be of another
// format: the program ends on its notice, so nothing more is changed.
bool LeaveWithSavedGame(const GameState& entry) {
    const SavedGameLoad load = LoadSavedGame();
    if (load == SavedGameLoad::OtherFormat) return false;
    // Everything, not only the position: a load that took nothing may have
    // taken the colours.
    if (load != SavedGameLoad::PositionTaken) G = entry;
    G.ModeText = NormalModeText;
    G.SolveCounter = 0;
    return true;
}

} // namespace

void DrawSetupScreen() {
    ClearScreen();
    LocateText(1, 36);
    DrawShadedText(G.ModeText, 70, 70);
    FillBox(0, 3, 39, 20, 107);
    DrawBox(0, 3, 39, 20, 105);
    DrawLine(0, 3, 38, 3, 109);
    DrawLine(0, 3, 0, 20, 109);
    DrawStatusIndicator(StatusMode::BoardSetup);
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    }
    PlacePalette();
    ShowCursorSquare();
    DrawNextMoverLabels();
}

void DrawMateDepthBox() {
    static const char* const Box[6] = {
        "┌─────────────────┐", "│  Max.number of  │", "│ moves for mate? │",
        "│                 │", "│(0 = Normal play)│", "└─────────────────┘",
    };
    const int16_t colour = NeutralTextColour();
    for (int i = 0; i < 6; ++i) {
        LocateText(11 + i, 11);
        DrawShadedText(ToCodePage437(Box[i]), colour, colour);
    }
}

void RestoreBorder() {
    Cell(0, 0) = BorderCode;
    for (int row = 1; row <= TrayRows; ++row) {
        Cell(PlayerTrayCol, row) = BorderCode;
        Cell(ComputerTrayCol, row) = BorderCode;
    }
}

void PlacePalette() {
    for (int16_t row = 1; row <= TrayRows; ++row) {
        Cell(PlayerTrayCol, row) = row;
        Cell(ComputerTrayCol, row) = static_cast<int16_t>(-row);
    }
    for (int16_t row = 1; row <= TrayRows; ++row)
        DrawSquare(PlayerTrayCol, row);
    for (int16_t row = 1; row <= TrayRows; ++row)
        DrawSquare(ComputerTrayCol, row);
}

std::string SetupRefusal() {
    RestoreBorder();
    for (int col = 1; col <= 8; ++col) {
        if (std::abs(Cell(col, 1)) == Pawn || std::abs(Cell(col, 8)) == Pawn)
            return "a pawn on the first or last row";
    }
    int playerPawns = 0, playerOthers = 0, playerKings = 0;
    int computerPawns = 0, computerOthers = 0, computerKings = 0;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int16_t value = Cell(col, row);
            if (value == Pawn) ++playerPawns;
            if (value >= Knight && value <= Queen) ++playerOthers;
            if (value == King) ++playerKings;
            if (value == -Pawn) ++computerPawns;
            if (value >= -Queen && value <= -Knight) ++computerOthers;
            if (value == -King) ++computerKings;
        }
    }
    if (playerKings != 1 || computerKings != 1) return "each side needs exactly one king";
    if (playerPawns > 8 || computerPawns > 8) return "a side has more than 8 pawns";
    if (playerPawns + playerOthers > 15 || computerPawns + computerOthers > 15)
        return "a side has more than 15 pieces and pawns besides its king";
    // The computer moves first, so the player must not stand in check.
    if (PlayerInCheck() != 0) return "the side not to move is in check";
    return "";
}

int16_t ValidateSetup() {
    return SetupRefusal().empty() ? 1 : 0;
}

bool BoardSetupEditor() {
    const auto entry = std::make_unique<GameState>(G);
    DiscardKeys();
    // Squares show the cursor and the selection only while the player is to
    // move; the editor can be entered when the computer is (Page Up at the
    // end screen of a mated computer), and editing blind is no editing.
    const int16_t sideToMove = G.SideToMove;
    G.SideToMove = 1;
    DrawSetupScreen();
    ShowWaitingFor(Waiting::BoardSetup);
    for (;;) {
        std::string key = KeyNoWait();
        if (key.empty()) {
            IdleWait();
            continue;
        }
        // A refusal stands in the title until the next key.
        ShowWaitingFor(Waiting::BoardSetup);
        if (key == KeyText::Right || key == KeyText::Left || key == KeyText::Up ||
            key == KeyText::Down) {
            EditorMoveCursor(key);
        } else if (key == KeyText::Enter) {
            EditorEnter();
        } else if (key == KeyText::PageDown) {
            const std::string refusal = SetupRefusal();
            if (refusal.empty()) {
                AskMateDepthAndStart();
                break;
            }
            PlacePalette();
            ShowSetupRefused(refusal);
        } else if (key == KeyText::Esc) {
            G.SideToMove = sideToMove;
            if (!LeaveWithSavedGame(*entry)) return false;
            break;
        }
    }
    RestoreBorder();
    ClearScreen();
    return true;
}
