// morvelin-uci driven through the protocol as a chess program drives it: a
// table of positions, the same search as the benchmark, stop and isready
// while it thinks, published mate problems, the opening book, and input
// that is not what the protocol allows.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <sstream>

#include "rules/board.h"
#include "support/scratch_directory.h"
#include "uci/uci.h"
#include "uci/uci_client.h"

namespace {

using std::chrono::milliseconds;

// The words of a line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The value after key in an info line ("" when absent).
std::string InfoValue(const std::string& line, const std::string& key) {
    const std::vector<std::string> words = Words(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return words[i + 1];
    return "";
}

std::string BestMoveOf(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    const std::vector<std::string> words = Words(lines.back());
    return words.size() >= 2 && words[0] == "bestmove" ? words[1] : "";
}

// The position text of a position command: "startpos" or "fen ...".
std::string PositionCommand(const std::string& start, const std::vector<std::string>& moves) {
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
bool LegalAfter(const std::string& start, const std::vector<std::string>& moves,
                const std::string& move) {
    const UciCommand position = ParseUciCommand(PositionCommand(start, moves));
    std::vector<std::string> all = position.Moves;
    all.push_back(move);
    std::string error;
    return SetUciPosition(position.StartPos, position.Fen, all, error);
}

bool IsProtocolLine(const std::string& line) {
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

TEST_F(UciProtocol, BestmoveIsLegalInEveryPositionOfTheTable) {
    struct Case {
        const char* Name;
        std::string Start;
        std::vector<std::string> Moves;
    };
    const std::vector<Case> cases = {
        {"initial", "startpos", {}},
        {"black after three moves", "startpos", {"e2e4", "e7e5", "g1f3"}},
        {"en passant possible", "startpos", {"e2e4", "a7a6", "e4e5", "d7d5"}},
        {"castling both ways",
         "fen r3k2r/pppq1ppp/2n2n2/2bpp3/4P3/2NP1N2/PPPB1PPP/R3KB1R b KQkq - 0 1",
         {}},
        {"promotion", "fen 8/P7/8/8/8/8/8/k6K w - - 0 1", {}},
        {"black promotes", "fen K7/8/8/8/8/8/p7/7k b - - 0 1", {}},
        {"one legal move", "fen 1r2k3/8/8/8/8/6P1/7r/K7 w - - 0 1", {}},
        {"in check", "fen rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", {}},
        {"kiwipete",
         "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {}},
        {"pawn ending", "fen 8/1p4k1/8/P7/8/8/5pK1/8 w - - 0 1", {"g2f2", "b7b5"}},
    };
    engine_.Send("setoption name OwnBook value false");
    for (const Case& c : cases) {
        for (const char* go : {"go depth 3", "go movetime 50", "go wtime 2000 btime 2000"}) {
            const std::vector<std::string> lines = Search({PositionCommand(c.Start, c.Moves), go});
            const std::string best = BestMoveOf(lines);
            EXPECT_TRUE(LegalAfter(c.Start, c.Moves, best)) << c.Name << ", " << go << ": " << best;
        }
    }
    EXPECT_EQ(BestMoveOf(Search({"position fen 1r2k3/8/8/8/8/6P1/7r/K7 w - - 0 1", "go depth 4"})),
              "g3g4");
    EXPECT_EQ(BestMoveOf(Search({"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1", "go depth 3"})),
              "a7a8q");
}

TEST_F(UciProtocol, NoLegalMoveGivesTheNullMove) {
    const std::vector<std::string> positions = {
        "position fen k7/8/8/8/8/8/5q2/7K w - - 0 1",  // stalemate
        "position startpos moves f2f3 e7e5 g2g4 d8h4", // mated
    };
    for (const std::string& position : positions)
        for (const char* go : {"go depth 3", "go infinite", "go mate 2"}) {
            engine_.Send(position);
            engine_.Send(go);
            if (std::string(go) == "go infinite") engine_.Send("stop");
            std::vector<std::string> lines;
            ASSERT_TRUE(engine_.ReadUntil("bestmove", lines));
            EXPECT_EQ(lines.back(), "bestmove 0000") << position << ", " << go;
        }
}

// The benchmark's search: its positions, depth 16 (five plies), seed 1.
struct BenchResult {
    std::string Move;
    std::string Nodes;
};

std::vector<std::string> ProgramLines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

TEST_F(UciProtocol, GoDepthSearchesAsTheBenchmarkNodeForNodeAndTheSameTwice) {
    const std::string bench = BuiltProgram("morvelin-bench").string();
    const std::vector<std::string> fens = ProgramLines(bench + " --fen");
    std::vector<BenchResult> expected;
    for (const std::string& line : ProgramLines(bench)) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 6 && words[2] == "score") expected.push_back({words[1], words[5]});
    }
    ASSERT_EQ(fens.size(), 10u);
    ASSERT_EQ(expected.size(), fens.size());

    engine_.Send("setoption name OwnBook value false");
    // Forward, then backward: every search follows another one.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < fens.size(); ++k) {
            const size_t i = round == 0 ? k : fens.size() - 1 - k;
            const std::vector<std::string> lines =
                Search({"position fen " + fens[i], "go depth 5"});
            ASSERT_GE(lines.size(), 2u);
            const std::string& last = lines[lines.size() - 2];
            EXPECT_EQ(InfoValue(last, "depth"), "5") << fens[i];
            EXPECT_EQ(InfoValue(last, "nodes"), expected[i].Nodes) << fens[i];
            // The benchmark names a promotion without its piece.
            EXPECT_EQ(BestMoveOf(lines).substr(0, 4), expected[i].Move) << fens[i];
        }
    }
}

TEST_F(UciProtocol, GoNodesEndsTheSearchWithinTheBudget) {
    engine_.Send("setoption name OwnBook value false");
    // The first iteration always runs to its end; after it the budget is
    // checked every few dozen moves examined.
    for (const char* budget : {"20000", "200000"}) {
        const std::vector<std::string> lines =
            Search({"position startpos moves d2d4 d7d5", std::string("go nodes ") + budget});
        EXPECT_TRUE(LegalAfter("startpos", {"d2d4", "d7d5"}, BestMoveOf(lines))) << budget;
        for (const std::string& line : lines) {
            if (line.rfind("info depth", 0) == 0) {
                EXPECT_LE(std::stoll(InfoValue(line, "nodes")), std::stoll(budget) + 5000) << line;
            }
        }
    }
}

TEST_F(UciProtocol, StopAndIsreadyAreAnsweredAtOnceWhileThinking) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos moves e2e4 e7e5");
    for (const char* go : {"go infinite", "go wtime 600000 btime 600000", "go mate 9"}) {
        engine_.Send(go);
        std::string line;
        // The search is well under way once it has reported three plies.
        if (std::string(go) != "go mate 9") {
            std::vector<std::string> lines;
            ASSERT_TRUE(engine_.ReadUntil("info depth 3 ", lines, std::chrono::seconds(30)));
        }
        const auto asked = std::chrono::steady_clock::now();
        engine_.Send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_.ReadUntil("readyok", lines, std::chrono::seconds(5)));
        EXPECT_EQ(BestMoveOf(lines), "") << "the search went on past isready";
        const auto stopped = std::chrono::steady_clock::now();
        engine_.Send("stop");
        ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, std::chrono::seconds(5)));
        const auto answered = std::chrono::steady_clock::now();
        EXPECT_TRUE(LegalAfter("startpos", {"e2e4", "e7e5"}, BestMoveOf(lines))) << lines.back();
        // A few milliseconds are the rule; the bound leaves room for a
        // loaded machine.
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(answered - stopped).count(), 1000) << go;
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(stopped - asked).count(), 5000) << go;
        // Nothing follows the bestmove until the next go.
        EXPECT_FALSE(engine_.ReadLine(line, milliseconds(200))) << line;
    }
}

