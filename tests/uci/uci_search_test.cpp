// SPDX-License-Identifier: GPL-3.0-or-later
// What a chess program expects of a search through the protocol: limits
// that end it (also in won endings the mate solver works on, and when the
// input ends), the solver's share of a clock, scores for a forced move,
// nodes and speed, searchmoves, pondering, whole lines, currmove, the clock
// spread over the moves to come, and the book beside the program.
#include <cmath>

#include "uci/uci_fixture.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Steady = std::chrono::steady_clock;

// The info lines with a score, in order.
std::vector<std::string> ScoreLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos)
            found.push_back(line);
    return found;
}

// "mate 2", "cp -13": the score of an info line.
std::string ScoreOf(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    for (size_t i = 0; i + 2 < words.size(); ++i)
        if (words[i] == "score") return words[i + 1] + " " + words[i + 2];
    return "";
}

// The moves after "pv".
std::vector<std::string> LineOf(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    std::vector<std::string> moves;
    bool in = false;
    for (const std::string& w : words) {
        if (in) moves.push_back(w);
        if (w == "pv") in = true;
    }
    return moves;
}

// Every move of the line is legal after those before it.
bool LineIsLegal(const std::string& start, std::vector<std::string> played,
                 const std::vector<std::string>& line) {
    for (const std::string& move : line) {
        if (!LegalAfter(start, played, move)) return false;
        played.push_back(move);
    }
    return true;
}

class UciSearch : public UciProtocol {
  protected:
    // The lines up to bestmove, which must come within the time.
    std::vector<std::string> SearchWithin(const std::vector<std::string>& commands,
                                          milliseconds within) {
        for (const std::string& c : commands)
            engine_.Send(c);
        std::vector<std::string> lines;
        EXPECT_TRUE(engine_.ReadUntil("bestmove", lines, within)) << commands.back();
        return lines;
    }

    // Nothing but info lines for the time: no bestmove yet.
    void ExpectNoBestmoveFor(milliseconds time, const std::string& what) {
        std::vector<std::string> lines;
        EXPECT_FALSE(engine_.ReadUntil("bestmove", lines, time)) << what << ": " << lines.back();
    }
};

TEST_F(UciSearch, DepthNodesAndInfiniteEndInWonEndingsTheSolverWorksOn) {
    // King and queen, king and rook against the king; queen and knight
    // against a knight. The mate is longer than the depth asks for.
    const char* endings[] = {
        "8/8/8/4k3/8/8/8/4K2Q w - - 0 1",
        "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
        "8/8/2n5/4k3/8/8/3N4/4K2Q w - - 0 1",
    };
    for (const char* fen : endings) {
        for (const char* go : {"go depth 6", "go nodes 200000"}) {
            const std::vector<std::string> lines =
                SearchWithin({std::string("position fen ") + fen, go}, seconds(10));
            EXPECT_TRUE(LegalAfter(std::string("fen ") + fen, {}, BestMoveOf(lines))) << fen << go;
        }
        engine_.Send(std::string("position fen ") + fen);
        engine_.Send("go infinite");
        std::vector<std::string> lines;
        EXPECT_TRUE(engine_.ReadUntil("info depth 5 ", lines, seconds(10))) << fen;
        ExpectReady();
        engine_.Send("stop");
        EXPECT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(5))) << fen;
    }
}

TEST_F(UciSearch, EveryMateOfTheTestSuiteIsFoundUnderAGameClock) {
    // The solver tests' mate in one (any mate will do), then the published
    // problems, which hold the solver tests' mates in two and three.
    std::vector<MateProblem> mates = {{"8/8/8/8/8/1k1q4/8/K7 b - - 0 1", 1, ""}};
    mates.insert(mates.end(), std::begin(PublishedMates), std::end(PublishedMates));
    engine_.Send("setoption name OwnBook value false");
    for (const MateProblem& m : mates) {
        const std::vector<std::string> lines = Search(
            {std::string("position fen ") + m.Fen, "go wtime 10000 btime 10000 winc 100 binc 100"});
        if (*m.Key != '\0') {
            EXPECT_EQ(BestMoveOf(lines), m.Key) << m.Fen;
        }
        const std::vector<std::string> scores = ScoreLines(lines);
        ASSERT_FALSE(scores.empty()) << m.Fen;
        EXPECT_EQ(ScoreOf(scores.back()), "mate " + std::to_string(m.Moves)) << m.Fen;
    }
}

