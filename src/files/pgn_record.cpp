// SPDX-License-Identifier: GPL-3.0-or-later
// The game's PGN files. The game is followed on its own FEN position, apart
// from the board in play, so that what is written is always a legal game
// from its start position: each move is named in the position before it,
// and lastgame.pgn is replaced whole (through a temporary file) after every
// move (once the saved game holds the move), so it is complete however the
// program stops. games.pgn only ever grows by whole games, appended in place.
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
// Our own files stay far below this; a larger one is not ours.
constexpr size_t MostPgnBytes = 4 << 20;

// The game the PGN files hold, from StartPgnRecord on. The files keep it
// themselves, as the rules' GameState knows nothing of PGN; every game
// starts it afresh or from lastgame.pgn.
struct PgnRecord {
    PgnGame Game;
    std::string Fen;     // the position after the last move
    bool Kept = false;   // games.pgn holds the game as it stands
    bool Written = true; // lastgame.pgn holds the game as it stands
};

PgnRecord GameInPgn;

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

// The text of a game in either file: games.pgn holds the games one after
// another exactly as lastgame.pgn held them.
std::string GameFileText(const PgnGame& game) {
    return PgnText(game) + "\n";
}

void WriteLastGame() {
    const std::string text = GameFileText(GameInPgn.Game);
    ReplaceFile(LastGamePath, std::vector<uint8_t>(text.begin(), text.end()));
    GameInPgn.Written = true;
}

// Whether the last game in games.pgn is this one: read from the end of the
// file, however long it is.
bool GamesFileEndsWith(const PgnGame& game) {
    const std::string text = GameFileText(game);
    std::string tail;
    return ReadFileTail(GamesPath, text.size(), tail) && tail == text;
}

// lastgame.pgn holds the game before games.pgn gets it, so that the game is
// in one of the two files at every moment, and the next start can tell from
// the end of games.pgn whether it got there.
void KeepGame() {
    if (GameInPgn.Kept) return;
    WritePgnRecord();
    // A game in which nothing was played is no game to keep.
    if (!GameInPgn.Game.Moves.empty()) AppendFileSafely(GamesPath, GameFileText(GameInPgn.Game));
    GameInPgn.Kept = true;
}

// A new game from the position: on the board, or the one the record had
// reached.
void StartAfresh(const std::string& boardFen) {
    GameInPgn = PgnRecord{};
    GameInPgn.Game.Date = PgnDate();
    GameInPgn.Game.White = {WhiteName()};
    GameInPgn.Game.Black = {BlackName()};
    if (PositionPart(boardFen) == PositionPart(InitialFen)) {
        GameInPgn.Fen = InitialFen;
    } else {
        GameInPgn.Game.StartFen = boardFen;
        GameInPgn.Fen = boardFen;
    }
    GameInPgn.Written = false;
}

void StartAfresh() {
    StartAfresh(PositionFen(0, G.PlyCount / 2 + 1));
}

void AddSideChange(PgnGame& game) {
    if (game.Moves.empty()) {
        // Nothing played yet: the game simply starts the other way round.
        game.White = {WhiteName()};
        game.Black = {BlackName()};
        return;
    }
    game.White.push_back(WhiteName());
    game.Black.push_back(BlackName());
    std::string& comment = game.Moves.back().Comment;
    comment += (comment.empty() ? "" : "; ") + std::string("sides changed: White ") + WhiteName() +
               ", Black " + BlackName();
}