TEST_F(UciProtocol, GoMateFindsTheKeyOfPublishedProblems) {
    struct Problem {
        const char* Fen;
        int Moves;
        const char* Key;
    };
    // The problems of the mate benchmark with their published keys (each
    // has one mating first move within the number of moves).
    const Problem problems[] = {
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, "d5f6"},
        {"r2qk2r/pb4pp/1n2Pb2/2B2Q2/p1p5/2P5/2B2PPP/RN2R1K1 w - - 1 1", 2, "f5g6"},
        {"5rk1/1p1q2bp/p2pN1p1/2pP2Bn/2P3P1/1P6/P4QKP/5R2 w - - 1 1", 2, "f2f8"},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, "g2g1"},
        {"4kb1r/p2n1ppp/4q3/4p1B1/4P3/1Q6/PPP2PPP/2KR4 w k - 1 1", 2, "b3b8"},
        {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 2, "d5d8"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
        {"r3k2r/ppp2Npp/1b5n/4p2b/2B1P2q/BQP2P2/P5PP/RN5K w kq - 1 1", 3, "c4b5"},
    };
    for (const Problem& p : problems) {
        const std::vector<std::string> lines =
            Search({std::string("position fen ") + p.Fen, "go mate " + std::to_string(p.Moves)});
        EXPECT_EQ(BestMoveOf(lines), p.Key) << p.Fen;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find("score mate " + std::to_string(p.Moves) + " "),
                  std::string::npos)
            << lines[lines.size() - 2];
    }
}

