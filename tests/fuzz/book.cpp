// SPDX-License-Identifier: GPL-3.0-or-later
// The book lookup on arbitrary books in memory: the answer is always no move
// or one of the computer's legal moves. The first input byte chooses the
// position the book is asked in; the rest is the book.
#include <vector>

#include "engine/engine.h"
#include "fuzz_support.h"

namespace {

struct Situation {
    const char* Fen;
    int16_t PlayerIsBlack;
    int16_t PlyCount;
    const char* MoveText;
};

// The computer to move, as White and as Black, early and later on.
const Situation Situations[] = {
    {InitialFen, 1, 0, ""},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 1, "e2e4"},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 1, 2, "e2e4e7e5"},
    {"rnbqkbnr/ppp1pppp/8/3p4/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2", 0, 3, "d2d4d7d5c2c4"},
    {"r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", 0, 5,
     "e2e4e7e5g1f3b8c6f1b5"},
};

constexpr size_t SituationCount = sizeof Situations / sizeof Situations[0];

// The computer's legal moves in each situation, listed once.
const std::vector<Move>& LegalMoves(size_t situation) {
    static std::vector<Move> lists[SituationCount];
    static bool listed[SituationCount] = {};
    if (!listed[situation]) {
        int16_t next = 1;
        GenerateComputerMoves(next);
        lists[situation].assign(G.MoveStack + 1, G.MoveStack + next);
        listed[situation] = true;
    }
    return lists[situation];
}

bool Listed(const std::vector<Move>& moves, const int16_t v[4]) {
    for (const Move& m : moves)
        if (m.FromCol == v[0] && m.FromRow == v[1] && m.ToCol == v[2] && m.ToRow == v[3])
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t situation = data[0] % SituationCount;
    const Situation& s = Situations[situation];
    FuzzNewPosition(s.Fen, s.PlayerIsBlack);
    G.PlyCount = s.PlyCount;
    G.MoveText = s.MoveText;
    G.SideToMove = -1;
    const std::vector<Move>& legal = LegalMoves(situation);

    int16_t v[4] = {0, 0, 0, 0};
    BookMoveFrom(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), v[0], v[1],
                 v[2], v[3]);
    const bool none = v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0;
    if (none) {
        FuzzCheck(G.GamePhase == OutOfBookPhase, "no book move ends the book");
        return 0;
    }
    FuzzCheck(G.GamePhase == BookPhase, "a book move keeps the book open");
    FuzzCheck(Listed(legal, v), "a book move is legal");
    return 0;
}
