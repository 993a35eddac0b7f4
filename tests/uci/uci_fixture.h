// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol tests' fixture: morvelin-uci started in a scratch directory
// and introduced with uci, helpers to read its lines, and the test's own copy
// of the rules to judge its moves by.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"
#include "support/scratch_directory.h"
#include "uci/uci.h"
#include "uci/uci_client.h"

// The problems of the mate benchmark with their published keys (each has
// one mating first move within the number of moves).
struct MateProblem {
    const char* Fen;
    int Moves;
    const char* Key;
};
inline const MateProblem PublishedMates[] = {
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, "d5f6"},
    {"r2qk2r/pb4pp/1n2Pb2/2B2Q2/p1p5/2P5/2B2PPP/RN2R1K1 w - - 1 1", 2, "f5g6"},
    {"5rk1/1p1q2bp/p2pN1p1/2pP2Bn/2P3P1/1P6/P4QKP/5R2 w - - 1 1", 2, "f2f8"},
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, "g2g1"},
    {"4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 1", 2, "b3b8"},
    {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 2, "d5d8"},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
    {"r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1", 3, "c4b5"},
};

// The words of a line.
inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The value after key in an info line ("" when absent).
inline std::string InfoValue(const std::string& line, const std::string& key) {
    const std::vector<std::string> words = Words(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return words[i + 1];
    return "";
}

inline std::string BestMoveOf(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    const std::vector<std::string> words = Words(lines.back());
    return words.size() >= 2 && words[0] == "bestmove" ? words[1] : "";
}

// The position text of a position command: "startpos" or "fen ...".
inline std::string PositionCommand(const std::string& start,
                                   const std::vector<std::string>& moves) {
    std::string command = "position " + start;
    if (!moves.empty()) {
        command += " moves";
        for (const std::string& m : moves)
            command += " " + m;
    }
    return command;
}

// Our own rules accept the move after the moves (independent of the
// engine process: the test's copy of the rules).
inline bool LegalAfter(const std::string& start, const std::vector<std::string>& moves,
                       const std::string& move) {
    const UciCommand position = ParseUciCommand(PositionCommand(start, moves));
    std::vector<std::string> all = position.Moves;
    all.push_back(move);
    std::string error;
    return SetUciPosition(position.StartPos, position.Fen, all, error);
}

inline bool IsProtocolLine(const std::string& line) {
    for (const char* start : {"id name ", "id author ", "option name ", "info ", "bestmove "})
        if (line.rfind(start, 0) == 0) return true;
    return line == "uciok" || line == "readyok";
}

class UciProtocol : public testing::Test {
  protected:
    void SetUp() override {
        directory_ = MakeTemporaryDirectory("morvelin-uci-test");
        ASSERT_FALSE(directory_.empty());
        ASSERT_TRUE(std::filesystem::exists(BuiltProgram("morvelin-uci")))
            << "morvelin-uci is built with the tests";
        ASSERT_TRUE(engine_.Start(directory_));
        std::vector<std::string> lines;
        engine_.Send("uci");
        ASSERT_TRUE(engine_.ReadUntil("uciok", lines, std::chrono::seconds(10)));
    }

    void TearDown() override {
        for (const std::string& line : engine_.AllLines())
            EXPECT_TRUE(IsProtocolLine(line)) << "not a protocol line: " << line;
        // The engine writes no file of its own: no record, no book.
        EXPECT_TRUE(std::filesystem::is_empty(directory_));
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // Sends the lines, then waits for the bestmove and returns every line up
    // to it.
    std::vector<std::string> Search(const std::vector<std::string>& commands) {
        for (const std::string& c : commands)
            engine_.Send(c);
        std::vector<std::string> lines;
        EXPECT_TRUE(engine_.ReadUntil("bestmove", lines)) << commands.back();
        return lines;
    }

    void ExpectReady() {
        std::vector<std::string> lines;
        engine_.Send("isready");
        EXPECT_TRUE(engine_.ReadUntil("readyok", lines, std::chrono::seconds(10)));
    }

    std::string directory_;
    UciClient engine_;
};
