// SPDX-License-Identifier: GPL-3.0-or-later
// Every test of the game files runs in a fresh temporary directory with a
// fresh headless backend and a game in the initial position.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/files.h"
#include "platform/headless.h"
#include "rules/board.h"
#include "services/services.h"
#include "support/new_game_position.h"
#include "support/scratch_directory.h"

class FilesFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Enter("morvelin-files"));
        HeadlessReset();
        OpenDisplay();
        SetUpPosition(InitialFen, 0);
    }

    void TearDown() override { scratch_.Leave(); }

    // A fresh game in the position, as the new-game set-up leaves it.
    static void SetUpPosition(const std::string& fen, int16_t playerIsBlack) {
        G = GameState{};
        std::string error;
        ASSERT_TRUE(SetUpAsNewGame(fen, playerIsBlack, error)) << error;
    }

    // Stricter than the shared reader: the record must also end with a
    // whole line.
    static std::vector<std::string> RecordLines() {
        const std::string text = FileText("lastgame.txt");
        size_t start = 0;
        std::vector<std::string> lines = CrLfLines(text, &start);
        EXPECT_EQ(start, text.size()) << "the record ends inside a line";
        return lines;
    }

    ScratchDirectory scratch_;
};

// The number of the run-time failure a write ends in; 0 when it succeeds.
inline int16_t FailureOf(void (*write)()) {
    try {
        write();
    } catch (const RunTimeFailure& failure) {
        return failure.Number;
    }
    return 0;
}
