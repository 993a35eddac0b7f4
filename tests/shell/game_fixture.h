// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh temporary directory, a fresh headless backend and a fresh game for
// every test that drives the shell, plus readers for the files and screens
// it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen.h"
#include "files/files.h"
#include "platform/headless.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"
#include "support/scratch_directory.h"

class GameFixture : public testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("morvelin"));
        HeadlessReset();
        FullReset();
        OpenDisplay();
        SetGamePalette(3);
    }

    void TearDown() override { scratch_.Leave(); }

    // Keys all due at once, each pressed when the game waits for one.
    static void ScriptKeys(const std::vector<std::string>& keys) { HeadlessScriptKeys(keys); }

    // The whole program with these keys; the title screen takes the first.
    static int RunWithKeys(const std::vector<std::string>& keys) {
        ScriptKeys(keys);
        char name[] = "morvelin";
        char* argv[] = {name, nullptr};
        return RunProgram(1, argv);
    }

    // A new game on the board screen, as the second game of a run starts.
    static void StartGame() {
        G.PlayerColourBase = 20;
        NewGameSetup(0);
    }

    // The signed 16-bit word at a byte offset of the saved game.
    static int SavedWord(size_t offset) {
        const std::string bytes = FileText("tilanne.bin");
        if (bytes.size() < offset + 2) return -99999;
        const auto lo = static_cast<uint8_t>(bytes[offset]);
        const auto hi = static_cast<uint8_t>(bytes[offset + 1]);
        return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    static int SavedFlag() { return SavedWord(6); }

    // Row (from 0) of the exit text screen, without trailing blanks.
    static std::string TextScreenText(int row) {
        std::string text(TheScreen.TextChars[row], TextScreenColumns);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
            text.pop_back();
        return text;
    }
    static int TextScreenInk(int row) { return TheScreen.TextAttrs[row][0] & 0x0F; }

    // Saves a game after 1.e4 e5, left with Esc: the next start resumes it.
    static void SaveGameAfterOneMovePair() {
        FullReset();
        for (int col = -1; col <= 10; ++col) {
            for (int row = -1; row <= 10; ++row)
                Cell(col, row) = BorderCode;
        }
        static constexpr int16_t BackRank[8] = {4, 2, 3, 5, 6, 3, 2, 4};
        for (int col = 1; col <= 8; ++col) {
            for (int row = 1; row <= 8; ++row)
                Cell(col, row) = 0;
            Cell(col, 1) = BackRank[col - 1];
            Cell(col, 2) = Pawn;
            Cell(col, 7) = -Pawn;
            Cell(col, 8) = static_cast<int16_t>(-BackRank[col - 1]);
        }
        Cell(5, 2) = 0;
        Cell(5, 4) = Pawn;
        Cell(5, 7) = 0;
        Cell(5, 5) = -Pawn;
        CastleRightOf(1, -1) = CastleRightOf(1, 1) = 1;
        CastleRightOf(-1, -1) = CastleRightOf(-1, 1) = 1;
        G.PlayerColourBase = 20;
        G.ComputerColourBase = 0;
        G.CursorCol = 4;
        G.CursorRow = 2;
        G.PlyCount = 2;
        G.LastComputerMove[0] = 5;
        G.LastComputerMove[1] = 7;
        G.LastComputerMove[2] = 5;
        G.LastComputerMove[3] = 5;
        G.MoveText = "e2e4e7e5";
        G.ModeText = NormalModeText;
        SaveGame(1);
        FullReset();
    }

    ScratchDirectory scratch_;
};

// The colour DrawShadedText gives character i (from 1) of n.
inline int GradientColour(int from, int to, int i, int n) {
    return Nearest(static_cast<float>(from) +
                   static_cast<float>((to - from) * i) / static_cast<float>(n));
}

// A text cell holds the glyph of ch in colour c, embossed: glyph pixels are
// c or one of its shading neighbours, the rest background or drop shadow.
inline void ExpectShadedCell(int row, int column, char ch, int c) {
    const uint8_t* glyph = Glyph(static_cast<uint8_t>(ch));
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const int pixel = ReadPixel(8 * (column - 1) + dx, 8 * (row - 1) + dy);
            if (glyph[dy] & (0x80 >> dx)) {
                const bool shade = pixel == c || pixel == c - 4 || pixel == c - 2 ||
                                   pixel == c + 1 || pixel == c + 2;
                ASSERT_TRUE(shade)
                    << "row " << row << " column " << column << " '" << ch << "' pixel " << dx
                    << "," << dy << " is " << pixel << ", colour " << c;
            } else {
                ASSERT_TRUE(pixel == 0 || pixel == 1)
                    << "row " << row << " column " << column << " '" << ch << "' pixel " << dx
                    << "," << dy << " is " << pixel;
            }
        }
    }
}

inline void ExpectShadedText(int row, int column, const std::string& text, int from, int to) {
    const int n = static_cast<int>(text.size());
    for (int i = 1; i <= n; ++i) {
        ExpectShadedCell(row, column + i - 1, text[i - 1], GradientColour(from, to, i, n));
    }
}
