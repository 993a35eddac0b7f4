// SPDX-License-Identifier: GPL-3.0-or-later
// The morvelin-perft command, run as a user runs it: its divide lines, its
// totals, the player's colour option and its refusals.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "rules/rules_fixture.h"
#include "support/positions.h"

namespace {

// The tool is built beside the test executables.
std::filesystem::path ToolPath() {
    // On Linux this link names the running executable, so the tool is found whatever the working
    // directory is.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "morvelin-perft";
}

struct ToolRun {
    // Holds -1 if the command could not be started or did not exit normally, a value no real exit
    // status has.
    int ExitCode;
    std::string Output;
};

// The shell takes everything between single quotes literally, which keeps a FEN with its spaces
// one argument. A single quote inside the text closes the quoting, adds an escaped quote and opens
// it again.
std::string Quoted(const std::string& text) {
    std::string quoted(1, '\'');
    for (char c : text) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

ToolRun RunTool(const std::vector<std::string>& arguments) {
    std::string command = Quoted(ToolPath().string());
    for (const std::string& argument : arguments) {
        command.push_back(' ');
        command.append(Quoted(argument));
    }
    // popen passes on standard output only, and the refusal messages are looked for in the same
    // text.
    command.append(" 2>&1");
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got;
    // The output is read to its end before pclose, so the tool is not left writing to a closed
    // pipe.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.append(buffer, got);
    const int status = pclose(pipe);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// "e2e4: 20" lines by move, and the total.
struct Divide {
    std::map<std::string, uint64_t> Moves;
    uint64_t Total = 0;
    bool HasSpeed = false;
};

Divide ParseDivide(const std::string& output) {
    Divide divide;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests for a prefix, and the prefix is 16 characters long, hence
        // substr(16).
        if (line.rfind("Nodes searched: ", 0) == 0) {
            divide.Total = std::stoull(line.substr(16));
        } else if (line.rfind("Nodes/second: ", 0) == 0) {
            divide.HasSpeed = true;
        } else if (line.size() > 6 && line[4] == ':') {
            // In "e2e4: 20" the colon is at index 4 and the number starts at index 6. The size
            // test makes sure there is something to convert.
            divide.Moves[line.substr(0, 4)] = std::stoull(line.substr(6));
        }
    }
    return divide;
}

class PerftTool : public testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running.
    void SetUp() override {
        if (!std::filesystem::exists(ToolPath())) GTEST_SKIP() << "morvelin-perft is not built";
    }
};

TEST_F(PerftTool, DivideOfKiwipeteForEveryChoiceOfPlayer) {
    const std::string kiwipete = Kiwipete;
    std::map<std::string, uint64_t> first;
    // The choice of player only turns the stored board, so all four runs must print the same moves
    // with the same counts. The first run's map is the standard for the others.
    for (const char* player : {"white", "black", "tomove", "other"}) {
        const ToolRun run = RunTool({"--player", player, kiwipete, "2"});
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        const Divide divide = ParseDivide(run.Output);
        EXPECT_EQ(divide.Total, 2039u) << player;
        EXPECT_EQ(divide.Moves.size(), 48u) << player;
        EXPECT_TRUE(divide.HasSpeed);
        // Stockfish 15.1's divide of Kiwipete at depth 2, a few of its lines.
        EXPECT_EQ(divide.Moves.at("e1g1"), 43u);
        EXPECT_EQ(divide.Moves.at("e1c1"), 43u);
        EXPECT_EQ(divide.Moves.at("d5e6"), 46u);
        EXPECT_EQ(divide.Moves.at("e5f7"), 44u);
        EXPECT_EQ(divide.Moves.at("g2h3"), 43u);
        if (first.empty())
            first = divide.Moves;
        else
            EXPECT_EQ(divide.Moves, first) << player;
    }
}

TEST_F(PerftTool, PromotionIsOneMoveInRealCoordinates) {
    const ToolRun run = RunTool({"--player=black", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const Divide divide = ParseDivide(run.Output);
    EXPECT_EQ(divide.Moves.count("b7b8"), 1u);
    EXPECT_EQ(divide.Moves.count("b7a8"), 1u);
    // At depth 1 each move counts as one, so a move printed twice would make the total exceed the
    // size of the map.
    EXPECT_EQ(divide.Total, divide.Moves.size());
}

TEST_F(PerftTool, RefusesBadInput) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "1"},
        {InitialFen, "deep"},
        {InitialFen, "-1"},
        {"--player", "green", InitialFen, "1"},
        {"--colour", InitialFen, "1"},
    };
    for (const auto& arguments : bad) {
        const ToolRun run = RunTool(arguments);
        // Status 2 sets a refusal apart from success and from the shell's own 127 for a command it
        // cannot find.
        EXPECT_EQ(run.ExitCode, 2) << run.Output;
        EXPECT_NE(run.Output.find("morvelin-perft:"), std::string::npos) << run.Output;
    }
}

} // namespace
