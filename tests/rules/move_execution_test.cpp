// SPDX-License-Identifier: GPL-3.0-or-later
// Applying moves, taking them back, the position history and the
// computer's repetition filter.
#include <cstring>
#include <random>

#include "rules/rules_fixture.h"
#include "support/case_name.h"
#include "support/positions.h"

namespace {

// Kings on their home squares in both orientations, nothing else.
void KingsOnly(int16_t playerIsBlack) {
    // Tests in which the computer moves first set G.SideToMove themselves after this call.
    ClearBoard();
    G.PlayerIsBlack = playerIsBlack;
    // The king's e-file is column 5, or 9 - 5 = 4 when the board is turned.
    const int h = playerIsBlack == 1 ? 4 : 5;
    Cell(h, 1) = King;
    Cell(h, 8) = -King;
}

TEST(ApplyMove, DoubleStepLeavesMarkThatThePawnBesideMayTake) {
    for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
        // Both neighbours are tried, since the mark must serve a capture from either side.
        for (int16_t beside : {int16_t{4}, int16_t{6}}) {
            KingsOnly(playerIsBlack);
            Cell(5, 2) = Pawn;
            Cell(beside, 4) = -Pawn;
            const Move step{5, 2, 5, 4};
            EXPECT_EQ(MoveName(step), playerIsBlack ? "d7d5" : "e2e4");
            ApplyMove(step);
            // The mark lies on the cell the pawn skipped, between rows 2 and 4, and its column is
            // also kept in PlayerMarkCol.
            EXPECT_EQ(Cell(5, 3), EnPassantMark);
            EXPECT_EQ(G.PlayerMarkCol, 5);
            EXPECT_EQ(G.SideToMove, -1);

            // The capturing pawn lands on the mark at (5, 3), while its victim stands one row away
            // on (5, 4). ApplyMove must therefore empty a cell that is neither the start nor the
            // target of the move.
            ApplyMove(Move{beside, 4, 5, 3});
            EXPECT_EQ(Cell(5, 3), -Pawn);
            EXPECT_EQ(Cell(5, 4), 0) << "the pawn taken en passant";
            EXPECT_EQ(Cell(beside, 4), 0);
            EXPECT_EQ(G.SideToMove, 1);
        }
    }
}

// The mirror image of the test above: the computer's mark is negative and lies on row 6, and the
// pawn taken stands on row 5.
TEST(ApplyMove, PlayerTakesEnPassantOnRowSix) {
    KingsOnly(0);
    G.SideToMove = -1;
    Cell(4, 7) = -Pawn;
    Cell(3, 5) = Pawn;
    ApplyMove(Move{4, 7, 4, 5});
    EXPECT_EQ(Cell(4, 6), -EnPassantMark);
    EXPECT_EQ(G.ComputerMarkCol, 4);
    ApplyMove(Move{3, 5, 4, 6});
    EXPECT_EQ(Cell(4, 6), Pawn);
    EXPECT_EQ(Cell(4, 5), 0);
}

// A mark lasts for one reply. It goes when the side that left it moves again, and until then the
// opponent may still capture on it.
TEST(ApplyMove, MoversOwnOldMarkIsTakenOff) {
    KingsOnly(0);
    // Cell and column are planted as a pair, the way a double step leaves them.
    Cell(3, 3) = EnPassantMark;
    G.PlayerMarkCol = 3;
    Cell(6, 6) = -EnPassantMark;
    G.ComputerMarkCol = 6;
    ApplyMove(Move{5, 1, 5, 2});
    EXPECT_EQ(Cell(3, 3), 0);
    EXPECT_EQ(Cell(6, 6), -EnPassantMark) << "the opponent's mark stays";
}

struct CastleCase {
    const char* Name;
    int16_t PlayerIsBlack;
    int Side;
    // Columns are board columns, so they depend on the orientation. A black player castling short
    // goes from column 4 to 2, and the rook comes from column 1 to 3.
    int16_t KingTo;
    int16_t RookFrom;
    int16_t RookTo;
};

