// SPDX-License-Identifier: GPL-3.0-or-later
// The check decided from the move against the full check tests: single
// moves that check in each way there is, and every move of a few plies from
// positions full of checks, pins, en-passant captures, castlings and
// promotions.
#include "rules/check_from_move.h"
#include "rules/rules_fixture.h"
#include "support/case_name.h"
#include "support/positions.h"

namespace {

// After the side to move has made the move (by MakeMove), whether the move
// attacks the other king, decided from the move and by the full test.
struct Verdicts {
    // Answer of ChecksAfterMove, which gets only the king's cell, the move's four coordinates and
    // the two special-move flags.
    bool FromMove;
    // Answer of ComputerInCheck or PlayerInCheck, asked on the board as it stands after the move.
    bool Full;
};

// Leaves the move made on return, so the caller can look deeper from the new position. The caller
// must pass the same undo to UnmakeMove before it tries a sibling move.
Verdicts MakeAndJudge(const Move& move, MoveUndo& undo) {
    const int side = G.SideToMove;
    // The attacked king is the one of the side not moving, so its cell can be looked up before
    // MakeMove and still holds afterwards.
    int16_t kc = 0, kr = 0;
    if (side > 0)
        FindComputerKing(kc, kr);
    else
        FindPlayerKing(kc, kr);
    MakeMove(move, undo);
    // MakeMove fills undo, so both flags can be read only after it. A zero cell stands for no
    // en-passant victim and no castling rook.
    const bool enPassant = undo.VictimCell != 0;
    const bool castled = undo.RookCellA != 0;
    Verdicts v{};
    if (side > 0) {
        // The template argument is the mover's sign: 1 when the player moves against the
        // computer's king, -1 the other way round.
        v.FromMove = check_from_move::ChecksAfterMove<1>(
            kc, kr, move.FromCol, move.FromRow, move.ToCol, move.ToRow, enPassant, castled);
        v.Full = ComputerInCheck() != 0;
    } else {
        v.FromMove = check_from_move::ChecksAfterMove<-1>(
            kc, kr, move.FromCol, move.FromRow, move.ToCol, move.ToRow, enPassant, castled);
        v.Full = PlayerInCheck() != 0;
    }
    return v;
}

struct SingleMove {
    const char* Name;
    const char* Fen;
    const char* Move;
    // The answer given by hand. Both verdicts are held against it, so an error shared by the two
    // tests would still show.
    bool Checks;
};

// GoogleTest finds this overload by its name and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const SingleMove& c, std::ostream* os) {
    *os << c.Name;
}

class OneMove : public testing::TestWithParam<SingleMove> {};

TEST_P(OneMove, AgreesWithTheFullTest) {
    const SingleMove& c = GetParam();
    // Turning the board swaps the mover's sign as well: a FEN with white to move runs the <1>
    // branch at 0 and the <-1> branch at 1.
    for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
        LoadFen(c.Fen, playerIsBlack);
        // The list starts at entry 1, and the generator moves next to one past the last move.
        int16_t next = 1;
        if (G.SideToMove > 0)
            GeneratePlayerMoves(next);
        else
            GenerateComputerMoves(next);
        int found = 0;
        for (int16_t i = 1; i < next; ++i) {
            const Move move = G.MoveStack[i];
            if (MoveName(move) != c.Move) continue;
            ++found;
            MoveUndo undo;
            const Verdicts v = MakeAndJudge(move, undo);
            // Taken back at once, because the rest of the list belongs to the position before the
            // move.
            UnmakeMove(undo);
            EXPECT_EQ(v.Full, c.Checks) << "player black " << playerIsBlack;
            EXPECT_EQ(v.FromMove, c.Checks) << "player black " << playerIsBlack;
        }
        // Without this count a mistyped move in the table would match nothing and the case would
        // pass without any comparison.
        EXPECT_EQ(found, 1) << c.Move << " is not a legal move, player black " << playerIsBlack;
    }
}

