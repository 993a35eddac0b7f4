// The game's PGN files. The game is followed on its own FEN position, apart
// from the board in play, so that what is written is always a legal game
// from its start position: each move is named in the position before it,
// and lastgame.pgn is replaced whole (through a temporary file) after every
// move, so it is complete however the program stops. games.pgn only ever
// grows by whole games, through a copy renamed over it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/pgn.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

const std::string LastGamePath = "lastgame.pgn";
const std::string GamesPath = "games.pgn";
const std::string InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Our own files stay far below this; a larger one is not ours.
constexpr size_t MostPgnBytes = 4 << 20;

struct PgnRecord {
    PgnGame Game;
    std::string Fen;   // the position after the last move
    bool Kept = false; // appended to games.pgn already
};

PgnRecord Current;

// Placement, side to move, castling and en passant: the position without
// its move counters.
std::string PositionPart(const std::string& fen) {
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) {
        at = fen.find(' ', at);
        if (at != std::string::npos && field < 3) ++at;
    }
    return fen.substr(0, at);
}

std::string WhiteName() {
    return G.PlayerIsBlack == 0 ? PgnPlayerName : PgnProgramName;
}

std::string BlackName() {
    return G.PlayerIsBlack == 0 ? PgnProgramName : PgnPlayerName;
}

std::string PgnDate() {
    const std::string date = DateText(); // mm-dd-yyyy
    return date.substr(6, 4) + "." + date.substr(0, 2) + "." + date.substr(3, 2);
}

void WriteLastGame() {
    const std::string text = PgnText(Current.Game) + "\n";
    ReplaceFile(LastGamePath, std::vector<uint8_t>(text.begin(), text.end()));
}

void KeepGame() {
    if (Current.Kept) return;
    Current.Kept = true;
    // A game in which nothing was played is no game to keep.
    if (Current.Game.Moves.empty()) return;
    AppendFileSafely(GamesPath, PgnText(Current.Game) + "\n");
}

// A new game in lastgame.pgn from the position on the board.
void StartAfresh() {
    Current = PgnRecord{};
    Current.Game.Date = PgnDate();
    Current.Game.White = {WhiteName()};
    Current.Game.Black = {BlackName()};
    const std::string fen = PositionFen(0, G.PlyCount / 2 + 1);
    if (PositionPart(fen) == PositionPart(InitialFen)) {
        Current.Fen = InitialFen;
    } else {
        Current.Game.StartFen = fen;
        Current.Fen = fen;
    }
    WriteLastGame();
}

// True when lastgame.pgn holds this very game: read, played again to the
// position on the board, with the colours in the hands that hold them now.
bool GoOnFromLastGame() {
    std::vector<uint8_t> bytes;
    int unreadable = 0;
    if (!ReadFilePrefix(LastGamePath, MostPgnBytes + 1, bytes, unreadable) ||
        bytes.size() > MostPgnBytes)
        return false;
    PgnGame game;
    std::string error;
    if (!ReadPgnText(std::string(bytes.begin(), bytes.end()), game, error)) return false;
    std::vector<std::string> moves;
    for (const PgnMove& move : game.Moves)
        moves.push_back(move.San);
    std::string fen;
    const std::string start = game.StartFen.empty() ? InitialFen : game.StartFen;
    if (!FenAfterMoves(start, moves, fen, error)) return false;
    if (PositionPart(fen) != PositionPart(PositionFen())) return false;
    if (game.White.back() != WhiteName() || game.Black.back() != BlackName()) return false;
    Current = PgnRecord{};
    Current.Game = game;
    Current.Fen = fen;
    Current.Kept = game.Result != "*";
    return true;
}

// "gain +0.35, 5 plies": what the search expects the move to gain, in pawns
// from the mover's side, and the plies of the iteration it comes from. It is
// no evaluation of the position, so it is kept out of the "+0.35/5" form that
// other programs read and graph as White's standing.
std::string ScoreComment() {
    char pawns[32];
    std::snprintf(pawns, sizeof pawns, "%+.2f", G.MoveScore / 200.0);
    // No sign on a gain of nothing.
    const std::string gain = std::string(pawns + 1) == "0.00" ? "0.00" : pawns;
    const char* plies = G.SearchPlies == 1 ? " ply" : " plies";
    return "gain " + gain + ", " + std::to_string(G.SearchPlies) + plies;
}

std::string ComputerMoveComment() {
    if (G.GamePhase == BookPhase) return "book";
    if (G.InterruptFlag != 0) return "forced";
    if (G.MateInMoves > 0) return "mate in " + std::to_string(G.MateInMoves);
    return ScoreComment();
}

} // namespace

void StartPgnRecord(bool resumed) {
    // What a write killed before its rename left behind.
    RemoveLeftoverTemporaryFiles(LastGamePath);
    RemoveLeftoverTemporaryFiles(GamesPath);
    if (resumed && GoOnFromLastGame()) return;
    StartAfresh();
}

void RecordPgnMove(const Move& move, int16_t promotionPiece, bool byComputer) {
    std::string san, fen;
    if (!PlayMoveOnFen(Current.Fen, G.PlayerIsBlack, move, promotionPiece, san, fen)) {
        // The board is not where the game's record had it; what is written
        // must stay a legal game, so it starts again from the board.
        KeepGame();
        StartAfresh();
        return;
    }
    PgnMove recorded{san, byComputer ? ComputerMoveComment() : ""};
    Current.Game.Moves.push_back(recorded);
    Current.Fen = fen;
    WriteLastGame();
}

void RecordPgnSideChange() {
    PgnGame& game = Current.Game;
    if (game.Moves.empty()) {
        // Nothing played yet: the game simply starts the other way round.
        game.White = {WhiteName()};
        game.Black = {BlackName()};
    } else {
        game.White.push_back(WhiteName());
        game.Black.push_back(BlackName());
        std::string& comment = game.Moves.back().Comment;
        comment += (comment.empty() ? "" : "; ") + std::string("sides changed: White ") +
                   WhiteName() + ", Black " + BlackName();
    }
    WriteLastGame();
}

void RecordPgnPositionSetUp() {
    if (PositionPart(PositionFen()) == PositionPart(Current.Fen)) return;
    KeepGame();
    StartAfresh();
}

void EndPgnGame() {
    if (Current.Kept) return;
    Current.Game.Result = ResultOfFen(Current.Fen);
    WriteLastGame();
    KeepGame();
}

void KeepPgnGame() {
    KeepGame();
}
