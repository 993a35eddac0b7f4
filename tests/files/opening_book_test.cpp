// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book lookup on small hand-made books, on damaged books, and
// the book data we ship, replayed through our own rules.
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/engine.h"
#include "files_fixture.h"

namespace {

// A book has no line ends: each record is 80 bytes, padded with blanks, and resize would also cut
// a longer line to 80.
std::string Record(const std::string& line) {
    std::string record = line;
    record.resize(80, ' ');
    return record;
}

// Records are joined in the order given, so a test that needs a sorted book must list its lines in
// descending order.
std::string Book(const std::vector<std::string>& lines) {
    std::string book;
    for (const std::string& line : lines)
        book += Record(line);
    return book;
}

// A test writes a book, calls PlayLine to reach a position, then asks. PlayLine starts a new game
// each time, which also opens the book again, so it is repeated after a lookup that closed the
// book. Settings such as PlyCount or GamePhase must come after it, or they are lost.
class OpeningBookTest : public FilesFixture {
  protected:
    // A side's own en-passant mark is gone by the time it moves again, as
    // the turn flow clears it.
    static void ClearOwnMark() {
        // The player's double step leaves its mark on row 3 and the computer's on row 6. The cell
        // may hold something else by now, so it is cleared only if it still has this side's own
        // mark.
        int16_t& mark = G.SideToMove > 0 ? Cell(G.PlayerMarkCol, 3) : Cell(G.ComputerMarkCol, 6);
        if (mark == G.SideToMove * EnPassantMark) mark = 0;
    }

    // Plays the four-character moves from the start through our rules,
    // with the player on the given colour.
    static bool PlayLine(const std::string& moves, int16_t playerIsBlack) {
        // Returns false as soon as a move is not among the generated ones, which makes this the
        // legality check for whole book lines. An empty text leaves the initial position.
        SetUpPosition(InitialFen, playerIsBlack);
        // When the player has black, the computer has white and moves first; negative is the
        // computer's side.
        if (playerIsBlack == 1) G.SideToMove = -1;
        for (size_t i = 0; i + 4 <= moves.size(); i += 4) {
            ClearOwnMark();
            const std::string name = moves.substr(i, 4);
            int16_t next = 1;
            // The generated moves are at index 1 up to, but not including, next.
            GenerateSideToMoveMoves(next);
            bool found = false;
            for (int m = 1; m < next && !found; ++m) {
                if (MoveName(G.MoveStack[m]) != name) continue;
                const Move move = G.MoveStack[m];
                ApplyMove(move);
                found = true;
            }
            if (!found) return false;
            // The ply count and the move text are kept up by hand here. The lookup compares the
            // move text with the start of each record, so a move played without this would be
            // looked up in the wrong place.
            ++G.PlyCount;
            G.MoveText += name;
        }
        // The loop clears marks before each move, so the side that is now to move still needs it
        // done once.
        ClearOwnMark();
        return true;
    }

    // These are the computer's moves whatever the turn, so a position has to be set up with the
    // computer to move before the names are compared with a book answer.
    static std::set<std::string> ComputerMoveNames() {
        int16_t next = 1;
        GenerateComputerMoves(next);
        std::set<std::string> names;
        for (int m = 1; m < next; ++m)
            names.insert(MoveName(G.MoveStack[m]));
        return names;
    }

    struct Answer {
        Move move;
        bool given;
    };

    // BookMove fills four coordinates through its arguments. Starting from zeros, no answer leaves
    // four zeros. A mixture, such as a start square without a target, fails the check.
    static Answer AskBook() {
        int16_t v[4] = {0, 0, 0, 0};
        BookMove(v[0], v[1], v[2], v[3]);
        const bool given = v[0] > 0 && v[1] > 0 && v[2] > 0 && v[3] > 0;
        EXPECT_TRUE(given || (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0))
            << "a book answer is a move or nothing";
        return {{v[0], v[1], v[2], v[3]}, given};
    }

