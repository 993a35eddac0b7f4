// SPDX-License-Identifier: GPL-3.0-or-later
// The position a go searches, built from the position command: the FEN (or
// the initial position) with the side to move at the end of the moves list
// as the computer, the moves played by the rules, the position history for
// the repetition filter, and the move text for the opening book. Protocol
// squares are always the real ones; the board is stored turned when the
// computer has White.
#include <algorithm>

#include "engine/engine.h"
#include "rules/board.h"
#include "uci/uci.h"

namespace {

constexpr int16_t MostPlies = 32767;

// What the last position command left for the go commands; the UCI
// session's own, apart from the game state every go starts afresh.
struct StoredPosition {
    bool Taken = false; // a position was set: until then the initial position
    Position Board{};   // after the moves, with their history
    int16_t PlyCount = 0;
    std::string MoveText; // the moves as the opening book reads them
    bool FromInitialPosition = false;
};
StoredPosition TheStoredPosition;

int16_t BoardCoordinate(char c, char first) {
    const int16_t value = static_cast<int16_t>(c - first + 1);
    return G.PlayerIsBlack == 1 ? static_cast<int16_t>(9 - value) : value;
}

// "e2e4", "e7e8q": the board move and the promotion piece (0 when none is
// named). False when the text is no move of that form.
bool ReadMove(const std::string& text, Move& move, int16_t& promotion) {
    if (text.size() != 4 && text.size() != 5) return false;
    for (int i = 0; i < 4; i += 2)
        if (text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8') return false;
    promotion = 0;
    if (text.size() == 5) {
        switch (text[4] | 0x20) {
        case 'q':
            promotion = Queen;
            break;
        case 'r':
            promotion = Rook;
            break;
        case 'b':
            promotion = Bishop;
            break;
        case 'n':
            promotion = Knight;
            break;
        default:
            return false;
        }
    }
    move = {BoardCoordinate(text[0], 'a'), BoardCoordinate(text[1], '1'),
            BoardCoordinate(text[2], 'a'), BoardCoordinate(text[3], '1')};
    return true;
}

bool IsLegal(const Move& move) {
    int16_t end = 1;
    GenerateSideToMoveMoves(end);
    for (int16_t i = 1; i < end; ++i) {
        const Move& m = G.MoveStack[i];
        if (m.FromCol == move.FromCol && m.FromRow == move.FromRow && m.ToCol == move.ToCol &&
            m.ToRow == move.ToRow)
            return true;
    }
    return false;
}

// The position after the move, as the game records it after a real move.
// A full table ends the game; here the oldest entry gives way instead, and
// one entry stays free for the repetition filter's trial of a candidate.
void RecordInHistory() {
    constexpr int Kept = HistorySize - 1;
    if (G.HistoryCount >= Kept) {
        for (int entry = 1; entry < Kept; ++entry)
            std::copy(G.PositionHistory[entry + 1], G.PositionHistory[entry + 1] + HistoryWords,
                      G.PositionHistory[entry]);
        G.HistoryCount = Kept - 1;
    }
    G.HistoryCount = static_cast<int16_t>(G.HistoryCount + 1);
    PackPosition(G, G.PositionHistory[G.HistoryCount]);
}

bool PlayListedMove(const std::string& text, size_t number, bool fromInitialPosition,
                    std::string& error) {
    const std::string where = "move " + std::to_string(number) + " (" + text + ")";
    Move move{};
    int16_t promotion = 0;
    if (!ReadMove(text, move, promotion)) {
        error = where + " is not a move in long algebraic notation";
        return false;
    }
    TakeOffOwnMark(G.SideToMove > 0 ? 1 : -1);
    if (!IsLegal(move)) {
        error = where + " is not legal in the position";
        return false;
    }
    const int side = G.SideToMove > 0 ? 1 : -1;
    const bool pawn = Cell(move.FromCol, move.FromRow) == side * Pawn;
    const bool promotes = pawn && move.ToRow == (side > 0 ? 8 : 1);
    if (promotion != 0 && !promotes) {
        error = where + " names a promotion piece but is no promotion";
        return false;
    }
    if (promotes && promotion == 0) promotion = Queen;
    const std::string name = MoveName(move);
    PlayMove(move, promotion);
    // The rules promote the computer's pawns to queens only, as its search
    // does; a move list may hold any piece.
    if (promotes && side < 0) Cell(move.ToCol, move.ToRow) = static_cast<int16_t>(-promotion);
    if (G.PlyCount < MostPlies) G.PlyCount = static_cast<int16_t>(G.PlyCount + 1);
    if (fromInitialPosition && G.MoveText.size() <= 76) G.MoveText += name;
    RecordInHistory();
    return true;
}

std::string SideToMoveField(const std::string& fen) {
    const size_t blank = fen.find(' ');
    if (blank == std::string::npos) return "";
    const size_t end = fen.find(' ', blank + 1);
    return fen.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
}

} // namespace

bool SetUciPosition(bool startPos, const std::string& fen, const std::vector<std::string>& moves,
                    std::string& error) {
    if (!startPos && fen.empty()) {
        error = "position needs startpos or fen";
        return false;
    }
    const std::string& start = startPos ? InitialFen : fen;
    // The computer has the side that is to move after the last move.
    const bool whiteStarts = SideToMoveField(start) == "w";
    const bool whiteMovesLast = whiteStarts == (moves.size() % 2 == 0);
    if (!SetPositionFromFen(start, whiteMovesLast ? 1 : 0, error)) {
        error = "bad FEN: " + error;
        return false;
    }
    for (size_t i = 0; i < moves.size(); ++i)
        if (!PlayListedMove(moves[i], i + 1, startPos, error)) return false;
    StoredPosition& stored = TheStoredPosition;
    stored.Taken = true;
    stored.Board = G;
    stored.PlyCount = G.PlyCount;
    stored.MoveText = G.MoveText;
    stored.FromInitialPosition = startPos;
    return true;
}

void ResetUciPosition() {
    std::string error;
    SetUciPosition(true, "", {}, error);
}

bool UciWhiteToMove() {
    if (!TheStoredPosition.Taken) ResetUciPosition();
    return TheStoredPosition.Board.PlayerIsBlack == 1;
}

void LoadUciPosition() {
    if (!TheStoredPosition.Taken) ResetUciPosition();
    const StoredPosition& stored = TheStoredPosition;
    StartFromPosition(stored.Board);
    G.PlyCount = stored.PlyCount;
    G.MoveText = stored.MoveText;
    G.GamePhase = stored.FromInitialPosition && TheUciOptions.OwnBook ? BookPhase : OutOfBookPhase;
    TakeOffOwnMark(G.SideToMove > 0 ? 1 : -1);
}
