// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up of a game and the title screen of the first one.
#include <cctype>
#include <string>

#include "shell/game_fixture.h"

namespace {

using NewGameTest = GameFixture;

// Every pixel of the square's area is background or a shade of the group.
void ExpectFigureInGroup(int x0, int y0, int base) {
    // Counts the pixels that are not background, because a square left blank would otherwise pass.
    // With base 60 the accepted shades are 61 to 80, and the first pixel outside them ends the
    // scan.
    int drawn = 0;
    for (int y = y0; y < y0 + 25; ++y) {
        for (int x = x0; x < x0 + 29; ++x) {
            const int pixel = ReadPixel(x, y);
            if (pixel == 0) continue;
            ++drawn;
            ASSERT_TRUE(pixel > base && pixel <= base + 20) << x << "," << y << " is " << pixel;
        }
    }
    EXPECT_GT(drawn, 0);
}

TEST_F(NewGameTest, TitleScreen) {
    G.ModeText = NormalModeText;
    DrawTitleScreen();
    ExpectShadedText(3, 1, "Welcome to play MORVELIN chess", 29, 37);
    ExpectShadedText(3, 34, "v:6.8", 37, 30);
    // From here to row 15 the two shade numbers add up to 148: the first rises by one per row
    // while the second falls, and they meet at 74 on row 11.
    ExpectShadedText(7, 1, std::string(40, '-'), 70, 78);
    ExpectShadedText(8, 1, "            Moves = Arrows, Enter", 71, 77);
    ExpectShadedText(9, 1, "     Chance sides = BackSpace", 72, 76);
    ExpectShadedText(10, 1, "   Forces to move = Space", 73, 75);
    ExpectShadedText(11, 1, "         New game = Home", 74, 74);
    ExpectShadedText(12, 1, "      Board setup = Page Up, Page Down", 75, 73);
    ExpectShadedText(13, 1, "             Exit = Esc", 76, 72);
    ExpectShadedText(14, 1, "  The latest move = Any other key", 77, 71);
    ExpectShadedText(15, 1, std::string(40, '-'), 78, 70);
    ExpectShadedText(17, 1, "     Coming soon: Duvu232 support", 131, 137);
    ExpectShadedText(23, 13, "Press any key...", 18, 6);
    // These rows must stay blank across all 40 columns. From row 21 down, only the prompt and the
    // two figures are checked.
    for (int row : {1, 2, 4, 5, 6, 16, 18, 19, 20}) {
        for (int column = 1; column <= 40; ++column)
            ExpectShadedCell(row, column, ' ', 0);
    }
    // The knight lower left in cyan, the bishop lower right in green.
    ExpectFigureInGroup(5, 175, 60);
    ExpectFigureInGroup(286, 175, 20);
}

TEST_F(NewGameTest, FirstGameWaitsForOneKeyOnTheTitle) {
    ScriptKeys({"z"});
    NewGameSetup(1);
    // The key was taken and nothing waited for another one.
    EXPECT_FALSE(QuitRequested());
    // White has 20 opening moves, 16 by pawns and 4 by knights. Entries count from 1 and the end
    // is one past the last, hence 21.
    EXPECT_EQ(G.MoveListEnd, 21);
}

TEST_F(NewGameTest, LaterGameSkipsTheTitleAndUndimsThePalette) {
    // Palette and screen are spoiled first, so the checks below pass only if the setup restores
    // both.
    SetGamePalette(2);
    FillBox(0, 27, 40, 199, 5);
    NewGameSetup(0);
    EXPECT_FALSE(QuitRequested());
    EXPECT_EQ(TheScreen.Palette[40][1], 60);
    for (int y = 27; y <= 199; ++y) {
        for (int x = 0; x <= 40; ++x)
            ASSERT_EQ(ReadPixel(x, y), 0) << x << "," << y;
    }
}

TEST_F(NewGameTest, InitialPosition) {
    NewGameSetup(0);
    const char* const expected[8] = {
        // row 8 down to row 1
        "rnbqkbnr", "pppppppp", "........", "........",
        "........", "........", "PPPPPPPP", "RNBQKBNR",
    };
    // A letter's index here is its piece code, from 0 for an empty square to 6 for the king; lower
    // case turns it negative, so 'n' gives -2.
    const std::string letters = ".PNBRQK";
    // The loops reach two squares beyond the board on each side, where BorderCode must stand.
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            int want = BorderCode;
            if (col >= 1 && col <= 8 && row >= 1 && row <= 8) {
                // The strings start at row 8, so column 5, row 1 reads expected[7][4], the 'K'.
                const char ch = expected[8 - row][col - 1];
                const int kind =
                    static_cast<int>(letters.find(static_cast<char>(std::toupper(ch))));
                want = std::islower(ch) ? -kind : kind;
            }
            EXPECT_EQ(Cell(col, row), want) << col << "," << row;
        }
    }
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(G.CursorCol, 5);
    EXPECT_EQ(G.CursorRow, 3);
    EXPECT_EQ(G.ModeText, "v:6.8");
    for (int side = -1; side <= 1; ++side) {
        for (int direction = -1; direction <= 1; ++direction) {
            // Only the four pairs with both indexes nonzero hold a right; the entries at index 0
            // must stay 0.
            const int want = side != 0 && direction != 0 ? 1 : 0;
            EXPECT_EQ(CastleRightOf(side, direction), want) << side << "," << direction;
        }
    }
    EXPECT_EQ(G.MoveListEnd, 21);
    EXPECT_EQ(G.PlyCount, 0);
    EXPECT_TRUE(G.MoveText.empty());
}

TEST_F(NewGameTest, ResumedGameShowsTheSavedPositionWithThePlayerToMove) {
    SaveGameAfterOneMovePair();
    NewGameSetup(0);
    EXPECT_EQ(Cell(5, 4), Pawn);
    EXPECT_EQ(Cell(5, 5), -Pawn);
    EXPECT_EQ(Cell(5, 2), 0);
    // A fresh game puts the cursor on column 5, row 3, so a setup that ignored the save would fail
    // here.
    EXPECT_EQ(G.CursorCol, 4);
    EXPECT_EQ(G.CursorRow, 2);
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(G.PlyCount, 2);
    EXPECT_EQ(G.MoveText, "e2e4e7e5");
    // After e2-e4 and e7-e5 White has 29 moves, which shows the list was built for the resumed
    // position and not for the opening one.
    EXPECT_EQ(G.MoveListEnd - 1, 29);
}

} // namespace
