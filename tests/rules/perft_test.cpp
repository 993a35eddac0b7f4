// SPDX-License-Identifier: GPL-3.0-or-later
// Move-path counts of published test positions against counts made with
// programs we did not write. Full counts (a promotion counted four times)
// come from Stockfish 15.1's "go perft"; where promotions occur our
// generator makes one move per promotion, so those counts come from
// chess.js 1.4.0 with its own generator and king-attack test, keeping only
// promotions to a queen. Where both apply they agree.
#include "rules/rules_fixture.h"
#include "support/positions.h"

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

const char* const Position4Mirrored =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";

class PerftCount : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftCount, EqualsTheReference) {
    ExpectCount(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Published, PerftCount,
    testing::Values(
        // No promotions: Stockfish.
        PerftCase{"Start", InitialFen, 1, 20}, PerftCase{"Start", InitialFen, 2, 400},
        PerftCase{"Start", InitialFen, 3, 8902}, PerftCase{"Start", InitialFen, 4, 197281},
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

// Perft counts the last ply without listing its moves. The same count made
// move by move (every ply listed, the last one's lists measured) must agree
// on positions full of what a count without the list could get wrong: pins
// on every line, en passant that would uncover or answer a check, captures
// and promotions along a pin, checks of every kind, castling near attacked
// squares, with either side to move and the player on either colour.
uint64_t MoveByMovePerft(int depth, int16_t firstFree) {
    if (depth <= 0) return 1;
    const int side = G.SideToMove;
    const int16_t markCol = side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol;
    int16_t& mark = Cell(markCol, side > 0 ? 3 : 6);
    const bool markTaken = markCol >= 1 && markCol <= 8 && mark == EnPassantMark * side;
    if (markTaken) mark = EmptySquare;
    int16_t end = firstFree;
    GenerateSideToMoveMoves(end);
    uint64_t nodes = 0;
    for (int i = firstFree; i < end; ++i) {
        if (depth == 1) {
            ++nodes;
            continue;
        }
        MoveUndo undo;
        MakeMove(G.MoveStack[i], undo);
        nodes += MoveByMovePerft(depth - 1, end);
        UnmakeMove(undo);
    }
    if (markTaken) mark = static_cast<int16_t>(EnPassantMark * side);
    return nodes;
}

TEST(PerftLastPly, CountsWhatTheListsHold) {
    const struct {
        const char* Fen;
        int Depth;
    } cases[] = {
        {InitialFen, 4},
        {Kiwipete, 3},
        {Position3, 5},
        {Position4, 3},
        {Position4Mirrored, 3},
        {Position5, 3},
        {Position6, 3},
        // Pins on a file, a row and both diagonals; captures along the pin.
        {"4k3/4r3/8/1b6/8/2b5/1bPPN3/r2QK1Rr w - - 0 1", 4},
        {"3qk3/8/1B6/8/3R4/8/3K4/8 w - - 0 1", 4},
        {"k7/8/8/3q4/8/1N6/B7/K6r w - - 0 1", 4},
        {"8/8/3k4/8/1b3B2/8/3R4/3K4 b - - 0 1", 4},
        // En passant: pinned along the row of both pawns, pinned on a
        // diagonal, taking the checking pawn, and the only answer to check.
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 4},
        {"8/8/8/r2Pp2K/8/8/8/7k w - e6 0 1", 4},
        {"8/8/8/1k6/2pP4/8/4B3/7K b - d3 0 1", 4},
        {"8/8/5k2/3Pp3/8/8/8/7K w - e6 0 1", 4},
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 4},
        {"4k3/8/8/1b6/2pP4/8/8/6K1 b - d3 0 1", 4},
        // Promotions: with captures, under a pin, out of check, giving check.
        {"1n1r2k1/P1P3P1/8/8/8/8/1p1p2p1/R1N1K2R w KQ - 0 1", 3},
        {"1n1r2k1/P1P3P1/8/8/8/8/1p4p1/R1N1K2R b KQ - 0 1", 3},
        {"K6r/2P5/8/8/8/8/8/7k w - - 0 1", 4},
        {"6k1/4P1P1/8/8/8/8/8/4K2q w - - 0 1", 4},
        // Checks: by a knight, a pawn, a slider through a mark, double
        // checks, discovered checks, castling past attacked squares.
        {"4k3/8/3N4/8/8/8/8/R3K2R b KQ - 0 1", 4},
        {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", 4},
        {"4k3/8/8/8/4pP2/8/8/4K2R b K f3 0 1", 4},
        {"4k3/8/5N2/8/1b6/8/8/4R1K1 b - - 0 1", 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
        {"r3k2r/8/8/8/8/5n2/8/R3K2R w KQkq - 0 1", 3},
        {"r3k2r/8/8/2B5/6b1/8/8/R3K2R b KQkq - 0 1", 3},
        {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4},
    };
    for (const auto& c : cases)
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            LoadFen(c.Fen, playerIsBlack);
            const uint64_t expected = MoveByMovePerft(c.Depth, 1);
            const RulesState before = CopyRulesState();
            EXPECT_EQ(Perft(c.Depth, 1), expected) << c.Fen << ", player black " << playerIsBlack;
            EXPECT_EQ(CopyRulesState(), before) << c.Fen;
        }
}

// The deep counts take seconds each.
TEST(PerftSlow, DeepCountsOfThePublishedPositions) {
    const PerftCase cases[] = {
        // Stockfish.
        {"Start", InitialFen, 5, 4865609},
        {"Start", InitialFen, 6, 119060324},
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
