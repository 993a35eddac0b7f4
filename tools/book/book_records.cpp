// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book_records.h"

#include <algorithm>
#include <set>

// Turns engine scores into comparable numbers and judged lines into fixed-width book text.
// SoundStart cuts a line at the first move its callback rejects; BookRecords then joins the moves
// of each line it is given, drops repeats and prefixes, pads and sorts. The functions share no
// state.
int ScoreOfMate(int movesToMate) {
    return movesToMate > 0 ? MateScore - movesToMate : -MateScore - movesToMate;
}

int MoveLoss(int bestScore, int moveScore) {
    // Never negative: best 20 and move -15 lose 35, while best 20 and move 35 lose 0.
    return std::max(bestScore, moveScore) - moveScore;
}

std::string JoinedMoves(const std::vector<std::string>& moves, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < moves.size(); ++i)
        text += moves[i];
    return text;
}

std::vector<std::string>
SoundStart(const std::vector<std::string>& moves,
           const std::function<bool(const std::string& before, const std::string& move)>& sound) {
    std::vector<std::string> start;
    std::string before;
    for (const std::string& move : moves) {
        if (!sound(before, move)) break;
        start.push_back(move);
        before += move;
    }
    return start;
}

std::vector<std::string> BookRecords(const std::vector<std::vector<std::string>>& lines) {
    std::set<std::string> texts;
    for (const std::vector<std::string>& line : lines)
        if (!line.empty()) texts.insert(JoinedMoves(line, line.size()));
    // In ascending order every line that continues a text follows it
    // directly, so a text that is continued at all is continued by the next.
    std::vector<std::string> records;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        const auto next = std::next(it);
        // With "e2e4" followed by "e2e4e7e5" the match is at 0, so the shorter text is skipped.
        if (next != texts.end() && next->rfind(*it, 0) == 0) continue;
        std::string record = *it;
        // Also truncates, so a text must fit in 80 characters.
        record.resize(BookRecordLength, ' ');
        records.push_back(record);
    }
    std::sort(records.begin(), records.end(), std::greater<>());
    return records;
}