class ApplyCastling : public testing::TestWithParam<CastleCase> {};

TEST_P(ApplyCastling, RookComesOverTheKing) {
    const CastleCase c = GetParam();
    KingsOnly(c.PlayerIsBlack);
    const int16_t row = c.Side > 0 ? 1 : 8;
    const int16_t h = c.PlayerIsBlack ? 4 : 5;
    G.SideToMove = static_cast<int16_t>(c.Side);
    // Rooks stand in both corners so that the one not taking part can be shown to stay where it
    // is.
    Cell(1, row) = static_cast<int16_t>(Rook * c.Side);
    Cell(8, row) = static_cast<int16_t>(Rook * c.Side);
    for (int side : {1, -1})
        for (int d : {1, -1})
            CastleRightOf(side, d) = 1;

    // Castling is passed as the king's move of two columns alone; ApplyMove has to bring the rook
    // over.
    ApplyMove(Move{h, row, c.KingTo, row});
    EXPECT_EQ(Cell(c.KingTo, row), King * c.Side);
    EXPECT_EQ(Cell(h, row), 0);
    EXPECT_EQ(Cell(c.RookTo, row), Rook * c.Side);
    EXPECT_EQ(Cell(c.RookFrom, row), 0);
    const int16_t otherCorner = c.RookFrom == 8 ? 1 : 8;
    EXPECT_EQ(Cell(otherCorner, row), Rook * c.Side);
    EXPECT_EQ(CastleRightOf(c.Side, 1), 0);
    EXPECT_EQ(CastleRightOf(c.Side, -1), 0);
    // The other side's rights were set to 1 above and must survive.
    EXPECT_EQ(CastleRightOf(-c.Side, 1), 1);
    EXPECT_EQ(CastleRightOf(-c.Side, -1), 1);
    // The king's cell is also cached per side, and the cache must follow the king when it castles.
    const int16_t cacheCol = c.Side > 0 ? G.PlayerKingCol : G.ComputerKingCol;
    const int16_t cacheRow = c.Side > 0 ? G.PlayerKingRow : G.ComputerKingRow;
    EXPECT_EQ(cacheCol, c.KingTo);
    EXPECT_EQ(cacheRow, row);
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, ApplyCastling,
                         testing::Values(CastleCase{"PlayerWhitePlayerShort", 0, 1, 7, 8, 6},
                                         CastleCase{"PlayerWhitePlayerLong", 0, 1, 3, 1, 4},
                                         CastleCase{"PlayerWhiteComputerShort", 0, -1, 7, 8, 6},
                                         CastleCase{"PlayerWhiteComputerLong", 0, -1, 3, 1, 4},
                                         CastleCase{"PlayerBlackPlayerLong", 1, 1, 6, 8, 5},
                                         CastleCase{"PlayerBlackPlayerShort", 1, 1, 2, 1, 3},
                                         CastleCase{"PlayerBlackComputerLong", 1, -1, 6, 8, 5},
                                         CastleCase{"PlayerBlackComputerShort", 1, -1, 2, 1, 3}),
                         CaseName());

