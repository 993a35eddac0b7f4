// SPDX-License-Identifier: GPL-3.0-or-later
// The notations other chess programs read: a position as FEN and a move as
// SAN, both in real colours and squares whatever the board's orientation,
// and playing a move given in SAN. The questions try moves on the position
// in G and put it back (KeptPosition): the check and mate tests play the
// move.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "rules/board.h"

namespace {

bool OnBoard(int col, int row) {
    return col >= 1 && col <= 8 && row >= 1 && row <= 8;
}

int SideToMoveSign() {
    return G.SideToMove > 0 ? 1 : -1;
}

// Changes the position: the side's old mark is taken off.
std::vector<Move> LegalMovesOfSideToMove() {
    TakeOffOwnMark(SideToMoveSign());
    int16_t next = ScratchMoveEntry;
    GenerateSideToMoveMoves(next);
    return std::vector<Move>(G.MoveStack + ScratchMoveEntry, G.MoveStack + next);
}

// The position of a FEN in G for a question, the player on the given colour.
bool QuestionPosition(const std::string& fen, int16_t playerIsBlack, std::string& error) {
    Position position{};
    if (!PositionFromFen(fen, playerIsBlack, position, error)) return false;
    SetPosition(position);
    return true;
}

bool SameMove(const Move& a, const Move& b) {
    return a.FromCol == b.FromCol && a.FromRow == b.FromRow && a.ToCol == b.ToCol &&
           a.ToRow == b.ToRow;
}

bool Listed(const Move& move, const std::vector<Move>& moves) {
    for (const Move& m : moves)
        if (SameMove(m, move)) return true;
    return false;
}

bool Promotes(const Move& move) {
    const int side = SideToMoveSign();
    return Cell(move.FromCol, move.FromRow) == Pawn * side && move.ToRow == (side > 0 ? 8 : 1);
}

int16_t PromotionType(int16_t piece) {
    const int16_t type = static_cast<int16_t>(std::abs(piece));
    return type >= Knight && type <= Queen ? type : Queen;
}

char PieceLetter(int type) {
    return " PNBRQK"[type];
}

// The SAN of a legal move without its check suffix.
std::string SanBody(const Move& move, int16_t promotion, const std::vector<Move>& legal) {
    const int piece = std::abs(Cell(move.FromCol, move.FromRow));
    const int16_t target = Cell(move.ToCol, move.ToRow);
    const std::string from = SquareName(move.FromCol, move.FromRow);
    const std::string to = SquareName(move.ToCol, move.ToRow);
    if (piece == King && std::abs(move.FromCol - move.ToCol) == 2)
        return to[0] == 'g' ? "O-O" : "O-O-O";
    const bool capture = (std::abs(target) >= Pawn && std::abs(target) <= King) ||
                         (std::abs(target) == EnPassantMark && piece == Pawn);
    std::string san;
    if (piece == Pawn) {
        if (capture) san = from.substr(0, 1) + "x";
        san += to;
        if (Promotes(move)) {
            san += '=';
            san += PieceLetter(PromotionType(promotion));
        }
        return san;
    }
    bool rival = false, sameFile = false, sameRank = false;
    for (const Move& m : legal) {
        if (SameMove(m, move) || m.ToCol != move.ToCol || m.ToRow != move.ToRow) continue;
        if (std::abs(Cell(m.FromCol, m.FromRow)) != piece) continue;
        rival = true;
        sameFile = sameFile || m.FromCol == move.FromCol;
        sameRank = sameRank || m.FromRow == move.FromRow;
    }
    san = PieceLetter(piece);
    if (rival) san += !sameFile ? from.substr(0, 1) : !sameRank ? from.substr(1, 1) : from;
    if (capture) san += 'x';
    return san + to;
}

// Plays the move on G; "+" or "#" when it gives check or mate.
std::string CheckSuffix(const Move& move, int16_t promotion) {
    PlayRecordedMove(move, promotion);
    const int side = SideToMoveSign();
    TakeOffOwnMark(side);
    const bool check = (side > 0 ? PlayerInCheck() : ComputerInCheck()) == 1;
    if (!check) return "";
    return LegalMovesOfSideToMove().empty() ? "#" : "+";
}

char FenLetter(int16_t code) {
    const char letter = PieceLetter(std::abs(code));
    // The player's pieces are positive; they are White unless the player is Black.
    const bool white = (code > 0) == (G.PlayerIsBlack == 0);
    return white ? letter : static_cast<char>(letter | 0x20);
}

// The board cell of a real square, file and rank 1..8.
int16_t& CellOfSquare(int file, int rank) {
    return G.PlayerIsBlack == 1 ? Cell(9 - file, 9 - rank) : Cell(file, rank);
}

// The side (+1 player, -1 computer) that holds the colour (0 White, 1 Black).
int SideOfColour(int colour) {
    return colour == G.PlayerIsBlack ? 1 : -1;
}

std::string CastlingField() {
    std::string field;
    for (int colour = 0; colour < 2; ++colour) {
        const int side = SideOfColour(colour);
        const int rank = colour == 0 ? 1 : 8;
        // Column directions: file h is column 8 with the player on White.
        const int towardFileH = G.PlayerIsBlack == 1 ? -1 : 1;
        if (CellOfSquare(5, rank) != King * side) continue;
        for (const bool kingSide : {true, false}) {
            const int direction = kingSide ? towardFileH : -towardFileH;
            if (CastleRightOf(side, direction) != 1) continue;
            if (CellOfSquare(kingSide ? 8 : 1, rank) != Rook * side) continue;
            const char letter = kingSide ? 'K' : 'Q';
            field += colour == 0 ? letter : static_cast<char>(letter | 0x20);
        }
    }
    return field.empty() ? "-" : field;
}

// The square behind the pawn that has just made a double step, when the
// side to move can legally take it there.
std::string EnPassantField() {
    const int side = SideToMoveSign();
    const int16_t col = side > 0 ? G.ComputerMarkCol : G.PlayerMarkCol;
    const int16_t row = side > 0 ? 6 : 3;
    if (!OnBoard(col, row) || Cell(col, row) != -EnPassantMark * side) return "-";
    const KeptPosition kept;
    for (const Move& m : LegalMovesOfSideToMove())
        if (m.ToCol == col && m.ToRow == row && Cell(m.FromCol, m.FromRow) == Pawn * side)
            return SquareName(col, row);
    return "-";
}

} // namespace