TEST_F(UciSearch, TheMateSolverTakesOnlyItsShareOfTheAllowance) {
    // Queen and knight against a knight: the solver finds no short mate
    // and would go on past the whole allowance.
    const std::string position = "position fen 8/8/2n5/4k3/8/8/3N4/4K2Q w - - 0 1";
    const std::vector<std::string> lines =
        Search({position, "go wtime 10000 btime 10000 winc 100 binc 100"});
    const std::vector<std::string> scores = ScoreLines(lines);
    ASSERT_FALSE(scores.empty());
    // (10 s - 0.1 s) / 15 + 0.1 s: about 0.76 s, most of it searched.
    EXPECT_GE(std::stoi(InfoValue(scores.back(), "depth")), 5) << scores.back();
}

TEST_F(UciSearch, WithoutALegalMoveInfiniteAndPonderWaitForStopOrPonderhit) {
    const std::vector<std::string> positions = {
        "position fen k7/8/8/8/8/8/5q2/7K w - - 0 1",  // stalemate
        "position startpos moves f2f3 e7e5 g2g4 d8h4", // mated
    };
    for (const std::string& position : positions) {
        for (const char* release : {"stop", "ponderhit"}) {
            for (const char* go : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
                if (std::string(go) == "go infinite" && std::string(release) == "ponderhit")
                    continue;
                engine_.Send(position);
                engine_.Send(go);
                ExpectNoBestmoveFor(milliseconds(300), position + ", " + go);
                engine_.Send(release);
                std::vector<std::string> lines;
                ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(5)));
                EXPECT_EQ(lines.back(), "bestmove 0000") << position << ", " << go;
            }
        }
    }
}

TEST_F(UciSearch, TheOnlyLegalMoveGetsTheScoreOfWhatFollows) {
    struct Case {
        const char* Fen;
        const char* Move;
        const char* Score;
    };
    const Case cases[] = {
        // The king takes the checking queen: king against king.
        {"8/8/8/8/8/5k2/1q6/K7 w - - 0 1", "a1b2", "cp 0"},
        // The king's only step walks into a mate in one.
        {"k7/2K5/8/8/8/8/8/7R b - - 0 1", "a8a7", "mate -1"},
    };
    for (const Case& c : cases) {
        for (const char* go : {"go depth 4", "go wtime 5000 btime 5000"}) {
            const std::vector<std::string> lines =
                Search({std::string("position fen ") + c.Fen, go});
            const std::vector<std::string> scores = ScoreLines(lines);
            ASSERT_FALSE(scores.empty()) << c.Fen;
            EXPECT_EQ(BestMoveOf(lines), c.Move) << c.Fen;
            EXPECT_EQ(ScoreOf(scores.back()), c.Score) << c.Fen << ", " << go;
        }
    }
}

TEST_F(UciSearch, TheEndOfInputEndsEverySearchAndTheEngine) {
    for (const char* go : {"go depth 60", "go nodes 100000000000", "go nodes 1e11",
                           "go wtime 100000000 btime 100000000", "go mate 9", "go infinite",
                           "go ponder wtime 100000000 btime 100000000"}) {
        UciClient engine;
        ASSERT_TRUE(engine.Start(directory_));
        engine.Send("setoption name OwnBook value false");
        engine.Send("position startpos moves e2e4 e7e5");
        engine.Send(go);
        usleep(200000); // under way
        engine.CloseInput();
        EXPECT_EQ(engine.WaitForExit(seconds(2)), 0) << go;
    }
}