// In EnPassantDiscovers both pawns leave row 5, which opens h5 to a5 for the rook. In
// EnPassantVictimDiscovers only the taken pawn on d5 stood between the bishop on f7 and the king
// on b3. MovingAlongTheLine stays quiet because the pawn on e3 still shuts the e-file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OneMove,
    testing::Values(
        SingleMove{"PawnQuiet", "4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "d5d6", false},
        SingleMove{"PawnAttacksAhead", "8/4k3/8/3P4/8/8/8/4K3 w - - 0 1", "d5d6", true},
        SingleMove{"BlackPawnAttacksAhead", "4k3/8/8/8/3p4/8/4K3/8 b - - 0 1", "d4d3", true},
        SingleMove{"KnightQuiet", "4k3/8/8/8/8/5N2/8/4K3 w - - 0 1", "f3d4", false},
        SingleMove{"KnightChecks", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4d6", true},
        SingleMove{"BishopChecks", "4k3/8/8/8/8/8/8/4KB2 w - - 0 1", "f1b5", true},
        SingleMove{"BishopBlocked", "4k3/3p4/8/8/8/8/8/4KB2 w - - 0 1", "f1b5", false},
        SingleMove{"RookChecks", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", true},
        SingleMove{"QueenStraight", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1e2", true},
        SingleMove{"QueenDiagonal", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1a4", true},
        SingleMove{"DiscoveredStraight", "4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4c5", true},
        SingleMove{"DiscoveredDiagonal", "7k/8/8/8/3N4/8/8/B4K2 w - - 0 1", "d4f3", true},
        SingleMove{"MovingAlongTheLine", "4k3/8/8/8/8/8/4P3/4RK2 w - - 0 1", "e2e3", false},
        SingleMove{"PromotionStraight", "1k6/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", true},
        SingleMove{"PromotionDiagonal", "8/4P3/8/1k6/8/8/8/4K3 w - - 0 1", "e7e8", true},
        SingleMove{"EnPassantDiscovers", "8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        SingleMove{"EnPassantVictimDiscovers", "8/5B2/8/3pP3/8/1k6/8/4K3 w - d6 0 1", "e5d6", true},
        SingleMove{"EnPassantQuiet", "6k1/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", false},
        SingleMove{"EnPassantPawnChecks", "8/2k5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},
        SingleMove{"CastlingRookChecks", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        SingleMove{"LongCastlingRookChecks", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        SingleMove{"CastlingQuiet", "k7/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        SingleMove{"KingDiscovers", "4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2d3", true}),
    CaseName());

// Every move of the tree below the position, compared; returns how many
// moves checked, so that a tree without checks does not pass unseen.
int CompareTree(int depth, int16_t first) {
    // This level's moves take the entries from first up to end - 1 of the shared stack.
    int16_t end = first;
    if (G.SideToMove > 0)
        GeneratePlayerMoves(end);
    else
        GenerateComputerMoves(end);
    int checks = 0;
    for (int16_t i = first; i < end; ++i) {
        const Move move = G.MoveStack[i];
        MoveUndo undo;
        const Verdicts v = MakeAndJudge(move, undo);
        EXPECT_EQ(v.FromMove, v.Full) << MoveName(move) << " at depth " << depth;
        if (v.Full) ++checks;
        // Runs while the move is still made. The child's list begins at end, so it cannot
        // overwrite the moves this loop has yet to visit.
        if (depth > 1) checks += CompareTree(depth - 1, end);
        UnmakeMove(undo);
    }
    return checks;
}

TEST(CheckFromTheMove, AgreesWithTheFullTestThroughoutTheTree) {
    const char* const positions[] = {
        Kiwipete, Position3, Position4, Position5, Position6,
    };
    for (const char* fen : positions)
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            LoadFen(fen, playerIsBlack);
            // Depth 3 compares the moves of three plies, with the root list starting at entry 1.
            EXPECT_GT(CompareTree(3, 1), 0) << fen;
        }
}

} // namespace