TEST(ApplyMove, RookCornersAndKingMovesClearRights) {
    // The position is symmetric, so the board holds the same codes in both
    // orientations; only the king's column differs.
    const char* const symmetric[2] = {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
                                      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"};
    // The index picks the FEN by who moves: symmetric[playerIsBlack] puts the player on move,
    // symmetric[1 - playerIsBlack] the computer.
    for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
        // The player's rook leaves (8, 1) and takes the computer's rook on (8, 8).
        LoadFen(symmetric[playerIsBlack], playerIsBlack);
        ASSERT_EQ(G.SideToMove, 1);
        // One capture costs both sides a right, because a rook leaves one corner and another is
        // taken in the corner opposite.
        ApplyMove(Move{8, 1, 8, 8});
        EXPECT_EQ(CastleRightOf(-1, 1), 0) << "the captured rook's corner";
        EXPECT_EQ(CastleRightOf(-1, -1), 1);
        EXPECT_EQ(CastleRightOf(1, 1), 0) << "the rook left its own corner";
        EXPECT_EQ(CastleRightOf(1, -1), 1);

        // The computer's rook leaves (1, 8) and takes on (1, 1).
        LoadFen(symmetric[1 - playerIsBlack], playerIsBlack);
        ASSERT_EQ(G.SideToMove, -1);
        ApplyMove(Move{1, 8, 1, 1});
        EXPECT_EQ(CastleRightOf(-1, -1), 0);
        EXPECT_EQ(CastleRightOf(1, -1), 0);
        EXPECT_EQ(CastleRightOf(-1, 1), 1);
        EXPECT_EQ(CastleRightOf(1, 1), 1);

        // Any king move takes both of the mover's rights.
        const int16_t h = playerIsBlack ? 4 : 5;
        // Loaded again since the rook captures above have already cleared some of the rights.
        LoadFen(symmetric[playerIsBlack], playerIsBlack);
        ApplyMove(Move{h, 1, h, 2});
        EXPECT_EQ(CastleRightOf(1, 1), 0);
        EXPECT_EQ(CastleRightOf(1, -1), 0);
        EXPECT_EQ(CastleRightOf(-1, 1), 1);
        EXPECT_EQ(CastleRightOf(-1, -1), 1);
        LoadFen(symmetric[1 - playerIsBlack], playerIsBlack);
        // One column only, so this is a plain king step and not castling, yet both rights must go.
        ApplyMove(Move{h, 8, static_cast<int16_t>(h + 1), 8});
        EXPECT_EQ(CastleRightOf(-1, 1), 0);
        EXPECT_EQ(CastleRightOf(-1, -1), 0);
        EXPECT_EQ(CastleRightOf(1, 1), 1);
        EXPECT_EQ(CastleRightOf(1, -1), 1);
    }
}

TEST(ApplyMove, Promotions) {
    KingsOnly(0);
    G.SideToMove = -1;
    Cell(2, 2) = -Pawn;
    // The computer's pawn promotes on row 1. No piece is named, so it becomes a queen with the
    // computer's negative sign.
    ApplyMove(Move{2, 2, 2, 1});
    EXPECT_EQ(Cell(2, 1), -Queen);

    // The chosen piece is passed as a positive code, the sign of the player's own pieces.
    for (int16_t chosen : {Knight, Bishop, Rook, Queen}) {
        KingsOnly(1);
        Cell(2, 7) = Pawn;
        ApplyMove(Move{2, 7, 2, 8}, chosen);
        EXPECT_EQ(Cell(2, 8), chosen);
    }
    KingsOnly(0);
    Cell(2, 7) = Pawn;
    ApplyMove(Move{2, 7, 2, 8});
    EXPECT_EQ(Cell(2, 8), Queen) << "a trial promotion gives a queen";
}

// Everything a move may change, to check that taking it back restores it.
struct FullState {
    RulesState Rules;
    int16_t Caches[4];
    // Compares the rules state and all four cached king coordinates, so a cache left behind by
    // UnmakeMove counts as a difference.
    bool operator==(const FullState&) const = default;
};

FullState CopyFullState() {
    return {CopyRulesState(),
            {G.PlayerKingCol, G.PlayerKingRow, G.ComputerKingCol, G.ComputerKingRow}};
}

