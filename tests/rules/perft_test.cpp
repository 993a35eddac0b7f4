// Move-path counts of published test positions against counts made with
// programs we did not write. Full counts (a promotion counted four times)
// come from Stockfish 15.1's "go perft"; where promotions occur our
// generator makes one move per promotion, so those counts come from
// chess.js 1.4.0 with its own generator and king-attack test, keeping only
// promotions to a queen. Where both apply they agree.
#include "rules/rules_fixture.h"

namespace {

struct PerftCase {
    const char* Name;
    const char* Fen;
    int Depth;
    uint64_t Nodes;
};

void PrintTo(const PerftCase& c, std::ostream* os) {
    *os << c.Name << " depth " << c.Depth;
}

// The player on the colour to move, then on the other colour: the counts
// must not depend on which side of the board the mover is stored.
void ExpectCount(const PerftCase& c) {
    for (bool playerToMove : {true, false}) {
        const bool blackToMove = std::string(c.Fen).find(" b ") != std::string::npos;
        const int16_t playerIsBlack = (blackToMove == playerToMove) ? 1 : 0;
        LoadFen(c.Fen, playerIsBlack);
        ASSERT_EQ(G.SideToMove, playerToMove ? 1 : -1);
        const RulesState before = CopyRulesState();
        EXPECT_EQ(Perft(c.Depth, 1), c.Nodes)
            << c.Name << " depth " << c.Depth << (playerToMove ? ", player" : ", computer")
            << " to move";
        EXPECT_EQ(CopyRulesState(), before) << c.Name;
    }
}

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const Position3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
const char* const Position4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const char* const Position4Mirrored =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
const char* const Position5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const char* const Position6 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

class PerftCount : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftCount, EqualsTheReference) {
    ExpectCount(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Published, PerftCount,
    testing::Values(
        // No promotions: Stockfish.
        PerftCase{"Start", Start, 1, 20}, PerftCase{"Start", Start, 2, 400},
        PerftCase{"Start", Start, 3, 8902}, PerftCase{"Start", Start, 4, 197281},
        PerftCase{"Kiwipete", Kiwipete, 1, 48}, PerftCase{"Kiwipete", Kiwipete, 2, 2039},
        PerftCase{"Kiwipete", Kiwipete, 3, 97862}, PerftCase{"Position3", Position3, 5, 674624},
        PerftCase{"Position6", Position6, 4, 3894594},
        PerftCase{"EnPassantWouldUncoverCheck", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 5, 185429},
        PerftCase{"ShortCastlingGivesCheck", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
        PerftCase{"LongCastlingGivesCheck", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
        PerftCase{"CastlingRights", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
        PerftCase{"CastlingPrevented", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
        PerftCase{"DoubleCheck", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
        // Promotions: chess.js, one promotion per move.
        PerftCase{"Kiwipete", Kiwipete, 4, 4074224}, PerftCase{"Position4", Position4, 1, 6},
        PerftCase{"Position4", Position4, 2, 228}, PerftCase{"Position4", Position4, 3, 8087},
        PerftCase{"Position4", Position4, 4, 320802},
        PerftCase{"Position4Mirrored", Position4Mirrored, 4, 320802},
        PerftCase{"Position5", Position5, 1, 41}, PerftCase{"Position5", Position5, 2, 1373},
        PerftCase{"Position5", Position5, 3, 54007}, PerftCase{"Position5", Position5, 4, 1806790},
        PerftCase{"EnPassantWouldUncoverCheck", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1132035},
        PerftCase{"EnPassantGivesCheck", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1438912},
        PerftCase{"PromoteOutOfCheck", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 1783549},
        PerftCase{"DiscoveredCheck", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 963213},
        PerftCase{"PromoteToGiveCheck", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 96431},
        PerftCase{"UnderpromoteToGiveCheck", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 35337},
        PerftCase{"SelfStalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 1924},
        PerftCase{"StalemateAndCheckmate", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 188160}),
    [](const testing::TestParamInfo<PerftCase>& param) {
        return std::string(param.param.Name) + "Depth" + std::to_string(param.param.Depth);
    });

// The deep counts take seconds each.
TEST(PerftSlow, DeepCountsOfThePublishedPositions) {
    const PerftCase cases[] = {
        // Stockfish.
        {"Start", Start, 5, 4865609},
        {"Start", Start, 6, 119060324},
        {"Position6", Position6, 5, 164075551},
        // chess.js, one promotion per move (Stockfish counts 193690690,
        // 11030083, 15833292, 15833292 and 89941194 with four).
        {"Kiwipete", Kiwipete, 5, 193301718},
        {"Position3", Position3, 6, 11024419},
        {"Position4", Position4, 5, 11875685},
        {"Position4Mirrored", Position4Mirrored, 5, 11875685},
        {"Position5", Position5, 5, 72590339},
    };
    for (const PerftCase& c : cases)
        ExpectCount(c);
}

} // namespace
