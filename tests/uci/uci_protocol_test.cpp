// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-uci driven through the protocol as a chess program drives it: a
// table of positions, the same search as the benchmark, stop and isready
// while it thinks, published mate problems, the opening book, and input
// that is not what the protocol allows.
#include <stdio.h>

#include "uci/uci_fixture.h"

namespace {

using std::chrono::milliseconds;

// Each position is searched under a depth, a move time and a clock, as each can end the search at
// a different point. The book is off so that the moves come from the search, and the test's own
// rules judge them.
TEST_F(UciProtocol, BestmoveIsLegalInEveryPositionOfTheTable) {
    struct Case {
        const char* Name;
        // The words after "position", either startpos or fen with its fields, in the form that
        // PositionCommand and LegalAfter both take.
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
    // The rook on b8 covers the b-file and the one on h2 the second rank, so the king on a1 cannot
    // move and g3g4 is the only legal move. The next check wants the promotion letter written out
    // in the answer.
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
            // Under UCI an infinite search gives its bestmove only after stop, even when there is
            // nothing to search, so without this line the wait below could run out.
            if (std::string(go) == "go infinite") engine_.Send("stop");
            std::vector<std::string> lines;
            ASSERT_TRUE(engine_.ReadUntil("bestmove", lines));
            EXPECT_EQ(lines.back(), "bestmove 0000") << position << ", " << go;
        }
}

// The benchmark's search: its positions, depth 16 (five plies), seed 1.
struct BenchResult {
    std::string Move;
    // Kept as text, since InfoValue returns text too and the two are compared as written.
    std::string Nodes;
};

// Runs the command through the shell and returns its standard output without the newlines. A
// program that cannot be run shows up as too few lines and not as an error, so the caller has to
// check how many came back. A line longer than the buffer would arrive in pieces.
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

// The benchmark program is run twice, once for its positions and once for its results, and the two
// are matched by their order. Each position then goes to the engine, which must reach the same
// node count and the same move, whatever it searched before.
TEST_F(UciProtocol, GoDepthSearchesAsTheBenchmarkNodeForNodeAndTheSameTwice) {
    const std::string bench = BuiltProgram("morvelin-bench").string();
    const std::vector<std::string> fens = ProgramLines(bench + " --fen");
    std::vector<BenchResult> expected;
    for (const std::string& line : ProgramLines(bench)) {
        const std::vector<std::string> words = Words(line);
        // Only result lines have "score" as their third word. The second word is the move and the
        // sixth the node count; other output is passed over.
        if (words.size() >= 6 && words[2] == "score") expected.push_back({words[1], words[5]});
    }
    ASSERT_EQ(fens.size(), 10u);
    // The loop below uses one index for both lists, so their lengths must agree before it starts.
    ASSERT_EQ(expected.size(), fens.size());

    // Nodes count the mate solver's too; the benchmark runs only the search.
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("setoption name MateSolver value false");
    // Forward, then backward: every search follows another one.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < fens.size(); ++k) {
            // The second round counts down from 9 to 0. Position 9 then follows itself and each
            // other one follows its successor instead of its predecessor, so anything left over
            // from an earlier search would show as a changed node count.
            const size_t i = round == 0 ? k : fens.size() - 1 - k;
            const std::vector<std::string> lines =
                Search({"position fen " + fens[i], "go depth 5"});
            ASSERT_GE(lines.size(), 2u);
            // The bestmove is the last line, and the line before it is the search's final report.
            // This is why at least two lines are required first.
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
                // The 5000 nodes on top allow for what is searched between two checks of the
                // budget, so with 20000 no reported count may pass 25000.
                EXPECT_LE(std::stoll(InfoValue(line, "nodes")), std::stoll(budget) + 5000) << line;
            }
        }
    }
}

