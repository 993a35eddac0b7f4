// SPDX-License-Identifier: GPL-3.0-or-later
// Square and move names, and setting up a position from a FEN text.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "rules/board.h"
#include "rules/board_index.h"

using namespace board_index;

// Translates between real chess squares and the stored board, which is turned half round when
// PlayerIsBlack is 1. SquareName and MoveName go from board cells to text, reading the orientation
// from G. PositionFromFen goes the other way with the orientation passed in: it checks the text in
// real files, ranks and colours, converts to cells and player/computer signs, and hands over a
// finished Position. StartFromPosition and SetPositionFromFen then put such a position into G. On
// a turned board cell (4, 2) becomes (5, 7), so "e7".
std::string SquareName(int col, int row) {
    if (G.PlayerIsBlack == 1) {
        col = 9 - col;
        row = 9 - row;
    }
    return {static_cast<char>(96 + col), static_cast<char>('0' + row)};
}

std::string MoveName(const Move& move) {
    return SquareName(move.FromCol, move.FromRow) + SquareName(move.ToCol, move.ToRow);
}

namespace {

// The board cell of a chess square (file and rank 1..8) for the orientation.
int CellOfSquare(int file, int rank, int16_t playerIsBlack) {
    // e2 is cell (5, 2), index 75, with the player on white, and cell (4, 7), index 68, with the
    // player on black.
    return playerIsBlack == 1 ? Index(9 - file, 9 - rank) : Index(file, rank);
}

// Real square names for the error texts; unlike SquareName it takes no account of the orientation,
// so (8, 1) is "h1" for either player colour.
std::string ChessSquareText(int file, int rank) {
    return {static_cast<char>('a' + file - 1), static_cast<char>('0' + rank)};
}

// Returning false from here lets each check set its reason and leave in one return statement.
bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// An empty text does not count as a number, and a sign is refused, so "-1" fails.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// Everything is built in locals and result is assigned only after the last check, which is what
// keeps it untouched on failure. The checks run in order of dependence: castling and en-passant
// fields are tested against the squares already read from the placement.
bool PositionFromFen(const std::string& fen, int16_t playerIsBlack, Position& result,
                     std::string& error) {
    std::istringstream in(fen);
    std::vector<std::string> fields;
    // Extraction skips runs of white space, so no field is empty and later code may read a field's
    // first character.
    for (std::string field; in >> field;)
        fields.push_back(field);
    if (fields.size() < 4 || fields.size() > 6)
        return Fail(error, "a FEN needs the piece placement, the side to move, the castling "
                           "rights and the en-passant square (and optionally the two move "
                           "counters); found " +
                               std::to_string(fields.size()) + " fields");
    if (playerIsBlack != 0 && playerIsBlack != 1)
        return Fail(error, "the player's colour must be 0 (white) or 1 (black)");

    // Chess squares by file and rank, 1..8: +1..+6 white, -1..-6 black.
    int16_t square[9][9] = {};
    const std::string& placement = fields[0];
    int rank = 8;
    int file = 1;
    // The loop runs one step past the end and treats that step as a closing '/', so the last rank
    // gets the same length check as the others. Only a real '/' on rank 1 means too many ranks.
    for (size_t i = 0; i <= placement.size(); ++i) {
        const char c = i < placement.size() ? placement[i] : '/';
        if (c == '/') {
            if (file != 9)
                return Fail(error, "rank " + std::to_string(rank) + " of the FEN describes " +
                                       std::to_string(file - 1) + " squares, not 8");
            if (i < placement.size() && rank == 1)
                return Fail(error, "the FEN's piece placement has more than 8 ranks");
            --rank;
            file = 1;
            continue;
        }
        if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const char* pieces = "pnbrqk";
            const char lower = static_cast<char>(c | 0x20);
            const char* at = (c >= 'A' && c <= 'z') ? std::strchr(pieces, lower) : nullptr;
            if (at == nullptr || lower == '\0')
                return Fail(error, std::string("'") + c + "' is not a piece letter of a FEN");
            // After eight files are filled, file is 9, outside the array; the piece is not stored,
            // and the increment to 10 triggers the error below.
            if (file <= 8) {
                // The letters stand in the order of the piece codes Pawn to King, so index plus
                // one is the code: 'N' gives +2 and 'n' gives -2.
                const int type = static_cast<int>(at - pieces) + 1;
                square[file][rank] = static_cast<int16_t>(c == lower ? -type : type);
            }
            ++file;
        }
        if (file > 9)
            return Fail(error, "rank " + std::to_string(rank) + " of the FEN describes more " +
                                   "than 8 squares");
    }
    // Each completed rank lowers the counter, so eight of them take it from 8 to exactly 0.
    if (rank != 0) return Fail(error, "the FEN's piece placement has fewer than 8 ranks");

