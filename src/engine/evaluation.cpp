// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluation set-up: the material balance, the game phase and the six
// position tables that MoveGain (trial_move.h) reads during the search. The
// engine never scores a whole position; these tables describe the position
// after the computer's last move and stay fixed while it thinks.
#include <cstdlib>

#include "engine/engine.h"
#include "rules/board.h"

namespace {

// Drawn toward the middle rows: 9, 11, 13, 15, 15, 13, 11, 9.
int16_t CentringTerm(int row) {
    // Doubling turns the half steps from 4.5 into whole numbers, so nothing is left to round.
    return Nearest((8.0f - std::abs(static_cast<float>(row) - 4.5f)) * 2.0f);
}

// Drawn toward a king standing on (kingCol, kingRow).
int16_t ApproachTerm(int col, int row, int kingCol, int kingRow) {
    // Ranges from 48 on the king's own square down to 6 in the opposite corner; each row or column
    // of distance costs 3.
    return static_cast<int16_t>(3 * (8 - std::abs(row - kingRow)) +
                                3 * (8 - std::abs(col - kingCol)));
}

// Of the pawn tables only one entry a side is written here; the others keep what they held before.
void WriteOpeningTables(int col, int row) {
    // The factor shrinks as the phase number rises, so the slope of both king tables flattens.
    const int phaseFactor = 6 - G.GamePhase;
    if (col == 6 && row == 7) G.PlayerPawnTable[6][7] = -10;
    if (col == 6 && row == 2) G.ComputerPawnTable[6][2] = -10;
    G.PlayerKingTable[col][row] = static_cast<int16_t>((9 - row) * phaseFactor);
    G.ComputerKingTable[col][row] = static_cast<int16_t>(row * phaseFactor);
    // 16 in column 5, falling by 2 a column to 8 in column 1 and 10 in column 8.
    const float columnPart = 2.0f * (8.0f - std::abs(static_cast<float>(col) - 5.0f));
    // Rows 2 and 3 tie at 15, so the peak is 31 in column 5; the computer's table mirrors this
    // with rows 6 and 7.
    G.PlayerPieceTable[col][row] =
        Nearest((8.0f - std::abs(static_cast<float>(row) - 2.5f)) * 2.0f + columnPart);
    G.ComputerPieceTable[col][row] =
        Nearest((8.0f - std::abs(static_cast<float>(row) - 6.5f)) * 2.0f + columnPart);
}

void WriteEndgameTables(int col, int row, int kingCol, int kingRow, int playerKingCol,
                        int playerKingRow) {
    const int16_t balance = G.MaterialBalance;
    // A balance of exactly 1000 is a case of its own: the pawn slopes are the reverse of those
    // below, and kings and pieces get flat tables.
    if (balance == 1000) {
        G.PlayerPawnTable[col][row] = static_cast<int16_t>(9 - row);
        G.ComputerPawnTable[col][row] = static_cast<int16_t>(row);
        G.PlayerKingTable[col][row] = 0;
        G.ComputerKingTable[col][row] = 0;
        G.PlayerPieceTable[col][row] = 0;
        G.ComputerPieceTable[col][row] = 0;
        return;
    }
    G.PlayerPawnTable[col][row] = static_cast<int16_t>(row);
    G.ComputerPawnTable[col][row] = static_cast<int16_t>(9 - row);
    if (balance > 1000) {
        // The player is well ahead: the player's king and pieces close in on
        // the computer's king, which keeps to the middle.
        G.PlayerKingTable[col][row] = ApproachTerm(col, row, kingCol, kingRow);
        G.ComputerKingTable[col][row] = CentringTerm(row);
        // The row weight grows with the lead: at 1500 a row counts 3, like a column, and at 4000
        // it counts 8.
        const float rowPart =
            static_cast<float>(8 - std::abs(row - kingRow)) * static_cast<float>(balance) / 500.0f;
        G.PlayerPieceTable[col][row] =
            Nearest(rowPart + static_cast<float>(3 * (8 - std::abs(col - kingCol))));
    } else {
        // Also reached when the player is ahead by less than 1000. Only the computer's piece table
        // is written here, as only the player's is above.
        G.PlayerKingTable[col][row] = CentringTerm(row);
        G.ComputerKingTable[col][row] = ApproachTerm(col, row, playerKingCol, playerKingRow);
        // Copies the entry just computed, so it must follow that assignment.
        G.ComputerPieceTable[col][row] = G.ComputerKingTable[col][row];
    }
}

} // namespace

void PrepareEvaluation() {
    G.MaterialBalance = 0;
    if (G.PlyCount > 18 && G.GamePhase == OutOfBookPhase) G.GamePhase = MiddleGamePhase;

    int playerPawns = 0, playerPieces = 0, computerPawns = 0, computerPieces = 0;
    int balance = 0;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int16_t code = Cell(col, row);
            // Codes outside Pawn to King on either side count for nothing. Kings enter the
            // balance, where one a side cancels out, but not the piece counts.
            if (code >= Pawn && code <= King) {
                balance += PieceValue[code];
                if (code == Pawn)
                    ++playerPawns;
                else if (code != King)
                    ++playerPieces;
            } else if (code <= -Pawn && code >= -King) {
                balance -= PieceValue[-code];
                if (code == -Pawn)
                    ++computerPawns;
                else if (code != -King)
                    ++computerPieces;
            }
        }
    }
    // Must be stored before the phase tests and the table writers, which read it from G.
    G.MaterialBalance = static_cast<int16_t>(balance);

    // One side down to six men besides its king is enough, whatever the phase was. This also turns
    // a lopsided endgame back into a plain one, so the next test decides afresh from the current
    // balance.
    if (playerPawns + playerPieces < 7 || computerPawns + computerPieces < 7)
        G.GamePhase = EndgamePhase;
    if (std::abs(G.MaterialBalance) > 3800 && G.GamePhase == EndgamePhase)
        G.GamePhase = LopsidedEndgamePhase;

    int16_t kingCol = 0, kingRow = 0, playerKingCol = 0, playerKingRow = 0;
    FindComputerKing(kingCol, kingRow);
    FindPlayerKing(playerKingCol, playerKingRow);

    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            // Relies on the numeric order of the phases: both endgame phases must stay above
            // MiddleGamePhase.
            if (G.GamePhase <= MiddleGamePhase)
                WriteOpeningTables(col, row);
            else
                WriteEndgameTables(col, row, kingCol, kingRow, playerKingCol, playerKingRow);
        }
    }
}
