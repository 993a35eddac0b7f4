// SPDX-License-Identifier: GPL-3.0-or-later
// Mate scores against a table: positions with a forced mate in one to
// five moves, for the side to move and against it, from games and from
// simple endings. The distances are those Debian's Stockfish 15.1 reports
// at depth 34 (one thread); the engine must give the same at the last depth
// of its search, whether the mate solver or the search finds the mate.
#include "uci/uci_fixture.h"

namespace {

struct MatePosition {
    const char* Fen;
    int Moves; // positive: the side to move mates; negative: it is mated
};

const MatePosition MateTable[] = {
    {"8/5k2/7p/6nK/P5P1/8/8/6r1 b - - 0 43", 1},
    {"3k1bn1/p2r4/2BpQp1p/1p6/P1P3n1/1PN2p2/4RPbP/4K1R1 w - - 7 25", 1},
    {"2r1r1k1/4qp2/1p3ppn/pP1p3p/3b1P2/PP4PP/4Q1N1/1R3K1B b - - 1 30", 1},
    {"8/1k6/8/PN2n3/8/2P5/1pK2b2/7r b - - 1 54", 2},
    {"8/4p3/1p2k3/2p1n3/7P/1KP1R3/r7/r7 b - - 0 48", 2},
    {"8/7k/p1p2r1P/2P5/7p/8/1B5r/4K3 b - - 3 53", 2},
    {"1r4Q1/2pk1p2/1Rn1p3/p1bbP3/8/3N2N1/P1P3PP/2B2K1R w - - 1 25", 3},
    {"1r3kn1/5pp1/p2qp2r/1p6/7b/Q4BP1/2R2P1P/3R2K1 w - - 7 31", 3},
    {"8/3k4/5p2/8/5P2/1QR4p/7P/7K w - - 2 46", 3},
    {"Q2q2r1/2pb1k1p/p3pp1Q/3pP3/3P4/2P5/1P2BPPP/RN2K1NR w KQ - 1 16", 4},
    {"4k3/8/8/K7/8/8/8/Q7 w - - 0 1", 4},
    {"3k4/1b5p/3p1p1r/3np3/K7/6p1/8/8 b - - 1 60", 5},
    {"r1r5/1pp2ppk/p1n1Pq2/b2p4/n7/4P1Pb/2P1NPRP/5K2 b - - 4 25", 5},
    {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", -1},
    {"k7/2K5/8/8/8/8/8/7R b - - 0 1", -1},
    {"7k/8/5K2/8/8/8/8/R7 b - - 0 1", -2},
    {"k7/8/2K5/8/8/8/8/7R b - - 0 1", -2},
    {"r1bqk2r/ppp2ppp/5n2/2b1p3/4P3/2pP3N/PPn1NPPP/R1B1KB1R w KQkq - 0 10", -2},
    {"8/pb1p3p/4k3/p7/1br1p2p/5r1P/n1K2P2/2R5 w - - 0 34", -3},
    {"8/1k6/6R1/6P1/2R1P3/2P3K1/PP3P1P/8 b - - 0 38", -3},
    {"3k4/2p4Q/pp6/1N2pp2/4P2P/1P6/4P3/R3K3 b Q - 2 30", -3},
    {"8/8/8/K4Q2/8/8/8/k7 b - - 0 1", -4},
    {"8/7k/5R2/6K1/8/8/8/8 b - - 0 1", -4},
    {"8/p7/P4k2/1RB1p2p/P4p2/8/4p1PP/4rBK1 w - - 0 44", -4},
    {"3k4/5Q2/8/8/8/8/3K4/8 b - - 0 1", -5},
};

// Searches up to ten plies deep: the release build runs them in seconds, the
// sanitizer build (which leaves the Slow suites out) would take minutes.
class UciMateTableSlow : public UciProtocol {};

TEST_F(UciMateTableSlow, MateScoresAreTheDistancesStockfishGives) {
    engine_.Send("setoption name OwnBook value false");
    for (const MatePosition& p : MateTable) {
        // Deep enough for the mating side's last move.
        const int plies = 2 * std::abs(p.Moves) + (p.Moves > 0 ? 1 : 0);
        const std::vector<std::string> lines =
            Search({std::string("position fen ") + p.Fen, "go depth " + std::to_string(plies)});
        std::string last;
        for (const std::string& line : lines)
            if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos)
                last = line;
        const std::vector<std::string> words = Words(last);
        const auto score = std::find(words.begin(), words.end(), "score");
        ASSERT_TRUE(score != words.end() && score + 2 < words.end()) << p.Fen << ": " << last;
        EXPECT_EQ(*(score + 1) + " " + *(score + 2), "mate " + std::to_string(p.Moves))
            << p.Fen << ": " << last;
    }
}

} // namespace
