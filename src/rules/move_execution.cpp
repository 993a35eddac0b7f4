// SPDX-License-Identifier: GPL-3.0-or-later
// The rules by which a move changes the board and the game variables, the
// position history, and the computer's repetition filter.
#include <algorithm>

#include "rules/board.h"
#include "rules/board_index.h"

using namespace board_index;

// Tests no legality. G.SideToMove, not the piece on the from square, decides the mover, so it must
// be right on entry.
void MakeMove(const Move& move, MoveUndo& undo, int16_t promotionPiece) {
    int16_t* const cells = Cells();
    const int side = G.SideToMove > 0 ? 1 : -1;
    const int from = Index(move.FromCol, move.FromRow);
    const int to = Index(move.ToCol, move.ToRow);

    undo.From = static_cast<int16_t>(from);
    undo.To = static_cast<int16_t>(to);
    undo.VictimCell = 0;
    undo.RookCellA = 0;
    undo.RookCellB = 0;
    undo.Promotion = 0;
    undo.MarkCell = 0;
    undo.OldMarkCell = 0;
    undo.Before = G;

    // 1. The mover's own mark has outlived its use.
    const int16_t ownMark = static_cast<int16_t>(EnPassantMark * side);
    const int16_t ownMarkCol = side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol;
    if (ownMarkCol >= 1 && ownMarkCol <= 8) {
        const int markCell = Index(ownMarkCol, side > 0 ? 3 : 6);
        // The column outlasts the mark, for instance when a piece has landed on it, so the cell
        // itself is checked.
        if (cells[markCell] == ownMark) {
            cells[markCell] = EmptySquare;
            undo.OldMarkCell = static_cast<int16_t>(markCell);
        }
    }

    // 2. En passant: the pawn that made the double step stands beside the mover.
    const int16_t moved = cells[from];
    // A pawn from column 5, row 5 landing on a mark at column 4, row 6 takes the pawn at column 4,
    // row 5.
    if (moved == side && cells[to] == -ownMark) {
        const int victim = Index(move.ToCol, move.FromRow);
        undo.VictimCell = static_cast<int16_t>(victim);
        undo.Victim = cells[victim];
        cells[victim] = EmptySquare;
    }

    // 3. Whatever stood on the target is gone.
    undo.Moved = moved;
    // In en passant this is the opponent's mark, so undoing the move brings the mark back too.
    undo.Captured = cells[to];
    cells[to] = moved;
    cells[from] = EmptySquare;

    if (moved == side) {
        // 4. Promotion and the double step's mark.
        if (move.ToRow == (side > 0 ? 8 : 1)) {
            const bool chosen = promotionPiece >= Knight && promotionPiece <= Queen;
            // The computer's pawn becomes a queen whatever was asked; the player's does so when
            // promotionPiece lies outside Knight to Queen.
            cells[to] = side < 0 ? static_cast<int16_t>(-Queen) : chosen ? promotionPiece : Queen;
            undo.Promotion = cells[to];
        } else if (side > 0 ? (move.FromRow == 2 && move.ToRow == 4)
                            : (move.FromRow == 7 && move.ToRow == 5)) {
            // The mark lies on the square stepped over: 2 to 4 marks row 3, 7 to 5 marks row 6.
            const int markCell = Index(move.FromCol, side > 0 ? 3 : 6);
            cells[markCell] = ownMark;
            undo.MarkCell = static_cast<int16_t>(markCell);
            (side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol) = move.ToCol;
        }
    } else if (moved == King * side) {
        // 5. The king: its cache, its rights, and the rook of a castling.
        if (side > 0) {
            G.PlayerKingCol = move.ToCol;
            G.PlayerKingRow = move.ToRow;
        } else {
            G.ComputerKingCol = move.ToCol;
            G.ComputerKingRow = move.ToRow;
        }
        CastleRightOf(side, 1) = 0;
        CastleRightOf(side, -1) = 0;
        if (move.FromCol - move.ToCol == 2 || move.ToCol - move.FromCol == 2) {
            const bool towardEight = move.ToCol > move.FromCol;
            // A king going from column 5 to 7 gives columns 8 and 6 for the rook, from 4 to 2
            // gives 1 and 3.
            const int a = Index(towardEight ? 8 : 1, move.ToRow);
            const int b = Index(towardEight ? move.ToCol - 1 : move.ToCol + 1, move.ToRow);
            std::swap(cells[a], cells[b]);
            undo.RookCellA = static_cast<int16_t>(a);
            undo.RookCellB = static_cast<int16_t>(b);
        }
    }

    // 6. Rook corners: leaving one's own, or landing on the opponent's.
    if (move.FromRow == (side > 0 ? 1 : 8) && (move.FromCol == 1 || move.FromCol == 8))
        CastleRightOf(side, move.FromCol == 1 ? -1 : 1) = 0;
    // A rook taken in its corner can no longer castle, so the opponent loses that right without
    // having moved.
    if (move.ToRow == (side > 0 ? 8 : 1) && (move.ToCol == 1 || move.ToCol == 8))
        CastleRightOf(-side, move.ToCol == 1 ? -1 : 1) = 0;

    // 7.
    G.SideToMove = static_cast<int16_t>(-G.SideToMove);
}

// Expects the board as MakeMove left it, so nested moves must be undone last first.
void UnmakeMove(const MoveUndo& undo) {
    int16_t* const cells = Cells();
    if (undo.RookCellA != 0) std::swap(cells[undo.RookCellA], cells[undo.RookCellB]);
    if (undo.MarkCell != 0) cells[undo.MarkCell] = EmptySquare;
    // Moved is the code before promotion, so a promoted piece turns back into a pawn.
    cells[undo.From] = undo.Moved;
    cells[undo.To] = undo.Captured;
    if (undo.VictimCell != 0) cells[undo.VictimCell] = undo.Victim;
    // Has to follow the write to undo.To: the mover may have landed on its own old mark's square,
    // which that write leaves empty.
    if (undo.OldMarkCell != 0)
        cells[undo.OldMarkCell] = static_cast<int16_t>(EnPassantMark * undo.Before.SideToMove);
    static_cast<PositionWide&>(G) = undo.Before;
}

