// SPDX-License-Identifier: GPL-3.0-or-later
// TrialMove, the engine's make-and-undo of one move on the shared board, and
// the MoveGain terms that are added while the move is made. Used by the root
// of the search, the search nodes and the mate solver; internal to engine/.
//
// The side is a template parameter so that it is decided once, where the
// caller already knows whose move it is (ComputerSide or PlayerSide), and the
// inner loop carries no side tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "rules/board.h"
#include "services/services.h"

constexpr int ComputerSide = -1;
constexpr int PlayerSide = 1;

// What the undo needs. The four castling rights are saved on every move:
// that costs less than deciding which ones a move touches.
struct TrialUndo {
    int16_t FromCol, FromRow, ToCol, ToRow;
    int16_t Captured; // code that stood on the to-square (a piece, a mark or 0)
    int16_t Moved;    // code that stood on the from-square, before any promotion
    int16_t MarkCol;  // own mark column before the move
    int16_t OwnRight1, OwnRight8, OpponentRight1, OpponentRight8;
    bool VictimRemoved; // en passant: the opponent's pawn was taken off
    bool RookToward8, RookToward1;
    bool MarkPlaced; // a double step put the own mark on the skipped square
};

namespace trial_detail {

template <int Side> inline int16_t& OwnMarkCol() {
    if constexpr (Side == ComputerSide)
        return Working().ComputerMarkCol;
    else
        return Working().PlayerMarkCol;
}

template <int Side> inline auto& OwnPawnTable() {
    if constexpr (Side == ComputerSide)
        return G.ComputerPawnTable;
    else
        return G.PlayerPawnTable;
}

template <int Side> inline auto& OwnKingTable() {
    if constexpr (Side == ComputerSide)
        return G.ComputerKingTable;
    else
        return G.PlayerKingTable;
}

template <int Side> inline auto& OwnPieceTable() {
    if constexpr (Side == ComputerSide)
        return G.ComputerPieceTable;
    else
        return G.PlayerPieceTable;
}

template <int Side> inline void SetOwnKingCache(int16_t col, int16_t row) {
    if constexpr (Side == ComputerSide) {
        Working().ComputerKingCol = col;
        Working().ComputerKingRow = row;
    } else {
        Working().PlayerKingCol = col;
        Working().PlayerKingRow = row;
    }
}

} // namespace trial_detail

// The first MoveGain term: the value of what the side captures on a square
// holding `code` (an opponent's piece, or the opponent's EnPassantMark worth
// a pawn); 0 for anything else.
template <int Side> inline int16_t CaptureTerm(int16_t code) {
    const int opponentCode = -Side * code;
    return opponentCode >= Pawn && opponentCode <= EnPassantMark ? PieceValue[opponentCode] : 0;
}

// True when the side's move onto a square holding `code` captures something.
template <int Side> inline bool IsCapture(int16_t code) {
    const int opponentCode = -Side * code;
    return opponentCode >= Pawn && opponentCode <= EnPassantMark;
}