TEST(MakeMove, TakingBackRestoresEveryVariableAlongRandomGames) {
    const char* const fens[] = {
        InitialFen,
        Kiwipete,
        Position4,
        Position3,
    };
    // The fixed seed gives the same games on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const char* fen : fens) {
        for (int16_t playerIsBlack = 0; playerIsBlack <= 1; ++playerIsBlack) {
            LoadFen(fen, playerIsBlack);
            for (int ply = 0; ply < 120; ++ply) {
                const int16_t next = GenerateForSideToMove();
                // A next of 1 means an empty list, the end of the game. Leaving here also keeps
                // next - 1 from being zero in the modulo below.
                if (next == 1) break;
                const FullState before = CopyFullState();
                // Every move is made and taken back, not only the one played, so rare kinds of
                // moves are tested wherever they are possible.
                for (int i = 1; i < next; ++i) {
                    MoveUndo undo;
                    MakeMove(G.MoveStack[i], undo);
                    UnmakeMove(undo);
                    ASSERT_EQ(CopyFullState(), before)
                        << fen << " move " << MoveName(G.MoveStack[i]) << " at ply " << ply;
                }
                // Picks an entry from 1 to next - 1: with next at 21 the remainder is 0 to 19 and
                // the entry 1 to 20.
                const Move chosen = G.MoveStack[1 + random() % (next - 1)];
                MoveUndo undo;
                MakeMove(chosen, undo);
                const FullState made = CopyFullState();
                // Back to the common starting position, so that ApplyMove can be compared with
                // what MakeMove produced. The move applied next stays on the board and carries the
                // game on.
                UnmakeMove(undo);
                ApplyMove(chosen);
                ASSERT_EQ(CopyFullState(), made) << "ApplyMove and MakeMove differ";
            }
        }
    }
}

TEST(History, PackingOfTheInitialPosition) {
    LoadFen(InitialFen, 0);
    int16_t words[HistoryWords];
    PackPosition(G, words);
    EXPECT_EQ(words[0], 16949);
    EXPECT_EQ(words[8], 25380);
    // The first and eighth words are equal with opposite signs, as the two back rows hold the same
    // pieces with opposite signs.
    EXPECT_EQ(words[7], -16949);
    EXPECT_EQ(words[16], 79);
    // Only the side to move changes before the second packing, and word 16 must show it.
    G.SideToMove = -1;
    PackPosition(G, words);
    EXPECT_EQ(words[16], -49);
}

TEST(History, RecordAndCompare) {
    LoadFen(InitialFen, 0);
    RecordPosition();
    EXPECT_EQ(G.HistoryCount, 1);
    int16_t first = 1;
    // PositionRepeats compares the given entry with the newest one. With a single entry the two
    // are the same, which must not count as a repetition.
    EXPECT_EQ(PositionRepeats(first), 0) << "the newest entry itself";

    // The same position with an en-passant mark differs.
    Cell(5, 3) = EnPassantMark;
    RecordPosition();
    EXPECT_EQ(PositionRepeats(first), 0);
    Cell(5, 3) = 0;
    RecordPosition();
    // Entries 1 and 3 now hold the same position and entry 2 the one with the mark, so the newest
    // entry matches 1 and not 2.
    EXPECT_EQ(G.HistoryCount, 3);
    EXPECT_EQ(PositionRepeats(first), 1);
    int16_t second = 2;
    EXPECT_EQ(PositionRepeats(second), 0);

    // So does a castling right or the side to move.
    CastleRightOf(-1, 1) = 0;
    RecordPosition();
    EXPECT_EQ(PositionRepeats(first), 0);
    // The right is given back before the side changes, so that entry 1 and the newest entry differ
    // in one thing only.
    CastleRightOf(-1, 1) = 1;
    G.SideToMove = -1;
    RecordPosition();
    EXPECT_EQ(PositionRepeats(first), 0);
}

// The computer's moves from the initial position, written as the list.
void WriteComputerList(const std::vector<Move>& moves) {
    // Entry 0 of the stack is left alone and the moves start at 1. A list of five therefore goes
    // with an index of 6, which the caller has to set itself.
    for (size_t i = 0; i < moves.size(); ++i)
        G.MoveStack[i + 1] = moves[i];
}

// The history entry of the position after the computer's move.
void RecordPositionAfter(const Move& move) {
    // The move is made only to record the position it leads to. Taking it back leaves the history
    // entry in place, so calls can be repeated from the same position.
    MoveUndo undo;
    MakeMove(move, undo);
    RecordPosition();
    UnmakeMove(undo);
}