    // Asks the book with the game phase open again each time.
    static std::map<std::string, int> Picks(int times) {
        std::map<std::string, int> picks;
        for (int i = 0; i < times; ++i) {
            // A lookup without a move closes the book, and each later one would then count as
            // "none" without a search. The position and move text stay the same, so each draw is
            // made from the same candidates.
            G.GamePhase = 0;
            const Answer a = AskBook();
            picks[a.given ? MoveName(a.move) : "none"]++;
        }
        return picks;
    }

    const std::vector<std::string> ThreeLines = {"g1f3d7d5", "e2e4e7e5g1f3", "d2d4d7d5"};
};

TEST_F(OpeningBookTest, ThreeLineBookAnswersE4WithE5) {
    WriteFile("avaukset.rnd", Book(ThreeLines));
    ASSERT_TRUE(PlayLine("e2e4", 0));
    const Answer a = AskBook();
    // Of the three records only the middle one starts with e2e4, and its next four characters are
    // e7e5. The player has white, so the board is not turned and e is column 5.
    ASSERT_TRUE(a.given);
    EXPECT_EQ(a.move.FromCol, 5);
    EXPECT_EQ(a.move.FromRow, 7);
    EXPECT_EQ(a.move.ToCol, 5);
    EXPECT_EQ(a.move.ToRow, 5);
    EXPECT_EQ(G.GamePhase, 0) << "the book goes on";
}

TEST_F(OpeningBookTest, ComputerWithWhiteOnTheFirstMoveFavoursE4AndD4) {
    WriteFile("avaukset.rnd", Book(ThreeLines));
    ASSERT_TRUE(PlayLine("", 1));
    // One lookup lists 30 e2e4, 10 d2d4 and the book's g1f3 once.
    ASSERT_TRUE(AskBook().given);
    // 30 + 10 + 1 is 41. The book also holds e2e4 and d2d4, but they are already listed and add
    // nothing.
    EXPECT_EQ(BookCandidateCount(FileText("avaukset.rnd")), 41);
    // Candidates 1 (e2e4) and 41 (g1f3) are drawn half as often as the rest.
    SeedRandom(12345);
    const std::map<std::string, int> picks = Picks(4000);
    EXPECT_EQ(picks.size(), 3u);
    // Rounding a draw over a span of 40 gives the first and last of 41 candidates half a share
    // each. So e2e4 has 29.5 shares, about 2950 of 4000 draws, d2d4 has 10, about 1000, and g1f3
    // has half a share, about 50. The margins are more than four standard deviations wide.
    EXPECT_NEAR(picks.at("e2e4"), 4000 * 29.5 / 40, 120);
    EXPECT_NEAR(picks.at("d2d4"), 4000 * 10.0 / 40, 120);
    EXPECT_NEAR(picks.at("g1f3"), 4000 * 0.5 / 40, 35);
}

TEST_F(OpeningBookTest, TurnedBoardGivesTheMoveInBoardCoordinates) {
    WriteFile("avaukset.rnd", Book({"e2e4"}));
    ASSERT_TRUE(PlayLine("", 1));
    G.PlyCount = 2; // no built-in first moves
    const Answer e4 = AskBook();
    ASSERT_TRUE(e4.given);
    // With the computer on white the board is stored turned, so a column or row n becomes 9 - n.
    // The e-file is 9 - 5 = 4, row 2 becomes 7 and row 4 becomes 5.
    EXPECT_EQ(e4.move.FromCol, 4);
    EXPECT_EQ(e4.move.FromRow, 7);
    EXPECT_EQ(e4.move.ToCol, 4);
    EXPECT_EQ(e4.move.ToRow, 5);

    WriteFile("avaukset.rnd", Book({"e2e4e7e5g1f3"}));
    ASSERT_TRUE(PlayLine("e2e4e7e5", 1));
    const Answer nf3 = AskBook();
    ASSERT_TRUE(nf3.given);
    EXPECT_EQ(MoveName(nf3.move), "g1f3");
    // The g-file is the seventh, so g1 is column 9 - 7 = 2 and row 9 - 1 = 8.
    EXPECT_EQ(nf3.move.FromCol, 2);
    EXPECT_EQ(nf3.move.FromRow, 8);
}

TEST_F(OpeningBookTest, EveryDistinctNextMoveIsListedOnce) {
    // Five records go on with e7e5 and three with c7c5, but each move is one candidate, so the
    // number of lines behind a move gives it no extra weight. The d2d4 record does not match,
    // which leaves 3.
    WriteFile("avaukset.rnd",
              Book({"e2e4g8f6", "e2e4e7e5g1f3b8c6", "e2e4e7e5g1f3", "e2e4e7e5f1c4", "e2e4e7e5",
                    "e2e4e7e5", "e2e4c7c5g1f3", "e2e4c7c5b1c3", "e2e4c7c5", "d2d4"}));
    ASSERT_TRUE(PlayLine("e2e4", 0));
    SeedRandom(7);
    const std::map<std::string, int> picks = Picks(3000);
    const std::set<std::string> expected = {"g8f6", "e7e5", "c7c5"};
    std::set<std::string> seen;
    for (const auto& [name, times] : picks)
        seen.insert(name);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(BookCandidateCount(FileText("avaukset.rnd")), 3);
}

TEST_F(OpeningBookTest, LineEndingAtTheMovesPlayedGivesNoMoveAndEndsTheBook) {
    // The middle record matches the moves played, but blanks follow where the next move would be.
    // That is no candidate, so the phase goes from 0 to 1.
    WriteFile("avaukset.rnd", Book({"g1f3", "e2e4", "d2d4"}));
    ASSERT_TRUE(PlayLine("e2e4", 0));
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, 1);
    EXPECT_FALSE(AskBook().given) << "the book stays closed";
}