// The saved game is written before lastgame.pgn, so a program ended between
// the two leaves the file one step behind the game: a move, or a change of
// sides. That step is found again, the only one that leads to the board.
bool CatchUp(PgnGame& game, std::string& fen) {
    const std::string board = PositionPart(PositionFen());
    const bool sameHands = game.White.back() == WhiteName() && game.Black.back() == BlackName();
    const bool turnedHands = game.White.back() == BlackName() && game.Black.back() == WhiteName();
    if (PositionPart(fen) == board) {
        if (!turnedHands) return sameHands;
        AddSideChange(game);
        return true;
    }
    if (!sameHands) return false;
    std::string error, next;
    for (const std::string& san : LegalSansOfFen(fen)) {
        if (!FenAfterMoves(fen, {san}, next, error) || PositionPart(next) != board) continue;
        game.Moves.push_back(PgnMove{san, ""});
        game.Result = ResultOfFen(next);
        fen = next;
        return true;
    }
    return false;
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

LastGameMatch MatchLastGame(const std::string& text, PgnGame& game, std::string& fen) {
    std::string error;
    if (!ReadPgnText(text, game, error)) return LastGameMatch::NoGame;
    std::vector<std::string> moves;
    for (const PgnMove& move : game.Moves)
        moves.push_back(move.San);
    const std::string start = game.StartFen.empty() ? InitialFen : game.StartFen;
    if (!FenAfterMoves(start, moves, fen, error)) return LastGameMatch::NoGame;
    return CatchUp(game, fen) ? LastGameMatch::ThisGame : LastGameMatch::AnotherGame;
}

void StartPgnRecord(bool resumed) {
    // What a write killed before its rename or its end left behind.
    RepairInterruptedAppend(GamesPath);
    RemoveLeftoverTemporaryFiles(LastGamePath);
    RemoveLeftoverTemporaryFiles(GamesPath);
    std::vector<uint8_t> bytes;
    int unreadable = 0;
    PgnGame game;
    std::string fen;
    LastGameMatch match = LastGameMatch::NoGame;
    if (ReadFilePrefix(LastGamePath, MostPgnBytes + 1, bytes, unreadable) &&
        bytes.size() <= MostPgnBytes)
        match = MatchLastGame(std::string(bytes.begin(), bytes.end()), game, fen);
    if (resumed && match == LastGameMatch::ThisGame) {
        GameInPgn = PgnRecord{};
        GameInPgn.Game = game;
        GameInPgn.Fen = fen;
        GameInPgn.Kept = GamesFileEndsWith(game);
        GameInPgn.Written = GameFileText(game) == std::string(bytes.begin(), bytes.end());
        WritePgnRecord();
        return;
    }
    // Whatever game the file holds goes to games.pgn before it is replaced,
    // unless it got there already.
    if (match != LastGameMatch::NoGame && !game.Moves.empty() && !GamesFileEndsWith(game))
        AppendFileSafely(GamesPath, GameFileText(game));
    StartAfresh();
    WritePgnRecord();
}

void WritePgnRecord() {
    if (!GameInPgn.Written) WriteLastGame();
}

void RecordPgnMove(const Move& move, int16_t promotionPiece, bool byComputer) {
    // A game already in games.pgn is not appended a second time with more
    // moves: what is played on goes on as a game of its own.
    if (GameInPgn.Kept) {
        const std::string fen = GameInPgn.Fen;
        StartAfresh(fen);
    }
    std::string san, fen;
    if (!PlayMoveOnFen(GameInPgn.Fen, G.PlayerIsBlack, move, promotionPiece, san, fen)) {
        // The board is not where the game's record had it; what is written
        // must stay a legal game, so it starts again from the board.
        KeepGame();
        StartAfresh();
        return;
    }
    PgnMove recorded{san, byComputer ? ComputerMoveComment() : ""};
    GameInPgn.Game.Moves.push_back(recorded);
    GameInPgn.Fen = fen;
    // A move that ends the game gives the file its result at once.
    GameInPgn.Game.Result = ResultOfFen(fen);
    GameInPgn.Written = false;
}

void RecordPgnSideChange() {
    AddSideChange(GameInPgn.Game);
    GameInPgn.Written = false;
}

void RecordPgnPositionSetUp() {
    if (PositionPart(PositionFen()) == PositionPart(GameInPgn.Fen)) return;
    KeepGame();
    StartAfresh();
}

void EndPgnGame() {
    if (GameInPgn.Kept) return;
    GameInPgn.Game.Result = ResultOfFen(GameInPgn.Fen);
    GameInPgn.Written = false;
    KeepGame();
}

void KeepPgnGame() {
    KeepGame();
}