// These cells fit the names only when the player has white; with the board turned they would name
// other squares.
const Move A7A6{1, 7, 1, 6};
const Move B8C6{2, 8, 3, 6};
const Move H7H6{8, 7, 8, 6};
const Move G7G6{7, 7, 7, 6};
const Move G8F6{7, 8, 6, 6};

TEST(RepetitionFilter, MoveIntoATwiceRecordedPositionIsExchangedWithTheLast) {
    LoadFen(InitialFen, 0);
    G.SideToMove = -1;
    // Entries 1 and 3 hold the position after b8c6, entries 2 and 4 the one
    // after g8f6, which stands last in the list.
    RecordPositionAfter(B8C6);
    RecordPositionAfter(G8F6);
    RecordPositionAfter(B8C6);
    RecordPositionAfter(G8F6);
    ASSERT_EQ(G.HistoryCount, 4);
    WriteComputerList({A7A6, B8C6, H7H6, G7G6, G8F6});
    const RulesState before = CopyRulesState();

    // One past the last of the five moves. The filter lowers it by one for each move it puts out
    // of the list.
    int16_t index = 6;
    FilterRepetitions(index);

    // b8c6 went to the end; g8f6 came to entry 2 and was not examined again.
    EXPECT_EQ(index, 5);
    const std::vector<std::string> expected = {"a7a6", "g8f6", "h7h6", "g7g6", "b8c6"};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(MoveName(G.MoveStack[i]), expected[i - 1]) << i;
    // The filter has to try the moves on the board, and afterwards the position must be as before,
    // although the order of the list has changed.
    EXPECT_EQ(CopyRulesState(), before);
}

// Each move here leads to a position recorded once, so playing it would give only a second
// occurrence. The filter acts from two recorded occurrences on.
TEST(RepetitionFilter, OnceRecordedPositionKeepsTheMove) {
    LoadFen(InitialFen, 0);
    G.SideToMove = -1;
    RecordPositionAfter(B8C6);
    RecordPositionAfter(A7A6);
    RecordPositionAfter(H7H6);
    WriteComputerList({A7A6, B8C6, H7H6});
    int16_t index = 4;
    FilterRepetitions(index);
    EXPECT_EQ(index, 4);
}

TEST(RepetitionFilter, ListUntouchedWhenBehindOrHistoryShort) {
    struct Case {
        int16_t Balance;
        int Recorded;
        int16_t ExpectedIndex;
    };
    // A balance of 301 switches the filter off and 300 does not, which fixes the limit. In the
    // last case only b8c6 and a7a6 are recorded, once each, so there is nothing to remove.
    for (const Case c : {Case{301, 4, 6}, Case{300, 4, 5}, Case{-2000, 4, 5}, Case{0, 2, 6}}) {
        LoadFen(InitialFen, 0);
        G.SideToMove = -1;
        // Only b8c6 leads into a position recorded twice.
        const Move recorded[] = {B8C6, A7A6, B8C6, H7H6};
        for (int k = 0; k < c.Recorded; ++k)
            RecordPositionAfter(recorded[k]);
        WriteComputerList({A7A6, B8C6, H7H6, G7G6, G8F6});
        // Set last, so that neither loading the position nor the trial moves of the recording can
        // alter it.
        G.MaterialBalance = c.Balance;
        int16_t index = 6;
        FilterRepetitions(index);
        EXPECT_EQ(index, c.ExpectedIndex) << c.Balance << " " << c.Recorded;
    }
}

