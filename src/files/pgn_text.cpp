// SPDX-License-Identifier: GPL-3.0-or-later
// One game as PGN text in export format, and the same text read back.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "files/pgn.h"

// Turns a PgnGame into tags, a blank line and wrapped movetext, and parses such text into a
// PgnGame again. PgnText and ReadPgnText share no state, only conventions: names are joined and
// split at NameJoint, values are escaped by Quoted and unescaped by ReadTag, and PlyCount must
// equal the number of moves. The reader takes the tags first, then gathers the movetext and walks
// it token by token. It stops at the first broken rule with a reason in the error text, so a
// change on the writing side usually needs its counterpart on the reading side.
const char* const PgnPlayerName = "Player";
const char* const PgnProgramName = "MORVELIN v:6.8";

namespace {

constexpr size_t LineWidth = 79;
const char* const NameJoint = ", then ";

// Puts a backslash before each quote and backslash, so a value a"b is written as "a\"b" and
// ReadTag can tell an inner quote from the closing one.
std::string Quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

// An empty list gives "?", which Split reads back as the single name "?".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : NameJoint) + name;
    return text.empty() ? "?" : text;
}

// Returns at least one part, even for an empty text, because whatever follows the last joint is
// pushed too. The joint must not be empty, or start would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& joint) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(joint, start)) != std::string::npos; start = at + joint.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The side to move and the move number of the first move.
void FirstMoveOf(const std::string& startFen, bool& whiteFirst, int& number) {
    whiteFirst = true;
    number = 1;
    std::istringstream fields(startFen);
    std::string placement, side, castling, passant, halfmove, fullmove;
    fields >> placement >> side >> castling >> passant >> halfmove >> fullmove;
    // Anything but "b", including an absent field, counts as White to move, so an empty FEN gives
    // White and move 1.
    whiteFirst = side != "b";
    // Held to a range in which counting on cannot overflow.
    if (!fullmove.empty())
        number =
            static_cast<int>(std::clamp(std::strtol(fullmove.c_str(), nullptr, 10), 1L, 1000000L));
}

bool IsResult(const std::string& token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// Digits followed by dots and nothing else: "12." and "12..." qualify, while "12" and "1-0" do
// not.
bool IsMoveNumber(const std::string& token) {
    size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == token.size()) return false;
    for (size_t i = digits; i < token.size(); ++i)
        if (token[i] != '.') return false;
    return true;
}

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// One tag line, [Name "value"]; false when the line is not one.
bool ReadTag(const std::string& line, std::string& name, std::string& value) {
    // The last character is known to be the bracket from here on, which is why the loop below
    // stops at size() - 1.
    if (line.size() < 5 || line.front() != '[' || line.back() != ']') return false;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space < 2) return false;
    name = line.substr(1, space - 1);
    size_t at = space + 1;
    if (at >= line.size() || line[at] != '"') return false;
    value.clear();
    for (++at; at < line.size() - 1; ++at) {
        char c = line[at];
        if (c == '"') break;
        if (c == '\\') {
            if (++at >= line.size() - 1) return false;
            c = line[at];
        }
        value += c;
    }
    // The closing quote must stand directly before the bracket. For [Round "-"], 11 characters
    // long, the loop breaks at index 9, which is 11 - 2. Name and value may already be changed
    // when this is false.
    return at == line.size() - 2 && line[at] == '"';
}

} // namespace