TEST_F(OpeningBookTest, MoveTextBeyondTheLimitEndsTheBookWithoutTheFile) {
    // Knights going out and back give 16 legal moves, 64 characters, without changing the
    // position.
    ASSERT_TRUE(PlayLine("g1f3g8f6f3g1f6g8g1f3g8f6f3g1f6g8g1f3g8f6f3g1f6g8g1f3g8f6f3g1f6g8", 0));
    ASSERT_EQ(G.MoveText.size(), 64u);
    // The last 16 characters are added as text without being played. At 80 characters the text
    // fills a whole record, so no record has room for a next move.
    G.MoveText += "g1f3g8f6f3g1f6g8";
    ASSERT_EQ(G.MoveText.size(), 80u);
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, 1);
    // A lookup that reaches the file creates it when it is missing, so its absence shows that the
    // file was never opened.
    EXPECT_FALSE(std::filesystem::exists("avaukset.rnd"));
}

TEST_F(OpeningBookTest, MissingBookIsCreatedEmptyAndEndsTheBook) {
    // The computer has white and is at its first move, where a present book also brings in e2e4
    // and d2d4. Without a book these two are not offered either.
    ASSERT_TRUE(PlayLine("", 1));
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, 1);
    ASSERT_TRUE(std::filesystem::exists("avaukset.rnd"));
    EXPECT_EQ(std::filesystem::file_size("avaukset.rnd"), 0u);
}

TEST_F(OpeningBookTest, BookThatIsNoPlainFileCountsAsAbsent) {
    std::filesystem::create_directory("avaukset.rnd");
    ASSERT_TRUE(PlayLine("e2e4", 0));
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, 1);
    std::filesystem::remove("avaukset.rnd");
    // Opening a pipe for reading normally waits for a writer, and there is none here. A lookup
    // that simply opened the name would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("avaukset.rnd", 0600), 0);
    ASSERT_TRUE(PlayLine("e2e4", 0));
    EXPECT_FALSE(AskBook().given) << "and a pipe does not make it wait";
    EXPECT_EQ(G.GamePhase, 1);
}

