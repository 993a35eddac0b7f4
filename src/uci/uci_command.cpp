// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI command parser: one input line into one command. The protocol
// asks an engine to skip what it does not understand and read on, so a
// token the parser does not know is never an error.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "uci/uci.h"

namespace {

// Extraction with >> splits at whitespace of every kind, so runs of blanks, tabs and a trailing
// carriage return never reach a token. An empty or blank line gives an empty list.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    for (std::string token; in >> token;)
        tokens.push_back(token);
    return tokens;
}

UciCommandKind KindOf(const std::string& word) {
    if (word == "uci") return UciCommandKind::Uci;
    if (word == "isready") return UciCommandKind::IsReady;
    if (word == "setoption") return UciCommandKind::SetOption;
    if (word == "ucinewgame") return UciCommandKind::UciNewGame;
    if (word == "position") return UciCommandKind::Position;
    if (word == "go") return UciCommandKind::Go;
    if (word == "stop") return UciCommandKind::Stop;
    if (word == "ponderhit") return UciCommandKind::PonderHit;
    if (word == "quit") return UciCommandKind::Quit;
    if (word == "debug") return UciCommandKind::Debug;
    return UciCommandKind::None;
}

// A number token; false (and value untouched) for anything else. Values
// beyond the range saturate, so a huge time is a long time, not a wrap.
bool ReadNumber(const std::string& token, int64_t& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over first.
    if (first != last && *first == '+') ++first;
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // The whole token must be used up: "12x" stops at the x and is refused, as are an empty token
    // and a lone "+". An out-of-range number still passes here, because from_chars reads to the
    // end of its digits before reporting the overflow.
    if (end != last || first == last) return false;
    if (error == std::errc::result_out_of_range) {
        parsed = *first == '-' ? std::numeric_limits<int64_t>::min()
                               : std::numeric_limits<int64_t>::max();
    } else if (error != std::errc{}) {
        return false;
    }
    value = parsed;
    return true;
}

// Saturates where a plain cast could wrap: a depth of 5000000000 becomes 2147483647 rather than
// 705032704.
int32_t Clamped32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Tests only the shape, not legality. A fifth character, as in "e7e8q", is accepted whatever it
// is.
bool LooksLikeMove(const std::string& token) {
    return (token.size() == 4 || token.size() == 5) && token[0] >= 'a' && token[0] <= 'h' &&
           token[1] >= '1' && token[1] <= '8' && token[2] >= 'a' && token[2] <= 'h' &&
           token[3] >= '1' && token[3] <= '8';
}

// Joins tokens [from, to) with single blanks.
std::string Joined(const std::vector<std::string>& tokens, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        if (i > from) text += ' ';
        text += tokens[i];
    }
    return text;
}

void ParseSetOption(const std::vector<std::string>& tokens, size_t at, UciCommand& command) {
    // setoption name <name, may hold blanks> [value <value, may hold blanks>]
    size_t nameAt = tokens.size(), valueAt = tokens.size();
    for (size_t i = at; i < tokens.size(); ++i) {
        // nameAt equal to tokens.size() means "not seen yet", so only the first "name" is the
        // keyword and a later one belongs to the option's name.
        if (tokens[i] == "name" && nameAt == tokens.size()) {
            nameAt = i + 1;
        } else if (tokens[i] == "value" && nameAt != tokens.size()) {
            valueAt = i;
            // Stopping at the first "value" leaves any later one inside the value's own text.
            break;
        }
    }
    if (nameAt >= tokens.size()) return;
    // For "setoption name Some Option value true", nameAt is 2 and valueAt is 4, so tokens 2 and 3
    // form the name and token 5 the value. Without "value", the name runs to the end of the line.
    command.OptionName = Joined(tokens, nameAt, valueAt);
    if (valueAt < tokens.size()) command.OptionValue = Joined(tokens, valueAt + 1, tokens.size());
}