std::string PositionFen(int halfmoveClock, int fullmoveNumber) {
    std::string fen;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 1; file <= 8; ++file) {
            const int16_t code = CellOfSquare(file, rank);
            if (std::abs(code) >= Pawn && std::abs(code) <= King) {
                if (empty > 0) fen += static_cast<char>('0' + empty);
                empty = 0;
                fen += FenLetter(code);
            } else {
                ++empty;
            }
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 1) fen += '/';
    }
    const bool whiteToMove = (G.SideToMove > 0) == (G.PlayerIsBlack == 0);
    fen += whiteToMove ? " w " : " b ";
    fen += CastlingField() + " " + EnPassantField();
    return fen + " " + std::to_string(halfmoveClock) + " " + std::to_string(fullmoveNumber);
}

std::string SanOfMove(const Move& move, int16_t promotionPiece) {
    const KeptPosition kept;
    const std::vector<Move> legal = LegalMovesOfSideToMove();
    if (!Listed(move, legal)) return "";
    // The body reads the position before the move; the suffix plays it.
    const std::string body = SanBody(move, promotionPiece, legal);
    return body + CheckSuffix(move, promotionPiece);
}

bool MoveFromSan(const std::string& san, Move& move, int16_t& promotionPiece) {
    std::string body = san;
    while (!body.empty() && std::string("+#!?").find(body.back()) != std::string::npos)
        body.pop_back();
    const KeptPosition kept;
    const std::vector<Move> legal = LegalMovesOfSideToMove();
    int found = 0;
    for (const Move& m : legal) {
        const bool promotes = Promotes(m);
        for (const int16_t piece : {Queen, Rook, Bishop, Knight}) {
            if (SanBody(m, piece, legal) == body) {
                ++found;
                move = m;
                promotionPiece = promotes ? piece : static_cast<int16_t>(0);
            }
            if (!promotes) break;
        }
    }
    return found == 1;
}

