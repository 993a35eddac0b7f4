// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the engine tests: positions from FEN with the computer to
// move, a snapshot of everything a search must leave as it found it, and a
// fresh temporary working directory for the tests that write the record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/headless.h"
#include "rules/board.h"
#include "services/services.h"
#include "support/scratch_directory.h"

// Sets up a FEN with the player holding the given colour; the side to move
// of the FEN decides G.SideToMove. Out of the book, tables prepared.
inline void SetUpFen(const std::string& fen, int16_t playerIsBlack) {
    std::string error;
    ASSERT_TRUE(SetPositionFromFen(fen, playerIsBlack, error)) << fen << ": " << error;
    G.GamePhase = 1;
    PrepareEvaluation();
}

// The computer has the side to move of the FEN.
inline void SetUpComputerToMove(const std::string& fen) {
    const bool whiteToMove = fen.find(" w ") != std::string::npos;
    SetUpFen(fen, whiteToMove ? 1 : 0);
    ASSERT_EQ(G.SideToMove, -1);
}

inline void SetUpPlayerToMove(const std::string& fen) {
    const bool whiteToMove = fen.find(" w ") != std::string::npos;
    SetUpFen(fen, whiteToMove ? 0 : 1);
    ASSERT_EQ(G.SideToMove, 1);
}

struct SearchSnapshot {
    int16_t Board[12][12];
    int16_t CastleRight[3][3];
    int16_t PlayerMarkCol, ComputerMarkCol, SideToMove;
};

inline SearchSnapshot TakeSnapshot() {
    SearchSnapshot s{};
    std::memcpy(s.Board, G.Board, sizeof s.Board);
    std::memcpy(s.CastleRight, G.CastleRight, sizeof s.CastleRight);
    s.PlayerMarkCol = G.PlayerMarkCol;
    s.ComputerMarkCol = G.ComputerMarkCol;
    s.SideToMove = G.SideToMove;
    return s;
}

inline void ExpectUnchanged(const SearchSnapshot& before) {
    EXPECT_EQ(std::memcmp(before.Board, G.Board, sizeof before.Board), 0) << "board changed";
    EXPECT_EQ(std::memcmp(before.CastleRight, G.CastleRight, sizeof before.CastleRight), 0)
        << "castling rights changed";
    EXPECT_EQ(before.PlayerMarkCol, G.PlayerMarkCol);
    EXPECT_EQ(before.ComputerMarkCol, G.ComputerMarkCol);
    EXPECT_EQ(before.SideToMove, G.SideToMove);
}

// Board coordinates of a chess square such as "e2", as stored for the
// current PlayerIsBlack.
inline Move BoardMove(const std::string& text) {
    auto col = [](char c) { return static_cast<int16_t>(c - 'a' + 1); };
    auto row = [](char c) { return static_cast<int16_t>(c - '0'); };
    Move m{col(text[0]), row(text[1]), col(text[2]), row(text[3])};
    if (G.PlayerIsBlack == 1) {
        m.FromCol = static_cast<int16_t>(9 - m.FromCol);
        m.FromRow = static_cast<int16_t>(9 - m.FromRow);
        m.ToCol = static_cast<int16_t>(9 - m.ToCol);
        m.ToRow = static_cast<int16_t>(9 - m.ToRow);
    }
    return m;
}

inline bool SameMove(const Move& a, const Move& b) {
    return a.FromCol == b.FromCol && a.FromRow == b.FromRow && a.ToCol == b.ToCol &&
           a.ToRow == b.ToRow;
}

// The computer's legal moves, generated above everything a search uses.
inline std::vector<Move> ComputerLegalMoves() {
    constexpr int16_t scratch = 3000;
    int16_t end = scratch;
    GenerateComputerMoves(end);
    return std::vector<Move>(G.MoveStack + scratch, G.MoveStack + end);
}

inline bool IsComputerLegal(const Move& move) {
    for (const Move& m : ComputerLegalMoves())
        if (SameMove(m, move)) return true;
    return false;
}

// Runs the test in a fresh temporary directory, for lastgame.txt.
class TempDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        SeedRandom(1.0f);
        ASSERT_TRUE(scratch_.Enter("morvelin-engine-test"));
    }
    void TearDown() override { scratch_.Leave(); }
    static std::string RecordText() { return FileText("lastgame.txt"); }
    // The notes of the comment lines of the record, in order.
    static std::vector<std::string> CommentNotes() {
        std::vector<std::string> notes;
        std::istringstream in(RecordText());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(" COMMENT:", 0) != 0) continue;
            std::string note = line.size() > 14 ? line.substr(14) : "";
            while (!note.empty() && (note.back() == ' ' || note.back() == '\r'))
                note.pop_back();
            notes.push_back(note);
        }
        return notes;
    }

  private:
    ScratchDirectory scratch_;
};
