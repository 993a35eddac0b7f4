// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI front end inside the test process: the parser, the position a go
// searches (orientation, history, book text), the time allowance and the
// options.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "rules/board.h"
#include "support/positions.h"
#include "uci/uci.h"

namespace {

// The command word is looked for past unknown words, so "joho isready" is still IsReady, and words
// after it leave the kind alone, as in "stop now". Blanks around the word and a carriage return at
// the end are dropped. An empty line gives None.
TEST(UciParser, ReadsEachCommandAndSkipsWhatItDoesNotKnow) {
    struct Case {
        const char* Line;
        UciCommandKind Kind;
    };
    const Case cases[] = {
        {"uci", UciCommandKind::Uci},
        {"  isready  ", UciCommandKind::IsReady},
        {"joho isready", UciCommandKind::IsReady},
        {"ucinewgame\r", UciCommandKind::UciNewGame},
        {"stop now", UciCommandKind::Stop},
        {"ponderhit", UciCommandKind::PonderHit},
        {"quit", UciCommandKind::Quit},
        {"", UciCommandKind::None},
        {"debug on", UciCommandKind::Debug},
        {"Go depth 3", UciCommandKind::None}, // commands are lower case
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseUciCommand(c.Line).Kind, c.Kind) << c.Line;
}

// The name runs up to the word value and the value is the rest of the line, so an option name of
// two words and a path with a blank both come through whole. A part that is not given is left
// empty.
TEST(UciParser, SetOptionKeepsBlanksInNameAndValue) {
    UciCommand c = ParseUciCommand("setoption name Book File value /tmp/my books/a.rnd");
    EXPECT_EQ(c.Kind, UciCommandKind::SetOption);
    EXPECT_EQ(c.OptionName, "Book File");
    EXPECT_EQ(c.OptionValue, "/tmp/my books/a.rnd");
    c = ParseUciCommand("setoption name OwnBook");
    EXPECT_EQ(c.OptionName, "OwnBook");
    EXPECT_EQ(c.OptionValue, "");
    EXPECT_EQ(ParseUciCommand("setoption value x").OptionName, "");
}

TEST(UciParser, PositionTakesStartposOrTheFenFieldsAndTheMoves) {
    UciCommand c = ParseUciCommand("position startpos moves e2e4 e7e5");
    EXPECT_TRUE(c.StartPos);
    EXPECT_EQ(c.Moves, (std::vector<std::string>{"e2e4", "e7e5"}));
    // The doubled blanks here are deliberate: the fields are joined again with single blanks, and
    // the word moves ends them. A bare "position fen" parses to an empty Fen, and it is
    // SetUciPosition that turns such a position down.
    c = ParseUciCommand("position fen  8/8/8/8/8/8/8/K6k  w - -  0 1 moves a1a2");
    EXPECT_FALSE(c.StartPos);
    EXPECT_EQ(c.Fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(c.Moves, std::vector<std::string>{"a1a2"});
    c = ParseUciCommand("position fen");
    EXPECT_EQ(c.Fen, "");
    EXPECT_TRUE(c.Moves.empty());
}

// An absent or refused limit keeps a value that cannot be taken for a real one. Clock times and
// MoveTime stay at -1, because 0 means that no time is left, while Depth, Mate and MovesToGo stay
// at 0.
TEST(UciParser, GoReadsItsLimitsAndSurvivesBadNumbers) {
    UciGoLimits g = ParseUciCommand("go wtime 300000 btime 290000 winc 2000 binc 1000 "
                                    "movestogo 12 depth 7 nodes 5000 mate 3 movetime 900 infinite")
                        .Go;
    EXPECT_EQ(g.WhiteTime, 300000);
    EXPECT_EQ(g.BlackTime, 290000);
    EXPECT_EQ(g.WhiteIncrement, 2000);
    EXPECT_EQ(g.BlackIncrement, 1000);
    EXPECT_EQ(g.MovesToGo, 12);
    EXPECT_EQ(g.Depth, 7);
    EXPECT_EQ(g.Nodes, 5000);
    EXPECT_EQ(g.Mate, 3);
    EXPECT_EQ(g.MoveTime, 900);
    EXPECT_TRUE(g.Infinite);

    g = ParseUciCommand("go wtime -50 btime abc depth 99999999999999999999999 ponder").Go;
    EXPECT_EQ(g.WhiteTime, 0);     // a flag that fell: no time left
    EXPECT_EQ(g.BlackTime, -1);    // not a number: not given
    EXPECT_EQ(g.Depth, INT32_MAX); // saturates
    EXPECT_TRUE(g.Ponder);
    EXPECT_EQ(g.Ignored, std::vector<std::string>{"btime needs a number, not 'abc'"});
    // The list after searchmoves ends at the next word that names a limit, so depth 3 is still
    // read as a limit and not taken as a third move.
    g = ParseUciCommand("go searchmoves e2e4 d2d4 depth 3").Go;
    EXPECT_EQ(g.Depth, 3);
    EXPECT_EQ(g.SearchMoves, (std::vector<std::string>{"e2e4", "d2d4"}));

    // Limits that make no sense are ignored and said; a count may have an
    // exponent.
    g = ParseUciCommand("go depth 0 nodes 1e11 mate -2 movestogo 0 movetime -1 wtime").Go;
    EXPECT_EQ(g.Depth, 0);
    // The value is beyond 32 bits, so the node count needs a wider type than a limit that
    // saturates at INT32_MAX.
    EXPECT_EQ(g.Nodes, 100000000000);
    EXPECT_EQ(g.Mate, 0);
    EXPECT_EQ(g.MovesToGo, 0);
    EXPECT_EQ(g.MoveTime, -1);
    EXPECT_EQ(g.WhiteTime, -1);
    // The messages come in the order of the words in the command. A limit at the end of the line
    // has no word after it, so its message quotes an empty text.
    EXPECT_EQ(g.Ignored,
              (std::vector<std::string>{"depth 0 makes no sense", "mate -2 makes no sense",
                                        "movestogo 0 makes no sense", "movetime -1 makes no sense",
                                        "wtime needs a number, not ''"}));
    // A limit's name is not used up as the number of the one before it: depth is reported as
    // missing its number, and movetime 100 is still read.
    g = ParseUciCommand("go depth movetime 100").Go;
    EXPECT_EQ(g.MoveTime, 100);
    EXPECT_EQ(g.Ignored, std::vector<std::string>{"depth needs a number, not ''"});
}

// The allowance is (clock - 100 ms) / moves + increment, at most half of the clock less 100 ms.
// With 60100 ms and a 1000 ms increment, 60000 / 15 + 1000 gives 5.0 s. With 1100 ms and a 5000 ms
// increment the sum is over 5 s, so half of 1000 ms applies, 0.5 s. A clock below 100 ms gives 0,
// and movetime is taken whole, ahead of the clock.
TEST(UciTime, TheClockIsSpreadOverTheMovesToComeWithTheIncrementAtMostHalfOfIt) {
    struct Case {
        const char* Go;
        bool White;
        // A negative value means that the command sets no time limit, which differs from 0.0, a
        // clock with nothing left to spend.
        double Seconds;
    };
    // 100 ms of the clock are kept back for the pipes and the client;
    // without movestogo the rest is spread over 15 moves.
    const Case cases[] = {
        {"go wtime 60100 btime 30100", true, 4.0},
        {"go wtime 60100 btime 30100", false, 2.0},
        {"go wtime 60100 btime 60100 winc 1000 binc 500", true, 5.0},
        {"go wtime 60100 btime 60100 winc 1000 binc 500", false, 4.5},
        {"go wtime 1100 btime 1100 winc 5000", true, 0.5},
        {"go wtime 10100 btime 10100 movestogo 5", true, 2.0},
        {"go wtime 90100 btime 90100 movestogo 40", true, 2.25},
        {"go wtime 60100 btime 60100 movestogo 1", true, 30.0},
        {"go wtime 300 btime 90 winc 100 binc 100", true, 0.1},
        {"go wtime 3100 btime 90 winc 100 binc 100", true, 0.3},
        {"go wtime 300 btime 90 winc 100 binc 100", false, 0.0},
        {"go wtime 0 btime 0", true, 0.0},
        {"go movetime 500 wtime 1000", true, 0.5},
        {"go depth 5", true, -1.0},
        {"go infinite", false, -1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UciMoveAllowance(ParseUciCommand(c.Go).Go, c.White), c.Seconds, 1e-9) << c.Go;
}

// SetUciOption returns an empty text on success and a message otherwise, and a refused value
// leaves the old one in place. TheUciOptions is global and not among the states reset before each
// test, so this test sets it to the defaults at both ends.
TEST(UciOptionsTest, NamesAreCaseBlindAndBadValuesAreReported) {
    TheUciOptions = UciOptions{};
    EXPECT_EQ(SetUciOption("ownbook", "false"), "");
    EXPECT_FALSE(TheUciOptions.OwnBook);
    EXPECT_EQ(SetUciOption("MateSolver", "FALSE"), "");
    EXPECT_FALSE(TheUciOptions.MateSolver);
    EXPECT_NE(SetUciOption("MateSolver", "perhaps"), "");
    EXPECT_FALSE(TheUciOptions.MateSolver);
    EXPECT_EQ(SetUciOption("BookFile", "<empty>"), "");
    EXPECT_EQ(TheUciOptions.BookFile, "");
    EXPECT_NE(SetUciOption("Hash", "16"), "");
    TheUciOptions = UciOptions{};
}

TEST(UciOptionsTest, ThreadsTakesANumberUpToTheCores) {
    // hardware_concurrency may return 0 when the number of cores is unknown, and the lower bound
    // keeps the expected maximum at one thread or more.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::string offered =
        "option name Threads type spin default 1 min 1 max " + std::to_string(cores);
    const std::vector<std::string> lines = UciIdentification();
    EXPECT_NE(std::find(lines.begin(), lines.end(), offered), lines.end()) << offered;
    EXPECT_EQ(SetUciOption("threads", std::to_string(cores)), "");
    EXPECT_EQ(SearchThreadCount(), cores);
    // The values cover both sides of the range, 0 and cores + 1, and texts that are no number or
    // only begin with one. After each refusal the thread count must still be the one set before
    // the loop.
    const std::vector<std::string> bad = {"0", "-1", "two", "2x", "", std::to_string(cores + 1)};
    for (const std::string& value : bad) {
        EXPECT_NE(SetUciOption("Threads", value), "") << value;
        EXPECT_EQ(SearchThreadCount(), cores) << value;
    }
    EXPECT_EQ(SetUciOption("Threads", "1"), "");
    EXPECT_EQ(SearchThreadCount(), 1);
}

// These tests go through the global options and the global UCI position, so both are put back
// after each test. Otherwise a test that switches the book off would change the GamePhase that
// another one expects.
class UciPosition : public testing::Test {
  protected:
    void SetUp() override { TheUciOptions = UciOptions{}; }
    void TearDown() override {
        TheUciOptions = UciOptions{};
        ResetUciPosition();
    }
    // Setting takes two steps: SetUciPosition checks and keeps the position, LoadUciPosition then
    // puts it into G. A failed ASSERT leaves only this helper, so the load is skipped but the
    // calling test runs on.
    void Set(bool startPos, const std::string& fen, const std::vector<std::string>& moves) {
        std::string error;
        ASSERT_TRUE(SetUciPosition(startPos, fen, moves, error)) << error;
        LoadUciPosition();
    }
};

// The computer is whichever side is to move. Its pieces are negative, the player's positive, and
// the player's side is at the low rows. When the computer has White the board is turned, so column
// and row become 9 minus themselves: e4 is (5, 4) as it stands and (4, 5) turned.
TEST_F(UciPosition, TheSideToMoveIsTheComputerAndSquaresStayReal) {
    Set(true, "", {"e2e4"});
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.PlayerIsBlack, 0); // the computer has Black
    EXPECT_EQ(Cell(5, 4), Pawn);   // the player's pawn on e4
    EXPECT_EQ(G.MoveText, "e2e4");
    EXPECT_EQ(G.PlyCount, 1);
    EXPECT_EQ(G.GamePhase, 0);

    Set(true, "", {"e2e4", "e7e5"});
    EXPECT_EQ(G.PlayerIsBlack, 1); // the computer has White: the board is turned
    EXPECT_EQ(Cell(4, 5), -Pawn);  // e4 is column 4, row 5 when turned
    // MoveName undoes the turning: (4, 7) becomes column 5, row 2, which is e2, and (4, 5) becomes
    // e4.
    EXPECT_EQ(MoveName({4, 7, 4, 5}), "e2e4");

    // The same position as the first one, now with the book off: GamePhase starts at 1 where it
    // was 0 with the book on.
    TheUciOptions.OwnBook = false;
    Set(true, "", {"e2e4"});
    EXPECT_EQ(G.GamePhase, 1);
    Set(false, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", {});
    EXPECT_EQ(G.GamePhase, 1);
    EXPECT_EQ(G.PlayerIsBlack, 0);
    EXPECT_EQ(G.MoveText, "");
}

// The cases fail at different stages: no FEN, a board without kings, an illegal first move, a
// promotion letter on a move that promotes nothing, and a move cut short. The last two come after
// good moves, so the moves already accepted must not remain either.
TEST_F(UciPosition, AMalformedPositionKeepsThePreviousOne) {
    Set(true, "", {"d2d4"});
    const std::vector<std::pair<std::string, std::vector<std::string>>> bad = {
        {"", {}},
        {"8/8/8/8/8/8/8/8 w - - 0 1", {}},
        {BareKings, {"e1e3"}},
        {BareKings, {"e1e2", "e8e7", "e2e3q"}},
        {BareKings, {"e1e2", "e8"}},
    };
    for (const auto& [fen, moves] : bad) {
        std::string error;
        EXPECT_FALSE(SetUciPosition(false, fen, moves, error)) << fen;
        EXPECT_FALSE(error.empty());
    }
    LoadUciPosition();
    EXPECT_EQ(G.MoveText, "d2d4");
    EXPECT_EQ(Cell(4, 4), Pawn);
}

TEST_F(UciPosition, TheMovesListIsTheHistoryOfTheRepetitionFilter) {
    TheUciOptions.OwnBook = false;
    // Twice back to the initial position; the computer (Black) to move,
    // f6g8 would bring it about a third time.
    std::vector<std::string> moves;
    for (int i = 0; i < 2; ++i)
        moves.insert(moves.end(), {"g1f3", "g8f6", "f3g1", "f6g8"});
    // Three more knight moves make eleven plies, none of which clears the history, hence the count
    // of 11.
    moves.insert(moves.end(), {"g1f3", "g8f6", "f3g1"});
    Set(true, "", moves);
    EXPECT_EQ(G.HistoryCount, 11);
    PrepareEvaluation();
    int16_t end = 1;
    GenerateComputerMoves(end);
    // Moves are stored from index 1 and end is the first free index, so the number of moves is end
    // - 1. One candidate fewer than that must remain, since only f6g8 repeats the position too
    // often.
    const int legal = end - 1;
    Deepening deepening;
    ASSERT_TRUE(BeginDeepening(deepening));
    EXPECT_EQ(deepening.Candidates, legal - 1);
    for (int16_t i = 1; i <= deepening.Candidates; ++i)
        EXPECT_NE(MoveName(G.MoveStack[i]), "f6g8");
}

TEST_F(UciPosition, PawnMovesClearTheHistoryAndALongListKeepsTheNewest) {
    Set(true, "", {"g1f3", "g8f6", "e2e4"});
    // No position from before a pawn move can come back, so the two knight moves drop out and the
    // count begins again at 1.
    EXPECT_EQ(G.HistoryCount, 1);
    std::vector<std::string> moves;
    for (int i = 0; i < 100; ++i)
        moves.insert(moves.end(), {"g1f3", "g8f6", "f3g1", "f6g8"});
    Set(true, "", moves);
    // The list has 400 plies, more than the history holds. The count stops at HistorySize - 1
    // while PlyCount goes on to 400, and of the 1600 characters of move text 80 are kept, which is
    // 20 moves.
    EXPECT_EQ(G.HistoryCount, HistorySize - 1);
    EXPECT_EQ(G.PlyCount, 400);
    EXPECT_EQ(G.MoveText.size(), 80u); // past the book's reach
}

// The side that promotes depends on who moves last. After a2a1n and h3g3 Black is to move again,
// so the knight is the computer's and negative. After a7a8r Black is to move, so the rook is the
// player's and positive.
TEST_F(UciPosition, AnyPromotionPieceOfEitherSideIsPlayed) {
    Set(false, "8/8/8/8/8/7K/p7/7k b - - 0 1", {"a2a1n", "h3g3"});
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(Cell(1, 1), -Knight); // the computer's own underpromotion
    Set(false, "8/P7/8/8/8/8/8/k6K w - - 0 1", {"a7a8r"});
    EXPECT_EQ(Cell(1, 8), Rook);                          // the player's
    Set(false, "8/P7/8/8/8/8/8/k6K w - - 0 1", {"a7a8"}); // no letter: a queen
    EXPECT_EQ(Cell(1, 8), Queen);
}

TEST_F(UciPosition, TheExpiredMarkOfTheComputerIsTakenOff) {
    // White's double step left a mark for Black's reply only.
    Set(true, "", {"e2e4", "g8f6", "g1f3"});
    // The computer's pawns start on row 7, so a mark left by its own double step would be on row 6
    // with a negative sign. The whole row is checked.
    for (int col = 1; col <= 8; ++col)
        EXPECT_NE(Cell(col, 6), -EnPassantMark);
    Set(true, "", {"e2e4", "a7a6", "e4e5", "d7d5"});
    // Black's d7d5 gives White (the computer, board turned) an en-passant capture.
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
}

} // namespace