void PlayRecordedMove(const Move& move, int16_t promotionPiece) {
    const int side = SideToMoveSign();
    const bool promotes = Promotes(move);
    ApplyMove(move, PromotionType(promotionPiece));
    // A computer's pawn becomes a queen by the rules of play; a recorded
    // game may have that side under the player's hands, with any choice.
    if (promotes)
        Cell(move.ToCol, move.ToRow) = static_cast<int16_t>(PromotionType(promotionPiece) * side);
}

namespace {

struct MoveCounters {
    int Halfmove = 0;
    int Fullmove = 1;
};

// A counter of a FEN, held to a range that no arithmetic on it can leave.
int CounterValue(const std::string& digits) {
    return static_cast<int>(std::min(std::strtol(digits.c_str(), nullptr, 10), 1000000L));
}

// The last two fields of a FEN; 0 and 1 where they are missing.
MoveCounters CountersOf(const std::string& fen) {
    std::vector<std::string> fields;
    size_t at = 0;
    while ((at = fen.find_first_not_of(' ', at)) != std::string::npos) {
        const size_t end = fen.find(' ', at);
        fields.push_back(fen.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    MoveCounters counters;
    if (fields.size() >= 6) {
        counters.Halfmove = std::max(0, CounterValue(fields[4]));
        counters.Fullmove = std::max(1, CounterValue(fields[5]));
    }
    return counters;
}

// Plays a legal move given with its SAN and advances the counters: the
// halfmove clock restarts with a pawn move or a capture, the move number
// after Black's move.
void PlayCounted(const Move& move, int16_t promotion, const std::string& san,
                 MoveCounters& counters) {
    const bool blackMoved = (G.SideToMove > 0) == (G.PlayerIsBlack == 1);
    PlayRecordedMove(move, promotion);
    const bool pawnOrCapture =
        (san[0] >= 'a' && san[0] <= 'h') || san.find('x') != std::string::npos;
    counters.Halfmove = pawnOrCapture ? 0 : counters.Halfmove + 1;
    if (blackMoved) ++counters.Fullmove;
}

} // namespace

bool PlayMoveOnFen(const std::string& fen, int16_t playerIsBlack, const Move& move,
                   int16_t promotionPiece, std::string& san, std::string& fenAfter) {
    const KeptPosition kept;
    std::string error;
    if (!QuestionPosition(fen, playerIsBlack, error)) return false;
    san = SanOfMove(move, promotionPiece);
    if (san.empty()) return false;
    MoveCounters counters = CountersOf(fen);
    PlayCounted(move, promotionPiece, san, counters);
    fenAfter = PositionFen(counters.Halfmove, counters.Fullmove);
    return true;
}

bool FenAfterMoves(const std::string& startFen, const std::vector<std::string>& sanMoves,
                   std::string& fen, std::string& error) {
    const KeptPosition kept;
    if (!QuestionPosition(startFen, 0, error)) return false;
    MoveCounters counters = CountersOf(startFen);
    for (size_t i = 0; i < sanMoves.size(); ++i) {
        Move move{};
        int16_t promotion = 0;
        if (!MoveFromSan(sanMoves[i], move, promotion)) {
            error = "move " + std::to_string(i + 1) + ", " + sanMoves[i] +
                    ", is not one legal move of " + PositionFen();
            return false;
        }
        PlayCounted(move, promotion, sanMoves[i], counters);
    }
    fen = PositionFen(counters.Halfmove, counters.Fullmove);
    return true;
}

std::vector<std::string> LegalSansOfFen(const std::string& fen) {
    const KeptPosition kept;
    std::vector<std::string> sans;
    std::string error;
    if (!QuestionPosition(fen, 0, error)) return sans;
    for (const Move& move : LegalMovesOfSideToMove()) {
        if (!Promotes(move)) {
            sans.push_back(SanOfMove(move));
            continue;
        }
        for (int16_t piece = Knight; piece <= Queen; ++piece)
            sans.push_back(SanOfMove(move, piece));
    }
    return sans;
}

std::string ResultOfFen(const std::string& fen) {
    const KeptPosition kept;
    std::string error;
    if (!QuestionPosition(fen, 0, error)) return "*";
    const int side = SideToMoveSign();
    if (!LegalMovesOfSideToMove().empty()) return "*";
    if ((side > 0 ? PlayerInCheck() : ComputerInCheck()) == 0) return "1/2-1/2";
    // Set up with the player on White: +1 is White.
    return side > 0 ? "0-1" : "1-0";
}
