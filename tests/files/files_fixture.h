// Every test of the game files runs in a fresh temporary directory with a
// fresh headless backend and a game in the initial position.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/screen.h"
#include "files/files.h"
#include "platform/headless.h"
#include "rules/board.h"

inline const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class FilesFixture : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvelin-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        std::filesystem::current_path(directory_);
        HeadlessReset();
        OpenDisplay();
        CommandLineText.clear();
        SetUpPosition(StartFen, 0);
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // A fresh game in the position, as the new-game set-up leaves it.
    static void SetUpPosition(const std::string& fen, int16_t playerIsBlack) {
        G = GameState{};
        std::string error;
        ASSERT_TRUE(SetPositionFromFen(fen, playerIsBlack, error)) << error;
        G.ModeText = "v:6.8";
        G.CursorCol = 5;
        G.CursorRow = 3;
        G.PlayerColourBase = 20;
        G.ComputerColourBase = 0;
        G.MoveListEnd = 1;
    }

    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::vector<std::string> RecordLines() {
        const std::string text = FileText("lastgame.txt");
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "the record ends inside a line";
        return lines;
    }

    std::filesystem::path previous_;
    std::filesystem::path directory_;
};