TEST_F(OpeningBookTest, GamePhaseAfterTheBookIsNotReopened) {
    WriteFile("avaukset.rnd", Book(ThreeLines));
    ASSERT_TRUE(PlayLine("e2e4", 0));
    // The lookup runs in phase 0 alone. A matching record exists here, so a lookup that ignored
    // the phase would give a move.
    G.GamePhase = 2;
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, 2);
}

TEST_F(OpeningBookTest, RecordCountIsTheSizeOver80RoundedHalfToEven) {
    struct Case {
        std::string lastLine;
        size_t size;
        bool found;
    };
    // The line to find is the second record, complete or not.
    const std::vector<Case> cases = {{"e2e4e7e5", 81, false}, {"e2e4e7e5", 119, false},
                                     {"e2e4e7e5", 120, true}, {"e2e4e7e5", 160, true},
                                     {"e2e4e7e5", 200, true}, {"e2e4e7e5", 239, true}};
    for (const Case& c : cases) {
        std::string book = Record("g1f3g8f6") + Record(c.lastLine) + Record("a2a3");
        // Cutting the three records to the wanted size leaves the last one incomplete.
        book.resize(c.size, ' ');
        WriteFile("avaukset.rnd", book);
        ASSERT_TRUE(PlayLine("e2e4", 0));
        EXPECT_EQ(AskBook().given, c.found) << c.size << " bytes";
    }
    // 81 bytes: one record, the stray byte ignored.
    WriteFile("avaukset.rnd", Record("e2e4e7e5") + "x");
    ASSERT_TRUE(PlayLine("e2e4", 0));
    EXPECT_TRUE(AskBook().given);
}

TEST_F(OpeningBookTest, GarbageAndIllegalCandidatesAreNoBookMove) {
    // The candidates include squares off the board, capitals, a move with a missing character,
    // White's move on Black's turn, moves through other pieces and unprintable bytes. The entry
    // with zero bytes gives its length, because a string made from the bare literal would end at
    // the first of them.
    const std::vector<std::string> candidates = {"e2e4e2e9",
                                                 "e2e4i7e5",
                                                 "e2e4e7e ",
                                                 "e2e4E7E5",
                                                 "e2e4e0e5",
                                                 "e2e4e7e5x",
                                                 "e2e4e8e5",
                                                 "e2e4e7e4",
                                                 "e2e4e5e7",
                                                 "e2e4d2d4",
                                                 "e2e4e8g8",
                                                 "e2e4d8h4",
                                                 "e2e4\x01\x02\x03\x04",
                                                 std::string("e2e4\0\0\0\0", 8),
                                                 "e2e4\xff\xfe\xfd\xfc",
                                                 "e2e4    e7e5"};
    for (const std::string& line : candidates) {
        WriteFile("avaukset.rnd", Record(line));
        ASSERT_TRUE(PlayLine("e2e4", 0));
        const Answer a = AskBook();
        // A candidate is the four characters after the moves played, here e7e5, so the ninth
        // character is not part of it.
        if (line == "e2e4e7e5x") {
            EXPECT_TRUE(a.given) << "trailing text after a good move is harmless";
            continue;
        }
        EXPECT_FALSE(a.given) << line;
        EXPECT_EQ(G.GamePhase, 1) << "only unusable candidates end the book: " << line;
    }
}

TEST_F(OpeningBookTest, UnusableCandidatesNeverCrowdOutAGoodOne) {
    WriteFile("avaukset.rnd",
              Book({"e2e4h7h9", "e2e4g8g6", "e2e4e7e5", "e2e4e7e4", "e2e4d8d1", "e2e4a7z5"}));
    // Bad candidates have to be dropped before the draw. If they were drawn and then refused, e7e5
    // would have one share in five, and some of the 40 seeds would give no move.
    for (int seed = 1; seed <= 40; ++seed) {
        SeedRandom(static_cast<float>(seed));
        ASSERT_TRUE(PlayLine("e2e4", 0));
        const Answer a = AskBook();
        ASSERT_TRUE(a.given);
        EXPECT_EQ(MoveName(a.move), "e7e5");
    }
}

