// SPDX-License-Identifier: GPL-3.0-or-later
// SAN is read by the rules, so a line the tool accepts is one the game can
// play.
#include "book/opening_lines.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "rules/board.h"

namespace {

// White as the player, so that board columns and rows are files and ranks.
void SetUpInitialPosition() {
    std::string error;
    SetPositionFromFen(InitialFen, 0, error);
}

bool IsResult(const std::string& token) {
    return token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

} // namespace

std::vector<OpeningLine> ReadOpeningLines(std::istream& pgn, int& unreadable) {
    std::vector<OpeningLine> lines;
    OpeningLine current;
    SetUpInitialPosition();
    bool stopped = false;
    std::string row;
    // Kept across rows, because a brace comment may run over several of them.
    int commentDepth = 0;
    while (std::getline(pgn, row)) {
        // Inside a comment a row starting with a bracket is comment text, not a tag.
        if (commentDepth == 0 && !row.empty() && row[0] == '[') {
            const size_t quote = row.find('"');
            const std::string value =
                quote == std::string::npos ? "" : row.substr(quote + 1, row.rfind('"') - quote - 1);
            if (row.rfind("[Opening", 0) == 0) current.Name = value;
            // Appends to the name the Opening tag set, so that tag has to come first.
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
                // The result token is what stores a game; one without any kept move leaves no
                // line. Name, moves, board and the stopped flag then start afresh together.
                if (!current.Moves.empty()) lines.push_back(current);
                current = OpeningLine{};
                SetUpInitialPosition();
                stopped = false;
                continue;
            }
            const size_t dot = token.find_last_of('.');
            // "1.e4" becomes "e4", while a lone "1." or "1..." becomes empty and is skipped below.
            if (dot != std::string::npos) token.erase(0, dot + 1);
            if (token.empty() || token[0] == '$' || stopped) continue;
            // Castling is also written with zeros.
            std::replace(token.begin(), token.end(), '0', 'O');
            Move move{};
            int16_t promotion = 0;
            const bool read = MoveFromSan(token, move, promotion);
            if (!read) {
                std::cerr << "unreadable move " << token << " in " << current.Name << "\n";
                ++unreadable;
            }
            // A record carries no promotion sign.
            if (!read || promotion != 0 || current.Moves.size() == BookMovesPerRecord) {
                // The board no longer follows the game from here, so its remaining tokens are
                // ignored until the result. This also means a game adds at most one to unreadable.
                stopped = true;
                continue;
            }
            current.Moves.push_back(MoveName(move));
            // The next SAN is read against the board, so each kept move must be played before the
            // next token.
            ApplyMove(move);
        }
    }
    return lines;
}