std::string PgnText(const PgnGame& game) {
    std::string text;
    auto tag = [&text](const std::string& name, const std::string& value) {
        text += "[" + name + " " + Quoted(value) + "]\n";
    };
    tag("Event", "Casual game");
    tag("Site", "?");
    tag("Date", game.Date.empty() ? "????.??.??" : game.Date);
    tag("Round", "-");
    tag("White", Joined(game.White));
    tag("Black", Joined(game.Black));
    tag("Result", game.Result);
    if (!game.StartFen.empty()) {
        tag("SetUp", "1");
        tag("FEN", game.StartFen);
    }
    tag("PlyCount", std::to_string(game.Moves.size()));
    text += "\n";

    std::string line;
    auto put = [&](const std::string& token) {
        // The 1 is the joining space: a line of 75 takes a token of 3 (79 in all), but one of 4
        // starts a new line. A token is never split, so a long comment can exceed the width.
        if (!line.empty() && line.size() + 1 + token.size() > LineWidth) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + token;
    };
    bool white = true;
    int number = 1;
    FirstMoveOf(game.StartFen, white, number);
    bool afterComment = true; // Black's first move carries its number too
    for (const PgnMove& move : game.Moves) {
        if (white) {
            put(std::to_string(number) + ".");
        } else if (afterComment) {
            put(std::to_string(number) + "...");
        }
        put(move.San);
        if (!move.Comment.empty()) put("{" + move.Comment + "}");
        afterComment = !move.Comment.empty();
        // The number rises after Black's move only. A FEN with Black to move at 12 gives "12..."
        // for the first move and "13." for the next.
        if (!white) ++number;
        white = !white;
    }
    put(game.Result);
    return text + line + "\n";
}

// The game is cleared at once and filled along the way, so after a false return it may hold part
// of the text.
bool ReadPgnText(const std::string& text, PgnGame& game, std::string& error) {
    game = PgnGame{};
    std::istringstream in(text);
    std::string line;
    bool tags = false;
    std::string plyCount;
    std::string resultTag;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            // Blank lines before the tags are skipped; the first one after them ends the tag
            // section.
            if (tags) break;
            continue;
        }
        std::string name, value;
        if (!ReadTag(line, name, value)) return Fail(error, "not a tag line: " + line);
        tags = true;
        if (name == "Date") game.Date = value;
        if (name == "White") game.White = Split(value, NameJoint);
        if (name == "Black") game.Black = Split(value, NameJoint);
        if (name == "Result") resultTag = value;
        if (name == "FEN") game.StartFen = value;
        if (name == "PlyCount") plyCount = value;
    }
    if (!tags) return Fail(error, "no tags");
    // Split never returns an empty list, so an empty White or Black means that its tag was absent.
    if (game.White.empty() || game.Black.empty() || !IsResult(resultTag))
        return Fail(error, "the White, Black or Result tag is missing or wrong");

    std::string movetext;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '[') break; // the next game
        // The newline is put back so that the last token of one line stays apart from the first of
        // the next.
        movetext += line + "\n";
    }
    bool ended = false;
    for (size_t at = 0; at < movetext.size();) {
        const char c = movetext[at];
        if (c == ' ' || c == '\n') {
            ++at;
            continue;
        }
        if (ended) return Fail(error, "movetext after the result");
        if (c == '{') {
            const size_t end = movetext.find('}', at);
            if (end == std::string::npos) return Fail(error, "a comment without its end");
            if (game.Moves.empty()) return Fail(error, "a comment before the first move");
            std::string comment = movetext.substr(at + 1, end - at - 1);
            for (char& ch : comment)
                if (ch == '\n') ch = ' ';
            std::string& kept = game.Moves.back().Comment;
            // Several comments after one move are merged into one, as in "good; but slow".
            kept += (kept.empty() ? "" : "; ") + comment;
            at = end + 1;
            continue;
        }
        // A brace also ends a token, so a comment may follow its move without a space.
        const size_t end = movetext.find_first_of(" \n{", at);
        const std::string token = movetext.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? movetext.size() : end;
        // Move numbers are dropped without being compared with the count of moves.
        if (IsMoveNumber(token)) continue;
        if (IsResult(token)) {
            if (token != resultTag) return Fail(error, "the result differs from its tag");
            game.Result = token;
            ended = true;
            continue;
        }
        if (token.find_first_of("()$;%") != std::string::npos)
            return Fail(error, "variations, glyphs and escapes are not written here: " + token);
        // The move is stored as text; whether it is legal or even well formed is not checked here.
        game.Moves.push_back(PgnMove{token, ""});
    }
    if (!ended) return Fail(error, "the movetext does not end with a result");
    // The tag is required: without it plyCount is empty and equals no number. The comparison is
    // textual, so "08" does not match 8 moves.
    if (plyCount != std::to_string(game.Moves.size()))
        return Fail(error, "PlyCount " + plyCount + " but " + std::to_string(game.Moves.size()) +
                               " moves");
    return true;
}
