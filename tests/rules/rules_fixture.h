// SPDX-License-Identifier: GPL-3.0-or-later
// Positions and move lists for the rules tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/board.h"

// A fresh game state with the frame filled with 100 and every playing square
// empty; the player is to move.
inline void ClearBoard() {
    G = GameState{};
    for (int col = -1; col <= 10; ++col)
        for (int row = -1; row <= 10; ++row)
            Cell(col, row) = (col < 1 || col > 8 || row < 1 || row > 8) ? BorderCode : 0;
    G.SideToMove = 1;
}

inline void LoadFen(const std::string& fen, int16_t playerIsBlack) {
    std::string error;
    ASSERT_TRUE(SetPositionFromFen(fen, playerIsBlack, error)) << fen << ": " << error;
}

// As in play and in the search: the side to move's own expired en-passant
// mark is taken off, then its legal moves are generated from entry 1.
// Returns the next free entry.
inline int16_t GenerateForSideToMove() {
    TakeOffOwnMark(G.SideToMove);
    int16_t next = 1;
    GenerateSideToMoveMoves(next);
    return next;
}

// The legal moves of the side to move, generated from entry 1, by name.
inline std::vector<std::string> MovesOfSideToMove() {
    int16_t next = 1;
    GenerateSideToMoveMoves(next);
    std::vector<std::string> names;
    for (int i = 1; i < next; ++i)
        names.push_back(MoveName(G.MoveStack[i]));
    return names;
}

inline std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

using AllCells = std::vector<int16_t>;
inline AllCells CopyCells() {
    const int16_t* first = &G.Board[0][0];
    return AllCells(first, first + 144);
}

// The game variables the rules promise to leave alone, as one comparable value.
struct RulesState {
    AllCells Cells;
    int16_t SideToMove, PlayerMarkCol, ComputerMarkCol, HistoryCount;
    std::vector<int16_t> CastleRight;
    std::vector<int16_t> History;
    bool operator==(const RulesState&) const = default;
};

inline RulesState CopyRulesState() {
    RulesState s;
    s.Cells = CopyCells();
    s.SideToMove = G.SideToMove;
    s.PlayerMarkCol = G.PlayerMarkCol;
    s.ComputerMarkCol = G.ComputerMarkCol;
    s.HistoryCount = G.HistoryCount;
    const int16_t* rights = &G.CastleRight[0][0];
    s.CastleRight.assign(rights, rights + 9);
    const int16_t* history = &G.PositionHistory[0][0];
    s.History.assign(history, history + (HistorySize + 1) * HistoryWords);
    return s;
}