MoveUndo ApplyMove(const Move& move, int16_t promotionPiece) {
    MoveUndo undo;
    MakeMove(move, undo, promotionPiece);
    return undo;
}

MoveUndo PlayMove(const Move& move, int16_t promotionPiece) {
    const MoveUndo changes = ApplyMove(move, promotionPiece);
    // A pawn never steps back, so no earlier position can return. Captures by other pieces leave
    // the count alone.
    if (changes.Moved == Pawn || changes.Moved == -Pawn) G.HistoryCount = 0;
    return changes;
}

// Words 0 to 7 hold columns 1 to 4 of each row, words 8 to 15 columns 5 to 8. Codes run from -7 to
// 7, so different cells give different sums, and the largest, 7 * 4369 = 30583, fits in 16 bits.
// Codes 4, 2, 3, 5 give 16384 + 512 + 48 + 5 = 16949.
void PackPosition(const Position& position, int16_t words[HistoryWords]) {
    auto cell = [&](int col, int row) { return position.Board[col + 1][row + 1]; };
    auto right = [&](int side, int direction) {
        return position.CastleRight[side + 1][direction + 1];
    };
    for (int row = 1; row <= 8; ++row) {
        words[row - 1] = static_cast<int16_t>(cell(1, row) * 4096 + cell(2, row) * 256 +
                                              cell(3, row) * 16 + cell(4, row));
        words[row + 7] = static_cast<int16_t>(cell(5, row) * 4096 + cell(6, row) * 256 +
                                              cell(7, row) * 16 + cell(8, row));
    }
    // With rights of 0 or 1 the flags add up to at most 63, so they cannot blur the side to move.
    words[16] =
        static_cast<int16_t>(position.SideToMove * 64 + right(-1, 0) * 32 + right(1, 0) * 16 +
                             right(1, 1) * 8 + right(1, -1) * 4 + right(-1, -1) * 2 + right(-1, 1));
}

// Entries count from 1 and HistoryCount names the newest; a full history returns false and stays
// unchanged.
bool RecordPosition() {
    if (G.HistoryCount >= HistorySize) return false;
    G.HistoryCount = static_cast<int16_t>(G.HistoryCount + 1);
    PackPosition(G, G.PositionHistory[G.HistoryCount]);
    return true;
}

int16_t PositionRepeats(int16_t& entry) {
    const int newest = G.HistoryCount;
    if (entry == newest || entry < 1 || entry > HistorySize || newest < 1 || newest > HistorySize)
        return 0;
    return std::equal(G.PositionHistory[entry], G.PositionHistory[entry] + HistoryWords,
                      G.PositionHistory[newest])
               ? 1
               : 0;
}

// Tries moves on the real board and puts those that repeat too often behind the end of the list by
// lowering index, which is one past the last move. Requiring index >= 3 keeps at least one move.
bool FilterRepetitions(int16_t& index) {
    if (G.MaterialBalance > 300 || G.HistoryCount < 3) return true;
    // A full history leaves no entry for the trial recording: the game is
    // over, and that is decided here on the real position.
    if (index >= 3 && G.HistoryCount >= HistorySize) return false;
    const int last = index - 1;
    for (int i = 1; i <= last && i <= index - 1 && index >= 3; ++i) {
        int16_t* const cells = Cells();
        const int markCell = Index(G.ComputerMarkCol, 6);
        const bool markRemoved =
            G.ComputerMarkCol >= 1 && G.ComputerMarkCol <= 8 && cells[markCell] == -EnPassantMark;
        if (markRemoved) cells[markCell] = EmptySquare;

        MoveUndo undo;
        MakeMove(G.MoveStack[i], undo);
        G.SideToMove = 1;

        // The trial recording uses the first free history entry; what stood
        // there is put back afterwards.
        int16_t scratch[HistoryWords];
        std::copy(G.PositionHistory[G.HistoryCount + 1],
                  G.PositionHistory[G.HistoryCount + 1] + HistoryWords, scratch);
        RecordPosition();
        int count = 0;
        for (int16_t j = static_cast<int16_t>(G.HistoryCount - 1); j >= 1; --j)
            if (PositionRepeats(j) == 1) ++count;
        // HistoryCount still names the trial entry here, so the copy has to come before the
        // decrement.
        std::copy(scratch, scratch + HistoryWords, G.PositionHistory[G.HistoryCount]);
        G.HistoryCount = static_cast<int16_t>(G.HistoryCount - 1);
        G.SideToMove = -1;

        // Two earlier matches make the trial position the third occurrence.
        if (count > 1) {
            // With index 5 and i 2, moves 2 and 4 change places and index becomes 4, leaving the
            // refused move just outside the list.
            std::swap(G.MoveStack[i], G.MoveStack[index - 1]);
            index = static_cast<int16_t>(index - 1);
        }

        UnmakeMove(undo);
        if (markRemoved) cells[markCell] = -EnPassantMark;
    }
    return true;
}

// Clears the cell but leaves the mark column as it is; the cell test spares a piece that has since
// landed there.
void TakeOffOwnMark(int side) {
    const int16_t col = side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol;
    const int16_t row = side > 0 ? 3 : 6;
    if (col >= 1 && col <= 8 && Cell(col, row) == EnPassantMark * side)
        Cell(col, row) = EmptySquare;
}