TEST_F(UciSearch, LimitsThatMakeNoSenseAreSaidAndIgnored) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos moves e2e4");
    struct Case {
        const char* Go;
        const char* Said; // in the info string
    };
    const Case cases[] = {
        {"go depth -5 movetime 300", "depth -5"},
        {"go depth 0 movetime 300", "depth 0"},
        {"go nodes 0 movetime 300", "nodes 0"},
        {"go wtime abc btime 1000 winc 0", "wtime"},
        {"go mate 0 movetime 300", "mate 0"},
        {"go movestogo 0 wtime 3000 btime 3000", "movestogo"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = SearchWithin({c.Go}, seconds(10));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("info string", 0), 0u) << c.Go << ": " << lines.front();
        EXPECT_NE(lines.front().find(c.Said), std::string::npos) << lines.front();
        // Ignored, not taken as a limit of its own: the search went deeper
        // than one ply, and without the mate solver's answer.
        const std::vector<std::string> scores = ScoreLines(lines);
        ASSERT_FALSE(scores.empty()) << c.Go;
        EXPECT_GT(std::stoi(InfoValue(scores.back(), "depth")), 1) << c.Go;
        EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, BestMoveOf(lines))) << c.Go;
    }
}

TEST_F(UciSearch, NodesCountTheSolverAndSpeedIsGivenOnlyOverMeasurableTime) {
    // A mate in two the solver finds before any search.
    std::vector<std::string> lines = Search(
        {"position fen r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", "go depth 5"});
    std::vector<std::string> scores = ScoreLines(lines);
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(ScoreOf(scores.back()), "mate 2");
    EXPECT_GT(std::stoll(InfoValue(scores.back(), "nodes")), 0) << scores.back();

    engine_.Send("setoption name OwnBook value false");
    lines = Search({"position startpos", "go depth 6"});
    for (const std::string& line : ScoreLines(lines)) {
        const std::string time = InfoValue(line, "time");
        const std::string nps = InfoValue(line, "nps");
        if (time == "0") {
            EXPECT_EQ(nps, "") << line;
        } else {
            ASSERT_NE(nps, "") << line;
            EXPECT_EQ(std::stoll(nps),
                      std::stoll(InfoValue(line, "nodes")) * 1000 / std::stoll(time))
                << line;
        }
    }
}

TEST_F(UciSearch, SearchmovesRestrictsTheRootMoves) {
    struct Case {
        const char* Position;
        std::vector<std::string> Allowed;
    };
    const std::vector<Case> cases = {
        {"position startpos", {"a2a3"}},
        {"position startpos", {"h2h3", "b1a3"}},
        {"position startpos moves e2e4 e7e5", {"a2a4"}},
        // Only the slow mate of the two may be searched.
        {"position fen r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", {"a2a3"}},
        {"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1", {"a7a8"}},
    };
    for (const Case& c : cases) {
        std::string go = "go depth 4 searchmoves";
        for (const std::string& m : c.Allowed)
            go += " " + m;
        const std::vector<std::string> lines = Search({c.Position, go});
        const std::string best = BestMoveOf(lines).substr(0, 4);
        EXPECT_NE(std::find(c.Allowed.begin(), c.Allowed.end(), best), c.Allowed.end())
            << c.Position << ": " << best;
        for (const std::string& line : ScoreLines(lines)) {
            const std::string first = LineOf(line).at(0).substr(0, 4);
            EXPECT_NE(std::find(c.Allowed.begin(), c.Allowed.end(), first), c.Allowed.end())
                << line;
        }
    }
    // No legal move named: all of them.
    const std::vector<std::string> lines =
        Search({"position startpos", "go depth 2 searchmoves e2e5"});
    EXPECT_TRUE(LegalAfter("startpos", {}, BestMoveOf(lines)));
}

