// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book avaukset.rnd: fixed 80-byte records of four-character
// moves, sorted in descending order, searched by a recursive binary search
// for every distinct next move after the moves played so far. The book is
// data from outside the program, so a candidate is played only when its
// four characters name one of the computer's legal moves. Each lookup reads
// the whole file into memory once; a file larger than BookSizeLimit counts
// as absent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

constexpr int RecordLength = 80;
constexpr int CandidateSlots = 100; // entry 0 is the read buffer
// Record numbers are single-precision reals; beyond 2^24 they are no longer
// exact and the halving could stop making progress.
constexpr int64_t RecordLimit = int64_t{1} << 24;
// Records visited between two key polls: a lookup over a damaged book of
// the largest size visits every record, and meanwhile the window must stay
// alive and a request to stop be obeyed.
constexpr int RecordsPerPoll = 2048;

// Everything one lookup works with, from the listing of the legal moves to
// the candidate drawn.
struct BookLookup {
    explicit BookLookup(std::string_view book) : Book(book) {}
    std::string_view Book;
    // The computer's legal moves in the position the book is consulted for.
    std::vector<Move> LegalMoves;
    // Candidates 1 .. Count; entry 0 is the read buffer.
    std::string Candidates[CandidateSlots];
    int16_t Count = 0;
    std::string UpperRecord;
    int RecordsSincePoll = 0;
    bool Stopped = false; // a request to quit came during the lookup
};

void ListLegalMoves(BookLookup& lookup) {
    const int16_t side = G.SideToMove;
    G.SideToMove = -1; // castling is tested for the side whose moves are generated
    int16_t next = 1;
    GenerateComputerMoves(next);
    G.SideToMove = side;
    lookup.LegalMoves.assign(G.MoveStack + 1, G.MoveStack + next);
}

int16_t SquareValue(char c) {
    if (c >= 'a' && c <= 'h') return static_cast<int16_t>(c - 'a' + 1);
    if (c >= '1' && c <= '8') return static_cast<int16_t>(c - '0');
    return 0;
}

// The board move named by the four characters at offset L of a line, or
// false when they are not a move among the computer's legal moves.
bool BoardMoveAt(const BookLookup& lookup, const std::string& line, size_t offset, Move& move) {
    const char* c = line.data() + offset;
    if (c[0] < 'a' || c[0] > 'h' || c[1] < '1' || c[1] > '8' || c[2] < 'a' || c[2] > 'h' ||
        c[3] < '1' || c[3] > '8')
        return false;
    int16_t v[4] = {SquareValue(c[0]), SquareValue(c[1]), SquareValue(c[2]), SquareValue(c[3])};
    if (G.PlayerIsBlack == 1)
        for (int16_t& x : v)
            x = static_cast<int16_t>(9 - x);
    move = {v[0], v[1], v[2], v[3]};
    for (const Move& m : lookup.LegalMoves) {
        if (m.FromCol == move.FromCol && m.FromRow == move.FromRow && m.ToCol == move.ToCol &&
            m.ToRow == move.ToRow)
            return true;
    }
    return false;
}

std::string PaddedRecord(const std::string& text) {
    std::string record = text;
    record.resize(RecordLength, ' ');
    return record;
}

// Steps shared by a one-line range and a matching middle record: the line
// must go on after the moves played, its next move must not be listed yet,
// and it must be playable.
void AddCandidate(BookLookup& lookup, const std::string& record) {
    const size_t length = G.MoveText.size();
    const size_t end = record.find_last_not_of(' ');
    const size_t textLength = end == std::string::npos ? 0 : end + 1;
    if (textLength < length + 4) return;
    const char* next = record.data() + length;
    for (int i = 1; i <= lookup.Count; ++i) {
        const char* listed = lookup.Candidates[i].data() + length;
        if (listed[0] == next[0] && listed[1] == next[1] && listed[2] == next[2] &&
            listed[3] == next[3])
            return;
    }
    Move move{};
    if (!BoardMoveAt(lookup, record, length, move)) return;
    ++lookup.Count;
    lookup.Candidates[lookup.Count] = record;
}

// Record k (from 1); bytes beyond the end of the book read as blanks.
void ReadBookRecord(std::string_view book, int64_t number, std::string& record) {
    record.assign(RecordLength, ' ');
    if (number < 1) return;
    const uint64_t start = static_cast<uint64_t>(number - 1) * RecordLength;
    if (start >= book.size()) return;
    // Below the book's size, so it fits a size_t where that is 32 bits (the
    // web build).
    const size_t length = std::min<size_t>(RecordLength, static_cast<size_t>(book.size() - start));
    record.replace(0, length, book.data() + start, length);
}