TEST_F(OpeningBookTest, UnsortedAndRandomBooksOnlyEverGiveLegalMoves) {
    // The last three entries are not four characters long, so they shift the moves after them off
    // the four-character grid.
    const std::vector<std::string> pieces = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "d2d4",
                                             "d7d5", "c2c4", "e7e6", "zz",   "x",    "\x7f"};
    uint32_t state = 99;
    // The comma returns the shifted value after the state is updated; the shift drops the low
    // bits, which vary least in this kind of generator. The fixed start value makes a failure
    // repeatable.
    auto next = [&]() { return state = state * 1103515245u + 12345u, (state >> 8); };
    for (int book = 0; book < 60; ++book) {
        std::string bytes;
        const int records = 1 + static_cast<int>(next() % 40);
        for (int r = 0; r < records; ++r) {
            std::string line;
            const int moves = static_cast<int>(next() % 8);
            for (int m = 0; m < moves; ++m)
                line += pieces[next() % pieces.size()];
            bytes += Record(line.substr(0, 80));
        }
        // Up to 79 bytes are cut off, so the book can end inside a record, yet at least one byte
        // is left.
        bytes.resize(bytes.size() - next() % 80);
        WriteFile("avaukset.rnd", bytes);
        for (const std::string played : {"", "e2e4", "e2e4e7e5", "d2d4d7d5c2c4"}) {
            // A multiple of 8 characters is an even number of moves, so White is to move and the
            // computer must have white. After the 12 characters of the last line Black is to move,
            // so the player gets white.
            ASSERT_TRUE(PlayLine(played, played.size() % 8 == 0 ? 1 : 0));
            const std::set<std::string> legal = ComputerMoveNames();
            const Answer a = AskBook();
            // No answer is allowed, since a random book need not hold a usable move. An answer
            // must be one of the generated moves.
            if (a.given) {
                EXPECT_TRUE(legal.count(MoveName(a.move))) << MoveName(a.move);
            }
        }
    }
}

TEST_F(OpeningBookTest, CandidateListStopsWhenFull) {
    // Black with many moves, and a book holding every one of them.
    SetUpPosition("k3q3/8/3q1q2/8/1q3q2/8/2q5/7K b - - 0 1", 0);
    const std::set<std::string> legal = ComputerMoveNames();
    // The test needs more moves than the list can hold, or the limit of 99 would not be reached.
    ASSERT_GT(legal.size(), 99u);
    std::vector<std::string> lines(legal.begin(), legal.end());
    // Sorting through reverse iterators gives the descending order of a proper book. No moves have
    // been played, so each record matches and offers its own move.
    std::sort(lines.rbegin(), lines.rend());
    WriteFile("avaukset.rnd", Book(lines));
    const Answer a = AskBook();
    ASSERT_TRUE(a.given);
    EXPECT_TRUE(legal.count(MoveName(a.move)));
    EXPECT_EQ(BookCandidateCount(FileText("avaukset.rnd")), 99);
}

// The largest book the game reads: every record but the last holds a line
// that cannot match, in descending order, so the lookup finds the last.
std::string LargestBook() {
    const size_t records = BookSizeLimit / 80;
    std::string book;
    book.reserve(BookSizeLimit);
    // The filler sorts above e2e4, which keeps the book descending, and it never matches, so the
    // answer has to come from the last record.
    for (size_t r = 1; r < records; ++r)
        book += Record("h2h4h7h5");
    book += Record("e2e4e7e5");
    book.resize(BookSizeLimit, ' ');
    return book;
}