void ParsePosition(const std::vector<std::string>& tokens, size_t at, UciCommand& command) {
    size_t i = at;
    for (; i < tokens.size() && tokens[i] != "moves"; ++i) {
        if (tokens[i] == "startpos") {
            command.StartPos = true;
        } else if (tokens[i] == "fen") {
            size_t end = i + 1;
            while (end < tokens.size() && tokens[end] != "moves")
                ++end;
            command.Fen = Joined(tokens, i + 1, end);
            // The loop's own ++i then lands on end, which is either "moves" or the end of the
            // list, and both stop the loop.
            i = end - 1;
        }
    }
    // The first ++i steps over "moves". If that word was absent, i is already past the last token
    // and no move is added. The texts are checked later, by SetUciPosition.
    for (++i; i < tokens.size(); ++i)
        command.Moves.push_back(tokens[i]);
}

bool IsGoWord(const std::string& word) {
    for (const char* w : {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth",
                          "nodes", "mate", "infinite", "ponder", "searchmoves"})
        if (word == w) return true;
    return false;
}

// A count may also be written with an exponent ("1e9"); it is rounded.
bool ReadCount(const std::string& token, int64_t& value) {
    if (ReadNumber(token, value)) return true;
    if (token.find_first_of("eE") == std::string::npos) return false;
    // strtod rather than from_chars: not every standard library we build
    // with reads floating point through from_chars. The program keeps the
    // "C" locale, so the decimal point is a point.
    char* end = nullptr;
    const double parsed = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || !std::isfinite(parsed)) return false;
    constexpr double Most = 9.0e18;
    value = static_cast<int64_t>(std::llround(std::clamp(parsed, -Most, Most)));
    return true;
}

void ParseGo(const std::vector<std::string>& tokens, size_t at, UciGoLimits& go) {
    for (size_t i = at; i < tokens.size(); ++i) {
        const std::string& word = tokens[i];
        if (word == "infinite") {
            go.Infinite = true;
            continue;
        }
        if (word == "ponder") {
            go.Ponder = true;
            continue;
        }
        if (word == "searchmoves") {
            while (i + 1 < tokens.size() && LooksLikeMove(tokens[i + 1]))
                go.SearchMoves.push_back(tokens[++i]);
            continue;
        }
        if (!IsGoWord(word)) continue;
        const bool hasValue = i + 1 < tokens.size() && !IsGoWord(tokens[i + 1]);
        const std::string text = hasValue ? tokens[i + 1] : "";
        if (hasValue) ++i;
        int64_t value = 0;
        if (!ReadCount(text, value)) {
            go.Ignored.push_back(
                std::string(word).append(" needs a number, not '").append(text).append("'"));
            continue;
        }
        // Times run out: a negative clock is an empty one.
        const bool time = word == "wtime" || word == "btime" || word == "winc" || word == "binc";
        if (time) {
            int64_t& target = word == "wtime"   ? go.WhiteTime
                              : word == "btime" ? go.BlackTime
                              : word == "winc"  ? go.WhiteIncrement
                                                : go.BlackIncrement;
            target = std::max<int64_t>(value, 0);
            continue;
        }
        if (word == "movetime" ? value < 0 : value < 1) {
            go.Ignored.push_back(
                std::string(word).append(" ").append(text).append(" makes no sense"));
            continue;
        }
        if (word == "movestogo")
            go.MovesToGo = Clamped32(value);
        else if (word == "movetime")
            go.MoveTime = value;
        else if (word == "depth")
            go.Depth = Clamped32(value);
        else if (word == "nodes")
            go.Nodes = value;
        else
            go.Mate = Clamped32(value);
    }
}

} // namespace

UciCommand ParseUciCommand(const std::string& line) {
    const std::vector<std::string> tokens = Tokens(line);
    UciCommand command;
    size_t at = 0;
    while (at < tokens.size() && KindOf(tokens[at]) == UciCommandKind::None)
        ++at;
    // Without a command word the result keeps its defaults, with Kind at None.
    if (at == tokens.size()) return command;
    command.Kind = KindOf(tokens[at]);
    ++at;
    switch (command.Kind) {
    case UciCommandKind::SetOption:
        ParseSetOption(tokens, at, command);
        break;
    case UciCommandKind::Position:
        ParsePosition(tokens, at, command);
        break;
    case UciCommandKind::Go:
        ParseGo(tokens, at, command.Go);
        break;
    // The remaining commands take no arguments here, so further tokens are ignored.
    default:
        break;
    }
    return command;
}