    int kings[2] = {0, 0};
    int pawns[2] = {0, 0};
    int men[2] = {0, 0};
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r) {
            const int code = square[f][r];
            if (code == 0) continue;
            const int colour = code > 0 ? 0 : 1;
            ++men[colour];
            if (code == King || code == -King) ++kings[colour];
            if (code == Pawn || code == -Pawn) {
                ++pawns[colour];
                if (r == 1 || r == 8)
                    return Fail(error,
                                "a pawn stands on " + ChessSquareText(f, r) + ", a back rank");
            }
        }
    const char* colourName[2] = {"white", "black"};
    for (int colour = 0; colour < 2; ++colour) {
        // Exactly one king a side also means that the king caches filled further down are each set
        // once.
        if (kings[colour] != 1)
            return Fail(error, std::string("the FEN has ") + std::to_string(kings[colour]) + " " +
                                   colourName[colour] + " kings; exactly one is needed");
        if (pawns[colour] > 8)
            return Fail(error,
                        std::string("the FEN has more than 8 ") + colourName[colour] + " pawns");
        if (men[colour] > 16)
            return Fail(error,
                        std::string("the FEN has more than 16 ") + colourName[colour] + " men");
    }

    const std::string& sideField = fields[1];
    if (sideField != "w" && sideField != "b")
        return Fail(error, "the side to move must be w or b, not '" + sideField + "'");
    const int moverColour = sideField == "w" ? 0 : 1; // 0 white, 1 black
    // The player holds white when playerIsBlack is 0.
    auto sideOf = [playerIsBlack](int colour) { return colour == playerIsBlack ? 1 : -1; };

    int16_t rights[3][3] = {};
    const std::string& castling = fields[2];
    if (castling != "-") {
        for (size_t i = 0; i < castling.size(); ++i) {
            const char c = castling[i];
            if (std::strchr("KQkq", c) == nullptr || c == '\0')
                return Fail(error, "the castling field may hold only K, Q, k and q, or -; not '" +
                                       castling + "'");
            // find returns the first occurrence, so in "KQK" the last K is found at 0 rather than
            // 2 and refused. The order of the letters is free.
            if (castling.find(c) != i)
                return Fail(error, std::string("castling right ") + c + " is given twice");
            const int colour = (c == 'K' || c == 'Q') ? 0 : 1;
            const bool kingSide = c == 'K' || c == 'k';
            const int backRank = colour == 0 ? 1 : 8;
            const int sign = colour == 0 ? 1 : -1;
            const int rookFile = kingSide ? 8 : 1;
            if (square[5][backRank] != King * sign || square[rookFile][backRank] != Rook * sign)
                return Fail(error, std::string("castling right ") + c + " needs the " +
                                       colourName[colour] + " king on " +
                                       ChessSquareText(5, backRank) + " and a rook on " +
                                       ChessSquareText(rookFile, backRank));
            // The direction is that of the board's columns: file h is
            // column 8 with the player on white and column 1 on black.
            const int towardFileH = playerIsBlack == 1 ? -1 : 1;
            // With the player on black, K gives direction -1, since h1 is stored in column 1, and
            // the right belongs to the computer: rights[0][0].
            const int direction = kingSide ? towardFileH : -towardFileH;
            rights[sideOf(colour) + 1][direction + 1] = 1;
        }
    }

    int markFile = 0;
    const std::string& epField = fields[3];
    if (epField != "-") {
        // The side that just moved made the double step.
        const int epRank = moverColour == 0 ? 6 : 3;
        const int pawnRank = moverColour == 0 ? 5 : 4;
        const int startRank = moverColour == 0 ? 7 : 2;
        const int pawnCode = moverColour == 0 ? -Pawn : Pawn;
        if (epField.size() != 2 || epField[0] < 'a' || epField[0] > 'h' ||
            epField[1] != '0' + epRank)
            return Fail(error, "the en-passant square must be - or a square on rank " +
                                   std::to_string(epRank) + ", not '" + epField + "'");
        const int f = epField[0] - 'a' + 1;
        // With White to move and "e6", e6 and e7 must be empty and a black pawn must stand on e5.
        if (square[f][epRank] != 0 || square[f][startRank] != 0 || square[f][pawnRank] != pawnCode)
            return Fail(error, "the en-passant square " + epField +
                                   " does not follow a pawn's double step");
        markFile = f;
    }
    // The counters are only checked for form; Position has no place for them.
    for (size_t i = 4; i < fields.size(); ++i)
        if (!AllDigits(fields[i]))
            return Fail(error, "the FEN's move counters must be numbers, not '" + fields[i] + "'");

    // The board as it will be stored.
    int16_t cells[144];
    // Squares 1..8 use indexes 2..9 of each axis, leaving a frame two cells wide. Sliding scans
    // stop at it, and a knight's jump from an edge square still lands inside the array.
    std::fill(cells, cells + 144, BorderCode);
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r) {
            const int code = square[f][r];
            const int colour = code < 0 ? 1 : 0;
            const int cell = CellOfSquare(f, r, playerIsBlack);
            // Signs change from colour to owner here: a black queen, -5, is stored as +5 when the
            // player holds black.
            const int stored = code == 0 ? 0 : (code < 0 ? -code : code) * sideOf(colour);
            cells[cell] = static_cast<int16_t>(stored);
        }
    const int sideToMove = sideOf(moverColour);
    int markCell = 0;
    if (markFile != 0) {
        markCell = CellOfSquare(markFile, moverColour == 0 ? 6 : 3, playerIsBlack);
        // The mark belongs to the side that just moved: with the computer to move (-1) it is +7,
        // the player's.
        cells[markCell] = static_cast<int16_t>(EnPassantMark * -sideToMove);
    }

    // Zero initialisation leaves the history empty and both mark columns at 0, meaning no mark.
    Position position{};
    // The flat index matches the layout of Board[col + 1][row + 1], so the cells copy across as
    // one block.
    std::memcpy(position.Board, cells, sizeof position.Board);
    for (int16_t col = 1; col <= 8; ++col)
        for (int16_t row = 1; row <= 8; ++row) {
            const int16_t code = cells[Index(col, row)];
            if (code == King) {
                position.PlayerKingCol = col;
                position.PlayerKingRow = row;
            } else if (code == -King) {
                position.ComputerKingCol = col;
                position.ComputerKingRow = row;
            }
        }
    position.PlayerIsBlack = playerIsBlack;
    position.SideToMove = static_cast<int16_t>(sideToMove);
    std::memcpy(position.CastleRight, rights, sizeof position.CastleRight);
    if (markCell != 0) {
        if (sideToMove < 0)
            position.PlayerMarkCol = static_cast<int16_t>(ColumnOf(markCell));
        else
            position.ComputerMarkCol = static_cast<int16_t>(ColumnOf(markCell));
    }
    // The rules' own check test, on the new position.
    bool waitingSideAttacked = false;
    {
        // The check tests read the thread's working state, so the position has to stand in G for a
        // moment. This needs the thread whose working state is G. The block's end restores G
        // before result is written.
        const KeptPosition kept;
        SetPosition(position);
        waitingSideAttacked = (sideToMove > 0 ? ComputerInCheck() : PlayerInCheck()) == 1;
    }
    if (waitingSideAttacked)
        return Fail(error, std::string("the side not to move (") + colourName[1 - moverColour] +
                               ") is in check");
    result = position;
    error.clear();
    return true;
}

void StartFromPosition(const Position& position) {
    // The reset comes first because it clears the position too; for the same reason the argument
    // must not refer to G itself.
    G = GameState{};
    SetPosition(position);
    G.ModeText = NormalModeText;
    G.PlayerColourBase = 20;
    G.ComputerColourBase = 0;
    G.CursorCol = 5;
    G.CursorRow = 3;
    // Move lists are numbered from 1, so an empty list has its next free entry there.
    G.MoveListEnd = 1;
}

bool SetPositionFromFen(const std::string& fen, int16_t playerIsBlack, std::string& error) {
    Position position{};
    // Parsing into a local first means that G is reset only once the FEN has been accepted.
    if (!PositionFromFen(fen, playerIsBlack, position, error)) return false;
    StartFromPosition(position);
    return true;
}