TEST_F(UciSearch, PonderSearchesUntilPonderhitThenAsTheTimedSearch) {
    const std::vector<std::string> identification = engine_.AllLines();
    EXPECT_NE(std::find(identification.begin(), identification.end(),
                        "option name Ponder type check default false"),
              identification.end());
    engine_.Send("setoption name Ponder value true");
    engine_.Send("setoption name OwnBook value false");
    const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3"};
    engine_.Send(PositionCommand("startpos", moves));
    // The allowance of this clock is about 0.19 s.
    engine_.Send("go ponder wtime 3000 btime 3000");
    ExpectNoBestmoveFor(milliseconds(1500), "pondering");
    ExpectReady();
    const auto hit = Steady::now();
    engine_.Send("ponderhit");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(5)));
    // Its time was spent while pondering: the answer comes at once.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Steady::now() - hit).count(), 500);
    std::vector<std::string> words = Words(lines.back());
    ASSERT_EQ(words.size(), 4u) << lines.back();
    EXPECT_EQ(words[2], "ponder");
    EXPECT_TRUE(LegalAfter("startpos", moves, words[1]));
    std::vector<std::string> after = moves;
    after.push_back(words[1]);
    EXPECT_TRUE(LegalAfter("startpos", after, words[3])) << lines.back();

    // A ponderhit soon after the go leaves the search its time: it goes on
    // past the first iterations.
    engine_.Send("go ponder wtime 60000 btime 60000");
    engine_.Send("ponderhit");
    ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(10)));
    const std::vector<std::string> scores = ScoreLines(lines);
    ASSERT_FALSE(scores.empty());
    EXPECT_GE(std::stoi(InfoValue(scores.back(), "depth")), 5) << scores.back();

    // stop ends pondering too.
    engine_.Send("go ponder wtime 60000 btime 60000");
    ExpectNoBestmoveFor(milliseconds(500), "pondering");
    engine_.Send("stop");
    ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(5)));
    EXPECT_TRUE(LegalAfter("startpos", moves, BestMoveOf(lines)));
}