TEST_F(OpeningBookTest, BookOfTheLargestSizeIsReadAndOneByteMoreCountsAsAbsent) {
    std::string book = LargestBook();
    WriteFile("avaukset.rnd", book);
    ASSERT_TRUE(PlayLine("e2e4", 0));
    const Answer a = AskBook();
    ASSERT_TRUE(a.given);
    EXPECT_EQ(MoveName(a.move), "e7e5");

    // The added blank changes no record. The refusal can therefore come only from the size, and it
    // closes the book as a missing file does.
    book += ' ';
    WriteFile("avaukset.rnd", book);
    ASSERT_TRUE(PlayLine("e2e4", 0));
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, OutOfBookPhase);
}

// A damaged book of first moves in random order makes the lookup before the
// first move visit nearly every record. It keeps the window's poll going
// meanwhile, and a request to stop (a closed window, SIGTERM) ends it with
// no move and the book still open.
TEST_F(OpeningBookTest, LongLookupObeysARequestToStop) {
    const std::vector<std::string> firstMoves = {
        "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
        "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    std::string book;
    book.reserve(BookSizeLimit);
    uint32_t state = 1;
    while (book.size() + 80 <= BookSizeLimit) {
        // The state starts at a fixed value, so the book is the same in each run, and the higher
        // bits choose the move.
        state = state * 1103515245u + 12345u;
        book += Record(firstMoves[(state >> 16) % firstMoves.size()]);
    }
    WriteFile("avaukset.rnd", book);
    ASSERT_TRUE(PlayLine("", 1));
    G.PlyCount = 2; // no built-in first moves
    const Answer a = AskBook();
    ASSERT_TRUE(a.given);
    EXPECT_NE(std::find(firstMoves.begin(), firstMoves.end(), MoveName(a.move)), firstMoves.end());

    // The same book has just given a move, so a missing answer now is due to the request. The
    // phase tells the two endings apart: it stays open here, whereas a book without a usable move
    // closes it.
    HeadlessRequestQuit();
    EXPECT_FALSE(AskBook().given);
    EXPECT_EQ(G.GamePhase, BookPhase);
}

// --- The book we ship ---

std::vector<std::string> ShippedLines() {
    // The tests run in a scratch directory, so the shipped book is reached through the source path
    // set by the build.
    const std::string bytes = FileText(std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd");
    // The tests that loop over these lines would pass without checking anything if the file were
    // empty.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % 80, 0u);
    std::vector<std::string> lines;
    for (size_t at = 0; at + 80 <= bytes.size(); at += 80)
        lines.push_back(bytes.substr(at, 80));
    return lines;
}

TEST_F(OpeningBookTest, ShippedBookIsSortedDescendingWithoutDuplicates) {
    const std::vector<std::string> records = ShippedLines();
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_GT(records[i - 1], records[i]) << "record " << i + 1;
    for (const std::string& record : records) {
        const size_t end = record.find_last_not_of(' ');
        // A blank record has no last character, and end + 1 would then wrap to 0 and pass the next
        // check.
        ASSERT_NE(end, std::string::npos);
        // A line must hold whole moves of four characters. Within them, even positions are files
        // from a to h and odd positions are rows from 1 to 8, which also rules out a blank inside
        // a line.
        EXPECT_EQ((end + 1) % 4, 0u) << record;
        for (size_t i = 0; i <= end; ++i)
            EXPECT_TRUE((i % 2 == 0) ? (record[i] >= 'a' && record[i] <= 'h')
                                     : (record[i] >= '1' && record[i] <= '8'))
                << record;
    }
}

// A line that another line continues would end the book where the longer
// line goes on.
TEST_F(OpeningBookTest, NoShippedLineIsTheStartOfAnother) {
    std::set<std::string> lines;
    for (const std::string& record : ShippedLines())
        lines.insert(record.substr(0, record.find_last_not_of(' ') + 1));
    std::set<std::string> continued;
    for (const std::string& line : lines)
        for (size_t n = 4; n < line.size(); n += 4)
            if (lines.count(line.substr(0, n))) continued.insert(line.substr(0, n));
    EXPECT_TRUE(continued.empty()) << continued.size() << " lines are continued by others, "
                                   << "the first " << *continued.begin();
}

TEST_F(OpeningBookTest, EveryShippedLineIsLegalForEitherSide) {
    for (const std::string& record : ShippedLines()) {
        const std::string line = record.substr(0, record.find_last_not_of(' ') + 1);
        // Each line is played with the player on white and again on black, because the board is
        // stored turned in the second case and the moves are generated for the other side.
        EXPECT_TRUE(PlayLine(line, 0)) << line;
        EXPECT_TRUE(PlayLine(line, 1)) << line;
    }
}

TEST_F(OpeningBookTest, ShippedBookCoversTheMainOpeningsForBothColours) {
    // The lookup opens the book by name in the current directory, so a copy goes into the scratch
    // directory.
    std::filesystem::copy_file(std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd",
                               "avaukset.rnd");
    // Positions where the computer is to move, as White (after an even
    // number of moves) or as Black.
    const std::vector<std::string> positions = {
        "",                         // first move
        "e2e4",                     // against 1.e4
        "d2d4",                     // against 1.d4
        "c2c4",                     // English
        "g1f3",                     // Reti
        "e2e4e7e5",                 // open games
        "e2e4c7c5",                 // Sicilian
        "e2e4e7e6",                 // French
        "e2e4c7c6",                 // Caro-Kann
        "d2d4d7d5",                 // closed games
        "d2d4g8f6",                 // Indian defences
        "e2e4e7e5g1f3b8c6",         // after 2...Nc6
        "e2e4e7e5g1f3b8c6f1b5",     // Ruy Lopez
        "e2e4c7c5g1f3d7d6d2d4c5d4", // open Sicilian
        "d2d4d7d5c2c4",             // Queen's gambit
        "d2d4g8f6c2c4g7g6",         // King's Indian
        "d2d4g8f6c2c4e7e6",         // Nimzo / Queen's Indian
    };
    for (const std::string& played : positions) {
        // Four characters are one move. After "e2e4" the count is 1, so Black is to move and the
        // player has white; after "e2e4e7e5" it is 2 and the player has black. The computer is to
        // move either way.
        ASSERT_TRUE(PlayLine(played, (played.size() / 4) % 2 == 0 ? 1 : 0)) << played;
        const std::set<std::string> legal = ComputerMoveNames();
        const Answer a = AskBook();
        ASSERT_TRUE(a.given) << "no book move after \"" << played << "\"";
        EXPECT_TRUE(legal.count(MoveName(a.move)));
        EXPECT_EQ(G.GamePhase, 0);
    }
}

TEST_F(OpeningBookTest, ComputerFollowingTheShippedBookPlaysOnlyBookLines) {
    std::filesystem::copy_file(std::string(MORVELIN_SOURCE_DIR) + "/data/avaukset.rnd",
                               "avaukset.rnd");
    std::set<std::string> prefixes;
    for (const std::string& record : ShippedLines()) {
        const std::string line = record.substr(0, record.find_last_not_of(' ') + 1);
        // The starts run from the empty text to the whole line, so a complete line counts as a
        // valid game text too.
        for (size_t n = 0; n <= line.size(); n += 4)
            prefixes.insert(line.substr(0, n));
    }
    // The computer plays both sides from the book until it runs out.
    for (int game = 0; game < 60; ++game) {
        SeedRandom(static_cast<float>(game + 1));
        ASSERT_TRUE(PlayLine("", 1));
        for (;;) {
            const Answer a = AskBook();
            // The loop ends because each answer makes the text four characters longer, and a line
            // has at most 80.
            if (!a.given) break;
            const std::string text = G.MoveText + MoveName(a.move);
            ASSERT_TRUE(prefixes.count(text)) << text;
            // The next move is the computer's again, as the other side.
            ASSERT_TRUE(PlayLine(text, static_cast<int16_t>((text.size() / 4) % 2 == 0)));
        }
        // Phase 1 shows that the game left the book because its line ran out.
        EXPECT_EQ(G.GamePhase, 1);
    }
}

} // namespace