TEST_F(UciProtocol, MalformedInputLeavesThePreviousPositionAndTheEngineAnswering) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos moves e2e4");
    const std::vector<std::string> badPositions = {
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/8/8 w - - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "position fen",
        "position",
        "position moves e2e4",
        "position startpos moves e2e5",
        "position startpos moves e2e4 e2e4",
        "position startpos moves e7e5",
        "position startpos moves e2e4 e7e5 e1g1",
        "position startpos moves e2e4q",
        "position startpos moves e2",
        "position startpos moves e2e4 zzzz",
    };
    for (const std::string& bad : badPositions) {
        engine_.Send(bad);
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_.ReadUntil("info string", lines, std::chrono::seconds(10))) << bad;
        EXPECT_NE(lines.back().find("previous"), std::string::npos) << lines.back();
    }
    const std::vector<std::string> noise = {
        "",
        "   ",
        "hello world",
        "\x01\x02\xff\xfe",
        std::string(100000, 'x'),
        "go depth",
        "setoption name OwnBook value maybe",
        "setoption name NoSuchOption value 1",
        "setoption",
        "ponderhit",
        "stop",
        "debug on",
        "register later",
    };
    for (const std::string& line : noise)
        engine_.Send(line);
    ExpectReady();
    for (const char* go :
         {"go depth 2", "go depth -3 nodes -1 movetime 100", "go wtime abc btime 1000",
          "go movetime 0", "go wtime 0 btime 0", "go depth 2 searchmoves d2d4"}) {
        const std::string best = BestMoveOf(Search({go}));
        EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, best)) << go << ": " << best;
    }
    // A command word after unknown words still counts.
    ExpectReady();
    const std::string best = BestMoveOf(Search({"hello go depth 1"}));
    EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, best)) << best;
}

TEST_F(UciProtocol, TheBookIsUsedFromBookFileAndNoFileIsWritten) {
    // No book in the working directory: the engine searches and creates
    // none.
    std::vector<std::string> lines = Search({"position startpos", "go depth 2"});
    EXPECT_EQ(lines[lines.size() - 2].find("info string"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(directory_));

    const std::string book = std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd";
    const std::string before = FileText(book);
    engine_.Send("setoption name BookFile value " + book);
    lines = Search({"position startpos moves e2e4", "go depth 2"});
    EXPECT_EQ(lines[lines.size() - 2], "info string book move");
    EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, BestMoveOf(lines)));
    EXPECT_EQ(FileText(book), before);

    // Out of the book when it is switched off, and after a FEN.
    engine_.Send("setoption name OwnBook value false");
    lines = Search({"position startpos moves e2e4", "go depth 2"});
    EXPECT_NE(lines[lines.size() - 2], "info string book move");
    engine_.Send("setoption name OwnBook value true");
    lines = Search({std::string("position fen ") + InitialFen, "go depth 2"});
    EXPECT_NE(lines[lines.size() - 2], "info string book move");
    EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

TEST_F(UciProtocol, QuitAndTheEndOfInputEndTheEngine) {
    engine_.Send("position startpos");
    engine_.Send("go infinite");
    engine_.Send("quit");
    EXPECT_EQ(engine_.WaitForExit(std::chrono::seconds(5)), 0);
}

TEST_F(UciProtocol, AGoWithALimitFinishesAfterTheInputEnds) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos");
    engine_.Send("go depth 3");
    engine_.CloseInput();
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_.ReadUntil("bestmove", lines));
    EXPECT_EQ(InfoValue(lines[lines.size() - 2], "depth"), "3");
    EXPECT_EQ(engine_.WaitForExit(std::chrono::seconds(5)), 0);
}

} // namespace