TEST_F(UciSearch, EveryInfoLineHasAWholeLegalLineAndTheSelectiveDepth) {
    engine_.Send("setoption name OwnBook value false");
    struct Case {
        std::string Start;
        std::vector<std::string> Moves;
        const char* Go;
    };
    const std::vector<Case> cases = {
        {"startpos", {"e2e4", "e7e5", "g1f3", "b8c6"}, "go depth 6"},
        {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {},
         "go depth 4"},
        {"fen 8/P7/8/8/8/8/8/k6K w - - 0 1", {}, "go depth 6"},
        {"fen k7/2K5/8/8/8/8/8/7R b - - 0 1", {}, "go depth 4"},
        {"fen 8/8/8/4k3/8/8/8/4K2Q w - - 0 1", {}, "go depth 5"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Search({PositionCommand(c.Start, c.Moves), c.Go});
        const std::vector<std::string> scores = ScoreLines(lines);
        ASSERT_FALSE(scores.empty()) << c.Start;
        for (const std::string& line : scores) {
            const std::vector<std::string> pv = LineOf(line);
            const int depth = std::stoi(InfoValue(line, "depth"));
            EXPECT_TRUE(LineIsLegal(c.Start, c.Moves, pv)) << line;
            EXPECT_GE(std::stoi(InfoValue(line, "seldepth")), depth) << line;
            // The search looks at least its depth ahead along its line,
            // unless the line ends the game.
            if (ScoreOf(line).rfind("mate", 0) != 0 && depth > 1) {
                EXPECT_GE(static_cast<int>(pv.size()), 2) << line;
            }
        }
        EXPECT_EQ(LineOf(scores.back()).at(0), BestMoveOf(lines)) << c.Start;
    }
}

TEST_F(UciSearch, CurrmoveIsReportedOnceTheSearchHasRunForASecond) {
    engine_.Send("setoption name OwnBook value false");
    engine_.Send("position startpos moves e2e4 e7e5 g1f3 b8c6");
    engine_.Send("go infinite");
    std::vector<std::string> lines;
    EXPECT_TRUE(engine_.ReadUntil("info depth", lines, seconds(10)));
    EXPECT_EQ(lines.back().find(" currmove "), std::string::npos) << lines.back();
    usleep(2500000);
    engine_.Send("stop");
    ASSERT_TRUE(engine_.ReadUntil("bestmove", lines, seconds(5)));
    lines = engine_.AllLines();
    int reported = 0;
    for (const std::string& line : lines) {
        if (line.find(" currmove ") == std::string::npos) continue;
        ++reported;
        const std::string move = InfoValue(line, "currmove");
        EXPECT_TRUE(LegalAfter("startpos", {"e2e4", "e7e5", "g1f3", "b8c6"}, move)) << line;
        EXPECT_GE(std::stoi(InfoValue(line, "currmovenumber")), 1) << line;
        EXPECT_NE(InfoValue(line, "depth"), "") << line;
    }
    EXPECT_GT(reported, 0);
    // Not in a search that ends within the second.
    const std::vector<std::string> quick = Search({"position startpos", "go depth 3"});
    for (const std::string& line : quick)
        EXPECT_EQ(line.find(" currmove "), std::string::npos) << line;
}

TEST_F(UciSearch, ATimedSearchEndsAtItsAllowance) {
    engine_.Send("setoption name OwnBook value false");
    struct Case {
        const char* Go;
        double Allowance; // seconds
    };
    const Case cases[] = {
        {"go wtime 20000 btime 20000", 19.9 / 15},
        {"go wtime 20000 btime 20000 movestogo 40", 19.9 / 40},
        {"go wtime 2000 btime 2000 winc 500 binc 500", 1.9 / 15 + 0.5},
        {"go movetime 700", 0.7},
    };
    for (const Case& c : cases) {
        const auto start = Steady::now();
        const std::vector<std::string> lines =
            SearchWithin({"position startpos moves d2d4 d7d5 c2c4 e7e6", c.Go}, seconds(10));
        const double spent = std::chrono::duration<double>(Steady::now() - start).count();
        // Generous for a loaded machine, but short of the old safety net at
        // twice the allowance.
        EXPECT_LT(spent, c.Allowance + 0.3) << c.Go;
        EXPECT_TRUE(LegalAfter("startpos", {"d2d4", "d7d5", "c2c4", "e7e6"}, BestMoveOf(lines)));
    }
}

TEST_F(UciSearch, TheBookBesideTheProgramIsTheDefaultAndAnAbsentOneIsSaidOnce) {
    const std::string book = std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd";
    const std::vector<std::string> identification = engine_.AllLines();
    EXPECT_NE(std::find(identification.begin(), identification.end(),
                        "option name BookFile type string default " + book),
              identification.end());
    std::vector<std::string> lines = Search({"position startpos moves e2e4", "go depth 2"});
    EXPECT_EQ(lines.front(), "info string book move");

    engine_.Send("setoption name BookFile value " + directory_ + "/absent.rnd");
    for (int round = 0; round < 2; ++round) {
        lines = Search({"position startpos moves e2e4", "go depth 2"});
        const bool said = lines.front().rfind("info string no opening book", 0) == 0;
        EXPECT_EQ(said, round == 0) << lines.front();
        EXPECT_TRUE(LegalAfter("startpos", {"e2e4"}, BestMoveOf(lines)));
    }
}

TEST_F(UciSearch, DebugIsTakenWithoutAWord) {
    for (const char* line : {"debug on", "debug off", "debug"})
        engine_.Send(line);
    ExpectReady();
    for (const std::string& line : engine_.AllLines())
        EXPECT_EQ(line.rfind("info string", 0), std::string::npos) << line;
}

} // namespace