// TrialMove, make. Carries out the board rules of a move for Side and fills
// the undo record. With Scored it returns the MoveGain terms that follow the
// capture term (the caller adds the capture term itself, before the move,
// because the search decides its capture extension from it); `mobility` is
// the mover's number of legal moves. The terms read the castling rights in
// the order they are cleared, so a king move no longer pays for leaving a
// corner whose right it has just lost.
template <int Side, bool Scored>
inline int16_t MakeTrialMove(const Move& move, TrialUndo& undo, int16_t mobility) {
    using namespace trial_detail;
    constexpr int16_t ownPawn = Side * Pawn;
    constexpr int16_t ownKing = Side * King;
    constexpr int16_t ownQueen = Side * Queen;
    constexpr int16_t ownMark = Side * EnPassantMark;
    constexpr int16_t opponentMark = -Side * EnPassantMark;
    constexpr int promotionRow = Side == PlayerSide ? 8 : 1;
    constexpr int startRow = Side == PlayerSide ? 2 : 7;
    constexpr int doubleStepRow = Side == PlayerSide ? 4 : 5;
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    constexpr int victimRow = Side == PlayerSide ? 5 : 4;
    constexpr int ownBackRow = Side == PlayerSide ? 1 : 8;
    constexpr int opponentBackRow = Side == PlayerSide ? 8 : 1;

    const int16_t fc = move.FromCol, fr = move.FromRow, tc = move.ToCol, tr = move.ToRow;
    undo.FromCol = fc;
    undo.FromRow = fr;
    undo.ToCol = tc;
    undo.ToRow = tr;
    undo.MarkCol = OwnMarkCol<Side>();
    int16_t& ownRight1 = CastleRightOf(Side, -1);
    int16_t& ownRight8 = CastleRightOf(Side, 1);
    int16_t& opponentRight1 = CastleRightOf(-Side, -1);
    int16_t& opponentRight8 = CastleRightOf(-Side, 1);
    undo.OwnRight1 = ownRight1;
    undo.OwnRight8 = ownRight8;
    undo.OpponentRight1 = opponentRight1;
    undo.OpponentRight8 = opponentRight8;
    undo.RookToward8 = false;
    undo.RookToward1 = false;
    undo.MarkPlaced = false;

    int16_t& target = Cell(tc, tr);
    int16_t& source = Cell(fc, fr);
    undo.VictimRemoved = target == opponentMark && source == ownPawn;
    if (undo.VictimRemoved) Cell(tc, victimRow) = EmptySquare;
    undo.Captured = target;
    undo.Moved = source;
    target = source;
    source = EmptySquare;

    int gain = 0;
    if (undo.Moved == ownPawn) {
        if constexpr (Scored) gain += OwnPawnTable<Side>()[fc][fr];
        if (tr == promotionRow) {
            target = ownQueen;
            if constexpr (Scored) gain += 1300;
        } else if (fr == startRow && tr == doubleStepRow) {
            Cell(fc, markRow) = ownMark;
            OwnMarkCol<Side>() = fc;
            undo.MarkPlaced = true;
        }
    } else if (undo.Moved == ownKing) {
        const bool castles = std::abs(fc - tc) == 2;
        if constexpr (Scored) {
            if (castles)
                gain += 100;
            else if (G.GamePhase < MiddleGamePhase)
                gain -= 50 * (ownRight1 + ownRight8);
            gain += OwnKingTable<Side>()[tc][tr] - OwnKingTable<Side>()[fc][fr];
        }
        if (castles) {
            if (tc > fc) {
                std::swap(Cell(8, tr), Cell(tc - 1, tr));
                undo.RookToward8 = true;
            } else {
                std::swap(Cell(1, tr), Cell(tc + 1, tr));
                undo.RookToward1 = true;
            }
        }
        SetOwnKingCache<Side>(tc, tr);
        ownRight1 = 0;
        ownRight8 = 0;
    } else if constexpr (Scored) {
        gain += OwnPieceTable<Side>()[tc][tr] - OwnPieceTable<Side>()[fc][fr];
    }

    if (fr == ownBackRow) {
        if (fc == 1) {
            if constexpr (Scored) gain -= 70 * ownRight1;
            ownRight1 = 0;
        } else if (fc == 8) {
            if constexpr (Scored) gain -= 70 * ownRight8;
            ownRight8 = 0;
        }
    }
    if (tr == opponentBackRow) {
        if (tc == 1) {
            if constexpr (Scored) gain += 70 * opponentRight1;
            opponentRight1 = 0;
        } else if (tc == 8) {
            if constexpr (Scored) gain += 70 * opponentRight8;
            opponentRight8 = 0;
        }
    }
    if constexpr (Scored) gain += mobility;
    return static_cast<int16_t>(gain);
}

// TrialMove, undo: puts the board, the rights and the own mark column back
// exactly as they were before MakeTrialMove. The king cache is left where the
// king went; it is only a hint that the king finders verify.
template <int Side> inline void UndoTrialMove(const TrialUndo& undo) {
    using namespace trial_detail;
    constexpr int markRow = Side == PlayerSide ? 3 : 6;
    constexpr int victimRow = Side == PlayerSide ? 5 : 4;
    const int16_t fc = undo.FromCol, fr = undo.FromRow, tc = undo.ToCol, tr = undo.ToRow;
    if (undo.VictimRemoved) Cell(tc, victimRow) = -Side * Pawn;
    Cell(tc, tr) = undo.Captured;
    Cell(fc, fr) = undo.Moved;
    OwnMarkCol<Side>() = undo.MarkCol;
    CastleRightOf(Side, -1) = undo.OwnRight1;
    CastleRightOf(Side, 1) = undo.OwnRight8;
    if (undo.RookToward8) std::swap(Cell(8, tr), Cell(tc - 1, tr));
    if (undo.RookToward1) std::swap(Cell(1, tr), Cell(tc + 1, tr));
    if (undo.MarkPlaced) Cell(fc, markRow) = EmptySquare;
    CastleRightOf(-Side, -1) = undo.OpponentRight1;
    CastleRightOf(-Side, 1) = undo.OpponentRight8;
}

// Asks the backend for a key: Space, or a request to quit from outside
// (which keeps a key waiting for ever), interrupts the search; any other key
// is consumed and lost. A search past the deadline ArmSearchDeadline armed,
// or past the node limit of TheSearchControl, is interrupted too.
void CheckForInterrupt();

// The key poll the search and the mate solver run after every move they
// examine. Inline, so that the common case costs one count and one test.
inline void PollInterruptKey() {
    if (KeyPollDue()) CheckForInterrupt();
}
