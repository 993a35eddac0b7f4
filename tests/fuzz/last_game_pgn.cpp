// SPDX-License-Identifier: GPL-3.0-or-later
// A resumed game meets arbitrary bytes in lastgame.pgn, in memory: never a
// crash, and what the game goes on with (the file's game, caught up with the
// saved game by a step where it lags) is a game our reader reads back and
// the rules play to the very position on the board; another game of ours is
// one whose moves the rules play, fit for games.pgn.
#include <string>
#include <vector>

#include "files/pgn.h"
#include "fuzz_support.h"

namespace {

// After 1. e4, Black to move.
const std::string AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

std::string WithoutCounters(const std::string& fen) {
    size_t at = fen.size();
    for (int spaces = 0; spaces < 2 && at != std::string::npos; ++spaces)
        at = fen.rfind(' ', at - 1);
    return fen.substr(0, at);
}

// The position the game's moves lead to; false when they are not legal.
bool PlayedTo(const PgnGame& game, std::string& fen) {
    std::vector<std::string> moves;
    for (const PgnMove& move : game.Moves)
        moves.push_back(move.San);
    std::string why;
    return FenAfterMoves(game.StartFen.empty() ? InitialFen : game.StartFen, moves, fen, why);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzNewPosition(AfterE4, 0);
    const std::string text(reinterpret_cast<const char*>(data), size);
    PgnGame game;
    std::string fen;
    const LastGameMatch match = MatchLastGame(text, game, fen);
    if (match == LastGameMatch::NoGame) return 0;
    std::string played;
    FuzzCheck(PlayedTo(game, played), "the game's moves are legal");
    if (match == LastGameMatch::AnotherGame) return 0;
    FuzzCheck(WithoutCounters(played) == WithoutCounters(fen), "the position is the game's");
    FuzzCheck(WithoutCounters(fen) == WithoutCounters(PositionFen()),
              "it leads to the position on the board");
    PgnGame again;
    std::string why;
    FuzzCheck(ReadPgnText(PgnText(game), again, why), "the game written reads back");
    FuzzCheck(PgnText(again) == PgnText(game), "and reads back as written");
    return 0;
}
