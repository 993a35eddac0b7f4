// A resumed game meets arbitrary bytes in lastgame.pgn: never a crash, and
// afterwards lastgame.pgn holds a game that our reader reads and the rules
// play to the very position on the board, whether the file was trusted or
// the game was started afresh.
#include <vector>

#include "files/files.h"
#include "files/pgn.h"
#include "fuzz_support.h"

namespace {

// After 1. e4, Black to move.
const std::string AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string WithoutCounters(const std::string& fen) {
    size_t at = fen.size();
    for (int spaces = 0; spaces < 2 && at != std::string::npos; ++spaces)
        at = fen.rfind(' ', at - 1);
    return fen.substr(0, at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzDirectory directory;
    FuzzNewGame(AfterE4, 0);
    G.PlyCount = 1;
    FuzzWriteFile("lastgame.pgn", data, size);
    StartPgnRecord(true);

    std::vector<uint8_t> bytes;
    int error = 0;
    FuzzCheck(ReadFilePrefix("lastgame.pgn", 1 << 23, bytes, error), "lastgame.pgn is there");
    PgnGame game;
    std::string why;
    FuzzCheck(ReadPgnText(std::string(bytes.begin(), bytes.end()), game, why),
              "lastgame.pgn reads back");
    std::vector<std::string> moves;
    for (const PgnMove& move : game.Moves)
        moves.push_back(move.San);
    std::string fen;
    FuzzCheck(FenAfterMoves(game.StartFen.empty() ? StartFen : game.StartFen, moves, fen, why),
              "its moves are legal");
    FuzzCheck(WithoutCounters(fen) == WithoutCounters(PositionFen()),
              "it leads to the position on the board");
    return 0;
}