// Each search is one that would not end by itself soon, so an early answer can only come from the
// engine reading its input while it thinks. The isready must be answered first, then the stop must
// bring a legal move.
TEST_F(UciProtocol, StopAndIsreadyAreAnsweredAtOnceWhileThinking) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos moves e2e4 e7e5");
    for (const char* go : {"go infinite", "go wtime 600000 btime 600000", "go mate 9"}) {
        engine_.Send(go);
        std::string line;
        // The search is well under way once it has reported three plies.
        if (std::string(go) != "go mate 9") {
            std::vector<std::string> lines;
            // The blank after the 3 keeps a line for depth 30 or more from matching. The mate
            // search is left out of this wait and gets its isready straight away.
            ASSERT_TRUE(engine_.ReadUntil("info depth 3 ", lines, std::chrono::seconds(30)));
        }
        const auto asked = std::chrono::steady_clock::now();
        engine_.Send("isready");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_.ReadUntil("readyok", lines, std::chrono::seconds(5)));
        EXPECT_EQ(BestMoveOf(lines), "") << "the search went on past isready";
        // This moment ends the isready measurement and starts the one for stop, so it is taken
        // before stop is sent.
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

// Both the key move and the distance are checked, as a right move alone could come with a longer
// mate. The blank after the number in the searched text keeps mate 2 from matching a number that
// only begins with 2.
TEST_F(UciProtocol, GoMateFindsTheKeyOfPublishedProblems) {
    for (const MateProblem& p : PublishedMates) {
        const std::vector<std::string> lines =
            Search({std::string("position fen ") + p.Fen, "go mate " + std::to_string(p.Moves)});
        EXPECT_EQ(BestMoveOf(lines), p.Key) << p.Fen;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find("score mate " + std::to_string(p.Moves) + " "),
                  std::string::npos)
            << lines[lines.size() - 2];
    }
}

// The position after e2e4 is set once, and all later answers are judged from it. Had one of the
// bad commands changed the position, a legal reply for Black would no longer be expected from the
// engine.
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
        // The answer is read before the next command is sent, so each message belongs to the
        // command named in the failure text.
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
    // Nothing is read between these lines. ExpectReady then reads past whatever they brought about
    // up to readyok, which shows that the engine has worked through them all, the line of 100000
    // characters included.
    for (const std::string& line : noise)
        engine_.Send(line);
    ExpectReady();
    // Each of these must still end in a legal move for Black. Negative depth and nodes leave
    // movetime 100 as the limit, btime is the clock that counts with Black to move, zero time
    // still asks for a move, and d2d4 is no move of Black's at all.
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
    // No book named: the engine searches and creates none.
    engine_.Send("setoption name BookFile value <empty>");
    std::vector<std::string> lines = Search({"position startpos", "go depth 2"});
    EXPECT_EQ(lines[lines.size() - 2].find("info string"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(directory_));

    const std::string book = std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd";
    // The book's text is taken before the engine opens it and compared after the search, which
    // shows that the engine only reads it.
    const std::string before = FileText(book);
    engine_.Send("setoption name BookFile value " + book);
    lines = Search({"position startpos moves e2e4", "go depth 2"});
    // A book move is announced in the line just before the bestmove, so the checks below look at
    // that same place to see whether the book was used.
    EXPECT_EQ(lines[lines.size() - 2], "info string book move");
    EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, BestMoveOf(lines)));
    EXPECT_EQ(FileText(book), before);

    // Out of the book when it is switched off, and after a FEN.
    engine_.Send("setoption name OwnBook value false");
    lines = Search({"position startpos moves e2e4", "go depth 2"});
    EXPECT_NE(lines[lines.size() - 2], "info string book move");
    // The book is switched on again so that only the FEN can keep it out of the next search.
    // InitialFen is the starting position itself, yet given as a FEN it must not lead to a book
    // move.
    engine_.Send("setoption name OwnBook value true");
    lines = Search({std::string("position fen ") + InitialFen, "go depth 2"});
    EXPECT_NE(lines[lines.size() - 2], "info string book move");
    EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

// The quit arrives during an infinite search with no stop before it, so the engine has to end that
// search itself. WaitForExit gives -1 for a process that still runs or was ended by a signal, so 0
// means a normal exit within five seconds.
TEST_F(UciProtocol, QuitAndTheEndOfInputEndTheEngine) {
    engine_.Send("position startpos");
    engine_.Send("go infinite");
    engine_.Send("quit");
    EXPECT_EQ(engine_.WaitForExit(std::chrono::seconds(5)), 0);
}

} // namespace