// The candidates among the records lo .. hi.
void SearchRecords(BookLookup& lookup, float& lo, float& hi) {
    if (lo > hi || lookup.Count >= CandidateSlots - 1 || lookup.Stopped) return;
    if (++lookup.RecordsSincePoll >= RecordsPerPoll) {
        lookup.RecordsSincePoll = 0;
        KeyCheck();
        if (QuitRequested()) {
            lookup.Stopped = true;
            return;
        }
    }
    const size_t length = G.MoveText.size();
    std::string& record = lookup.Candidates[0];
    ReadBookRecord(lookup.Book, static_cast<int64_t>(lo), record);
    ReadBookRecord(lookup.Book, static_cast<int64_t>(hi), lookup.UpperRecord);
    // In a sorted file every record between two that share the next move
    // shares it too, so the range counts as one line.
    if (lo == hi || std::memcmp(lookup.UpperRecord.data(), record.data(), length + 4) == 0) {
        if (std::memcmp(record.data(), G.MoveText.data(), length) != 0) return;
        AddCandidate(lookup, record);
        return;
    }
    const int32_t middle = (static_cast<int32_t>(lo) + static_cast<int32_t>(hi)) / 2;
    ReadBookRecord(lookup.Book, middle, record);
    const int order = std::memcmp(record.data(), G.MoveText.data(), length);
    float below = static_cast<float>(middle - 1);
    float above = static_cast<float>(middle + 1);
    if (order < 0) {
        SearchRecords(lookup, lo, below);
    } else if (order > 0) {
        SearchRecords(lookup, above, hi);
    } else {
        AddCandidate(lookup, record);
        SearchRecords(lookup, lo, below);
        SearchRecords(lookup, above, hi);
    }
}

// Every candidate for the moves played.
void ListCandidates(BookLookup& lookup) {
    ListLegalMoves(lookup);
    // With White on the first move the computer favours 1.e4 and 1.d4
    // whatever the book holds.
    const size_t length = G.MoveText.size();
    if (G.PlyCount == 0 && G.PlayerIsBlack == 1) {
        Move move{};
        const std::string e4 = PaddedRecord("e2e4");
        const std::string d4 = PaddedRecord("d2d4");
        if (length == 0 && BoardMoveAt(lookup, e4, 0, move))
            for (int i = 0; i < 30; ++i)
                lookup.Candidates[++lookup.Count] = e4;
        if (length == 0 && BoardMoveAt(lookup, d4, 0, move))
            for (int i = 0; i < 10; ++i)
                lookup.Candidates[++lookup.Count] = d4;
    }

    // Records rounded to the nearest whole number, halves to even.
    const int64_t size = static_cast<int64_t>(lookup.Book.size());
    int64_t records = size / RecordLength;
    const int64_t rest = size % RecordLength;
    if (rest * 2 > RecordLength || (rest * 2 == RecordLength && records % 2 == 1)) ++records;
    if (records > RecordLimit) records = RecordLimit;
    float lo = 1;
    float hi = static_cast<float>(records);
    SearchRecords(lookup, lo, hi);
}

} // namespace

int16_t BookCandidateCount(std::string_view book) {
    BookLookup lookup(book);
    ListCandidates(lookup);
    return lookup.Count;
}

void BookMove(int16_t& fromCol, int16_t& fromRow, int16_t& toCol, int16_t& toRow) {
    if (G.GamePhase != BookPhase) return;
    if (G.MoveText.size() > 76) {
        G.GamePhase = OutOfBookPhase;
        return;
    }
    const std::string& path = TheSearchControl.BookPath;
    CreateIfAbsent(path);
    std::vector<uint8_t> bytes;
    int error = 0;
    // One byte more than the limit tells a book that is too large.
    if (!ReadFilePrefix(path, BookSizeLimit + 1, bytes, error) || bytes.size() > BookSizeLimit) {
        G.GamePhase = OutOfBookPhase;
        return;
    }
    BookMoveFrom(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 fromCol, fromRow, toCol, toRow);
}

void BookMoveFrom(std::string_view book, int16_t& fromCol, int16_t& fromRow, int16_t& toCol,
                  int16_t& toRow) {
    if (G.GamePhase != BookPhase) return;
    const size_t length = G.MoveText.size();
    if (length > 76 || book.empty()) {
        G.GamePhase = OutOfBookPhase;
        return;
    }
    BookLookup lookup(book);
    ListCandidates(lookup);
    // Asked to stop: no move, and the book stays open for the game that is
    // resumed after the quit.
    if (lookup.Stopped) return;

    const int16_t count = lookup.Count;
    if (count == 0) {
        G.GamePhase = OutOfBookPhase;
        return;
    }
    // Candidates 1 and count come up half as often as each of the others.
    int16_t k = Nearest(RandomNumber() * static_cast<float>(count - 1) + 1);
    if (k < 1) k = 1;
    if (k > count) k = count;
    Move move{};
    if (!BoardMoveAt(lookup, lookup.Candidates[k], length, move)) {
        G.GamePhase = OutOfBookPhase;
        return;
    }
    fromCol = move.FromCol;
    fromRow = move.FromRow;
    toCol = move.ToCol;
    toRow = move.ToRow;
}
