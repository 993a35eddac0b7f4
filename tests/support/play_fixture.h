// SPDX-License-Identifier: GPL-3.0-or-later
// Playing through the shell in tests: a fresh temporary directory, backend
// and game for every test, positions from a FEN on a drawn board screen,
// moves entered as the player enters them, and the record lines they leave.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "display/screen.h"
#include "files/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"
#include "support/new_game_position.h"
#include "support/scratch_directory.h"

// The record writes into the current directory, so every test runs in a
// directory of its own.
class PlayFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("morvelin-play"));
        HeadlessReset();
        FullReset();
        OpenDisplay();
        SetGamePalette(3);
    }

    void TearDown() override { scratch_.Leave(); }

    ScratchDirectory scratch_;
};

// A scripted key with no time of its own: pressed when the game next waits idly.
inline constexpr double Idle = std::numeric_limits<double>::infinity();

// The program run from its start, as the window's command without arguments,
// on the scripted keys; its exit code.
inline int RunProgramOnKeys(const std::vector<ScriptedKey>& keys) {
    HeadlessScriptKeys(keys);
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    return RunProgram(1, argv);
}

// The keys of a game from the title key on: the cursor travels from square
// to square (real names, whatever colour the player has) and presses Enter.
struct PlayerKeys {
    std::vector<std::string> List = {"t"};
    int Col = 5, Row = 3;
    int16_t PlayerIsBlack = 0;

    PlayerKeys& To(const std::string& square) {
        int col = square[0] - 'a' + 1;
        int row = square[1] - '0';
        if (PlayerIsBlack == 1) {
            col = 9 - col;
            row = 9 - row;
        }
        for (; Col < col; ++Col)
            List.push_back(KeyText::Right);
        for (; Col > col; --Col)
            List.push_back(KeyText::Left);
        for (; Row < row; ++Row)
            List.push_back(KeyText::Up);
        for (; Row > row; --Row)
            List.push_back(KeyText::Down);
        List.push_back(KeyText::Enter);
        return *this;
    }
    PlayerKeys& Play(const std::string& move) {
        return To(move.substr(0, 2)).To(move.substr(2, 2));
    }
    // Home, Home: the next game starts with the cursor of a new game.
    PlayerKeys& NewGame() {
        Then({KeyText::Home, KeyText::Home});
        Col = 5;
        Row = 3;
        return *this;
    }
    PlayerKeys& Then(const std::vector<std::string>& keys) {
        List.insert(List.end(), keys.begin(), keys.end());
        return *this;
    }
};

// One start of the program in the current directory with a fresh backend
// and game, ended once the script is used up as HeadlessEndAfterScript says.
inline int RunScripted(const std::vector<ScriptedKey>& script, HeadlessEnd end = HeadlessEnd::Quit,
                       int64_t questionsAfterScript = -1) {
    HeadlessReset();
    FullReset();
    HeadlessEndAfterScript(end, questionsAfterScript);
    return RunProgramOnKeys(script);
}

// The same start in a child process, killed there as kill -9 would end it
// (when the game waits after the script, or that many questions for input
// after it). True when the child died of the kill.
inline bool RunScriptedAndKilled(const std::vector<ScriptedKey>& script,
                                 int64_t questionsAfterScript = -1) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        RunScripted(script, HeadlessEnd::Kill, questionsAfterScript);
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

// Each key pressed when the game next waits idly.
inline std::vector<ScriptedKey> IdleScript(const std::vector<std::string>& keys) {
    std::vector<ScriptedKey> script;
    script.reserve(keys.size());
    for (const std::string& key : keys)
        script.push_back({key, Idle});
    return script;
}

// The position on a board screen as a game shows it, with the default colours.
inline void SetUpPosition(const std::string& fen, int16_t playerIsBlack) {
    std::string error;
    ASSERT_TRUE(SetUpAsNewGame(fen, playerIsBlack, error)) << fen << ": " << error;
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    }
}

// The cursor put on a square as the arrow keys would bring it there.
inline void PutCursor(int16_t col, int16_t row) {
    MoveCursor(static_cast<int16_t>(col - G.CursorCol), static_cast<int16_t>(row - G.CursorRow));
}

// Enter on the from-square, then Enter on the target, as the keys would do.
inline void EnterPlayerMove(int16_t fromCol, int16_t fromRow, int16_t toCol, int16_t toRow) {
    PutCursor(fromCol, fromRow);
    EnterMove();
    PutCursor(toCol, toRow);
    EnterMove();
}

// A record line from its fields: every field but the last is padded with
// blanks to the next multiple of 14, by a whole zone when it already ends on one.
inline std::string Zoned(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += fields[i];
        if (i + 1 == fields.size()) break;
        do {
            line += ' ';
        } while (line.size() % 14 != 0);
    }
    return line;
}

inline std::string PlayerLine(const std::string& moveField, const std::string& promotion = "") {
    return Zoned({"  PLAYER:", moveField, "", "", promotion});
}

using ScreenCopy = std::vector<uint8_t>;
inline ScreenCopy CopyScreen() {
    const uint8_t* first = &TheScreen.Pixels[0][0];
    return ScreenCopy(first, first + sizeof TheScreen.Pixels);
}

// Empty when the screen still shows the copy; otherwise where it differs.
inline std::string ScreenChangesSince(const ScreenCopy& copy) {
    const ScreenCopy now = CopyScreen();
    int count = 0;
    std::string first;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == copy[i]) continue;
        if (count++ == 0) {
            first = " first at x " + std::to_string(i % ScreenWidth) + ", y " +
                    std::to_string(i / ScreenWidth) + ": " + std::to_string(copy[i]) + " -> " +
                    std::to_string(now[i]);
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels changed," + first;
}

using BoardCopy = std::array<int16_t, 64>;
inline BoardCopy CopyBoard() {
    BoardCopy board{};
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row)
            board[(col - 1) * 8 + row - 1] = Cell(col, row);
    }
    return board;
}

// The square of the first cell (columns outer, rows inner) holding code.
inline bool FindCode(int16_t code, int16_t& col, int16_t& row) {
    for (col = 1; col <= 8; ++col) {
        for (row = 1; row <= 8; ++row) {
            if (Cell(col, row) == code) return true;
        }
    }
    return false;
}