TEST(RepetitionFilter, NeverRemovesTheLastMove) {
    LoadFen(InitialFen, 0);
    G.SideToMove = -1;
    for (int k = 0; k < 2; ++k) {
        RecordPositionAfter(B8C6);
        RecordPositionAfter(G8F6);
    }
    // Both moves lead into positions recorded twice. The first is exchanged to the end and index
    // falls to 2; g8f6 is then the only move left and must stay.
    WriteComputerList({B8C6, G8F6});
    int16_t index = 3;
    FilterRepetitions(index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(MoveName(G.MoveStack[1]), "g8f6");

    // With one candidate from the start nothing may be removed, even though the move repeats.
    WriteComputerList({B8C6});
    index = 2;
    FilterRepetitions(index);
    EXPECT_EQ(index, 2);
}

TEST(RepetitionFilter, RemovesExactlyTheRepeatingMovesAndRestoresEverything) {
    // The computer may castle both ways, take en passant, promote and make
    // double steps, and its own old mark is still on the board.
    struct Case {
        int16_t PlayerIsBlack;
        const char* Fen; // the computer to move
        // Column of the computer's old mark on row 6. Column 5 with a white player and column 4
        // with a black one are both the e-file.
        int16_t MarkCol;
    };
    const Case cases[] = {
        {0, "r3k2r/p1pp1ppp/8/8/3pP3/8/Pp1P1PPP/R3K2R b KQkq e3 0 1", 5},
        {1, "r3k2r/pP1p1ppp/8/3Pp3/8/8/P1PP1PPP/R3K2R w KQkq e6 0 1", 4},
    };
    for (const Case& c : cases) {
        LoadFen(c.Fen, c.PlayerIsBlack);
        ASSERT_EQ(G.SideToMove, -1);
        int16_t next = 1;
        GenerateComputerMoves(next);
        ASSERT_GT(next, 20);
        // Copies entries 1 to next - 1. This untouched copy serves later to tell what the filter
        // has moved.
        const std::vector<Move> moves(G.MoveStack + 1, G.MoveStack + next);
        // The mark is written straight into the cell, so the cell must be empty or a piece would
        // be lost.
        ASSERT_EQ(Cell(c.MarkCol, 6), 0);
        Cell(c.MarkCol, 6) = -EnPassantMark;
        G.ComputerMarkCol = c.MarkCol;

        // The positions after some moves of the first half recorded twice,
        // after all others once. Moves exchanged in from the end are not
        // examined, so the end of the list holds no repeating move.
        std::vector<std::string> repeating;
        for (size_t i = 0; i < moves.size(); ++i) {
            // Takes every third move of the first half: of 30 moves those at 0, 3, 6, 9 and 12.
            // The moves exchanged in come from the last five places, where nothing repeats.
            const bool twice = i % 3 == 0 && i < moves.size() / 2;
            RecordPositionAfter(moves[i]);
            if (twice) {
                RecordPositionAfter(moves[i]);
                repeating.push_back(MoveName(moves[i]));
            }
        }
        // Keeps the entry after the newest one, written in the next step, inside the history
        // array.
        ASSERT_LT(G.HistoryCount, HistorySize);
        G.PositionHistory[G.HistoryCount + 1][0] = 4242; // the filter's scratch entry
        WriteComputerList(moves);
        // Taken after the mark and the history entries are in place, so the filter must preserve
        // these too.
        const FullState before = CopyFullState();

        int16_t index = static_cast<int16_t>(next);
        FilterRepetitions(index);

        std::vector<std::string> kept;
        for (int i = 1; i < index; ++i)
            kept.push_back(MoveName(G.MoveStack[i]));
        std::vector<std::string> removed;
        // Removed moves are not erased: they stay in the stack from index up to next - 1.
        for (int i = index; i < next; ++i)
            removed.push_back(MoveName(G.MoveStack[i]));
        // Sorted because exchanging changes the order; only which moves were removed matters.
        EXPECT_EQ(Sorted(removed), Sorted(repeating)) << c.Fen;
        // Kept and removed moves together must give the original list, which shows that no
        // exchange lost or doubled a move.
        std::vector<std::string> all = kept;
        all.insert(all.end(), removed.begin(), removed.end());
        std::vector<std::string> original;
        original.reserve(moves.size());
        for (const Move& m : moves)
            original.push_back(MoveName(m));
        EXPECT_EQ(Sorted(all), Sorted(original));
        EXPECT_EQ(CopyFullState(), before) << c.Fen;
    }
}

} // namespace
