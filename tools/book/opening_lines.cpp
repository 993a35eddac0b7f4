// SAN is resolved against the rules' own legal moves, so a line the tool
// accepts is one the game can play.
#include "book/opening_lines.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

const char* const InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A side's own en-passant mark has expired by the time it moves again; the
// generators expect it gone, as the search and perft take it off.
void TakeOffOwnMark() {
    const int side = G.SideToMove > 0 ? 1 : -1;
    const int16_t col = side > 0 ? G.PlayerMarkCol : G.ComputerMarkCol;
    const int row = side > 0 ? 3 : 6;
    if (col >= 1 && col <= 8 && Cell(col, row) == EnPassantMark * side) Cell(col, row) = 0;
}

// The legal moves of the side to move, in G.MoveStack from entry 1 on;
// returns the first free entry.
int16_t GenerateLegalMoves() {
    TakeOffOwnMark();
    int16_t next = 1;
    if (G.SideToMove > 0)
        GeneratePlayerMoves(next);
    else
        GenerateComputerMoves(next);
    return next;
}

int KindOfLetter(char letter) {
    const char* const letters = "PNBRQK";
    const char* at = std::strchr(letters, letter);
    return at == nullptr || letter == '\0' ? 0 : static_cast<int>(at - letters) + 1;
}

bool IsResult(const std::string& token) {
    return token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

} // namespace

void SetUpInitialPosition() {
    std::string error;
    SetPositionFromFen(InitialFen, 0, error);
}

SanReading ReadSan(std::string san, Move& move) {
    while (!san.empty() && std::strchr("+#!?", san.back()) != nullptr && san.back() != '\0')
        san.pop_back();
    std::replace(san.begin(), san.end(), '0', 'O');
    const int homeRow = G.SideToMove > 0 ? 1 : 8;
    int kind = Pawn;
    int toCol = 0;
    int toRow = 0;
    int fromCol = 0;
    int fromRow = 0;
    if (san == "O-O" || san == "O-O-O") {
        kind = King;
        fromCol = 5;
        fromRow = homeRow;
        toCol = san == "O-O" ? 7 : 3;
        toRow = homeRow;
    } else {
        const size_t equals = san.find('=');
        if (equals != std::string::npos) {
            if (equals + 2 != san.size() || KindOfLetter(san[equals + 1]) < Knight ||
                KindOfLetter(san[equals + 1]) > Queen)
                return SanReading::Unreadable;
            san.erase(equals);
        }
        if (!san.empty() && KindOfLetter(san[0]) > Pawn) {
            kind = KindOfLetter(san[0]);
            san.erase(0, 1);
        }
        if (san.size() < 2) return SanReading::Unreadable;
        toCol = san[san.size() - 2] - 'a' + 1;
        toRow = san[san.size() - 1] - '0';
        if (toCol < 1 || toCol > 8 || toRow < 1 || toRow > 8) return SanReading::Unreadable;
        san.erase(san.size() - 2);
        for (char c : san) {
            if (c >= 'a' && c <= 'h')
                fromCol = c - 'a' + 1;
            else if (c >= '1' && c <= '8')
                fromRow = c - '0';
            else if (c != 'x')
                return SanReading::Unreadable;
        }
    }
    const int16_t end = GenerateLegalMoves();
    int found = 0;
    for (int i = 1; i < end; ++i) {
        const Move& m = G.MoveStack[i];
        const int code = Cell(m.FromCol, m.FromRow);
        if ((code < 0 ? -code : code) != kind || m.ToCol != toCol || m.ToRow != toRow) continue;
        if (fromCol != 0 && m.FromCol != fromCol) continue;
        if (fromRow != 0 && m.FromRow != fromRow) continue;
        move = m;
        ++found;
    }
    if (found != 1) return SanReading::Unreadable;
    return kind == Pawn && toRow == 9 - homeRow ? SanReading::Promotion : SanReading::Move;
}

std::vector<OpeningLine> ReadOpeningLines(std::istream& pgn, int& unreadable) {
    std::vector<OpeningLine> lines;
    OpeningLine current;
    SetUpInitialPosition();
    bool stopped = false;
    std::string row;
    int commentDepth = 0;
    while (std::getline(pgn, row)) {
        if (commentDepth == 0 && !row.empty() && row[0] == '[') {
            const size_t quote = row.find('"');
            const std::string value =
                quote == std::string::npos ? "" : row.substr(quote + 1, row.rfind('"') - quote - 1);
            if (row.rfind("[Opening", 0) == 0) current.Name = value;
            if (row.rfind("[Variation", 0) == 0) current.Name += ", " + value;
            continue;
        }
        std::string plain;
        for (char c : row) {
            if (c == '{')
                ++commentDepth;
            else if (c == '}')
                commentDepth = std::max(0, commentDepth - 1);
            else if (commentDepth == 0)
                plain += c;
        }
        std::istringstream tokens(plain);
        std::string token;
        while (tokens >> token) {
            if (IsResult(token)) {
                if (!current.Moves.empty()) lines.push_back(current);
                current = OpeningLine{};
                SetUpInitialPosition();
                stopped = false;
                continue;
            }
            const size_t dot = token.find_last_of('.');
            if (dot != std::string::npos) token.erase(0, dot + 1);
            if (token.empty() || token[0] == '$' || stopped) continue;
            Move move{};
            const SanReading reading = ReadSan(token, move);
            if (reading == SanReading::Unreadable) {
                std::cerr << "unreadable move " << token << " in " << current.Name << "\n";
                ++unreadable;
            }
            if (reading != SanReading::Move || current.Moves.size() == BookMovesPerRecord) {
                stopped = true;
                continue;
            }
            current.Moves.push_back(MoveName(move));
            ApplyMove(move);
        }
    }
    return lines;
}
