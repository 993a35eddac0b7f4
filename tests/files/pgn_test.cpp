// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN text of a game, read back, and the two PGN files as the game
// keeps them, failures included.
#include <sys/stat.h>

#include <filesystem>

#include "files/files_fixture.h"
#include "files/pgn.h"
#include "support/pgn_readers.h"

namespace {

// The tests take two routes. Some build a PgnGame by hand, turn it into text with PgnText and read
// it back with ReadPgnText. The others play on the global game state and look at the files in the
// current directory: StartPgnRecord opens a record, ApplyMove changes the board, RecordPgnMove and
// WritePgnRecord bring lastgame.pgn up to date, and KeepPgnGame appends the game to games.pgn.
// That order matters, since a move is recorded after it stands on the board.
class PgnTest : public FilesFixture {};

// Five plies, so White has the last move, with comments on both of Black's. Result is left at its
// default, which the export shows as "*", and StartFen is left unset, so no SetUp or FEN tag
// appears.
PgnGame ShortGame() {
    PgnGame game;
    game.Date = "2026.01.02";
    game.White = {PgnPlayerName};
    game.Black = {PgnProgramName};
    game.Moves = {
        {"e4", ""}, {"e5", "book"}, {"Nf3", ""}, {"Nc6", "gain -0.35, 5 plies"}, {"Bb5", ""}};
    return game;
}

// The whole text is compared, so tag order, the blank line before the moves and the closing
// newline are all fixed here. PlyCount counts the half-moves, five for three numbered moves.
TEST_F(PgnTest, ShortGameInExportFormat) {
    EXPECT_EQ(PgnText(ShortGame()), "[Event \"Casual game\"]\n"
                                    "[Site \"?\"]\n"
                                    "[Date \"2026.01.02\"]\n"
                                    "[Round \"-\"]\n"
                                    "[White \"Player\"]\n"
                                    "[Black \"MORVELIN v:6.8\"]\n"
                                    "[Result \"*\"]\n"
                                    "[PlyCount \"5\"]\n"
                                    "\n"
                                    "1. e4 e5 {book} 2. Nf3 Nc6 {gain -0.35, 5 plies} 3. Bb5 *\n");
}

TEST_F(PgnTest, SetUpGameStartsWithBlacksNumberAndNamesBothOwnersOfAColour) {
    PgnGame game;
    game.Date = "2026.01.02";
    game.White = {PgnPlayerName, PgnProgramName};
    game.Black = {PgnProgramName, PgnPlayerName};
    // Black is to move at move 12, so the text has to begin with "12..." and White's reply has to
    // be numbered 13.
    game.StartFen = "4k3/8/8/8/8/8/p7/4K3 b - - 0 12";
    game.Moves = {{"a1=Q+", "mate in 2; sides changed: White MORVELIN v:6.8, Black Player"},
                  {"Ke2", ""},
                  {"Qb2+", ""}};
    game.Result = "*";
    const std::string text = PgnText(game);
    // The line breaks after "13." because it is 78 characters long there, and " Ke2" would make it
    // 82, over the limit of 79. SetUp and FEN stand between Result and PlyCount.
    EXPECT_NE(text.find("[White \"Player, then MORVELIN v:6.8\"]\n"
                        "[Black \"MORVELIN v:6.8, then Player\"]\n"
                        "[Result \"*\"]\n"
                        "[SetUp \"1\"]\n"
                        "[FEN \"4k3/8/8/8/8/8/p7/4K3 b - - 0 12\"]\n"
                        "[PlyCount \"3\"]\n\n"
                        "12... a1=Q+ {mate in 2; sides changed: White MORVELIN v:6.8, Black "
                        "Player} 13.\nKe2 Qb2+ *\n"),
              std::string::npos)
        << text;
    PgnGame read;
    std::string error;
    ASSERT_TRUE(ReadPgnText(text, read, error)) << error;
    // The single tag value "Player, then MORVELIN v:6.8" has to come apart again into the two
    // owners in their order.
    EXPECT_EQ(read.White, game.White);
    EXPECT_EQ(read.Black, game.Black);
    EXPECT_EQ(read.StartFen, game.StartFen);
    ASSERT_EQ(read.Moves.size(), 3u);
    EXPECT_EQ(read.Moves[0].Comment, game.Moves[0].Comment);
    EXPECT_EQ(read.Moves[2].San, "Qb2+");
}

// The 205 plies could not be played on a board, as the knight moves repeat regardless of side. The
// reader accepts them all the same, so a successful read vouches for the form of the text and not
// for legal moves.
TEST_F(PgnTest, LongGameKeepsItsLinesShortAndReadsBack) {
    PgnGame game = ShortGame();
    for (int i = 0; i < 200; ++i)
        game.Moves.push_back({i % 2 == 0 ? "Nf3" : "Ng8", i % 3 == 0 ? "+12.50/11" : ""});
    game.Result = "1/2-1/2";
    const std::string text = PgnText(game);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    size_t start = 0;
    // Measures each line without its newline. The text ends in a newline, so the last line is
    // measured too.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
    PgnGame read;
    std::string error;
    // The extra newline is the blank line that separates games in games.pgn, and the reader has to
    // accept a game with it.
    ASSERT_TRUE(ReadPgnText(text + "\n", read, error)) << error;
    ASSERT_EQ(read.Moves.size(), game.Moves.size());
    for (size_t i = 0; i < game.Moves.size(); ++i) {
        EXPECT_EQ(read.Moves[i].San, game.Moves[i].San) << i;
        EXPECT_EQ(read.Moves[i].Comment, game.Moves[i].Comment) << i;
    }
    EXPECT_EQ(read.Result, "1/2-1/2");
    EXPECT_EQ(read.Date, "2026.01.02");
}

// Quotes and backslashes each get a backslash in front, or a quote inside a name would end the tag
// value early. Reading has to take exactly those backslashes away again.
TEST_F(PgnTest, TagValuesAreEscaped) {
    PgnGame game = ShortGame();
    game.White = {"A \"quoted\" \\ name"};
    PgnGame read;
    std::string error;
    const std::string text = PgnText(game);
    EXPECT_NE(text.find("[White \"A \\\"quoted\\\" \\\\ name\"]"), std::string::npos) << text;
    ASSERT_TRUE(ReadPgnText(text, read, error)) << error;
    EXPECT_EQ(read.White, game.White);
}

TEST_F(PgnTest, TextsThatAreNotOursAreRefused) {
    const std::string good = PgnText(ShortGame());
    // Gives back a changed copy and leaves the good text alone. If the searched part is not there,
    // find returns npos and replace throws, so a case cannot quietly turn into the unchanged text.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Except for the first two, each text is the good one with a single change, so a refusal
    // points to that change. Cutting three characters takes off " *" and the newline, which leaves
    // no result. PlyCount 6 contradicts five moves, and 1-0 contradicts the Result tag.
    // Variations, numeric glyphs and a comment before the first move are refused although other
    // PGN files may hold them.
    const std::string bad[] = {
        "",
        "1. e4 e5 *\n",
        good.substr(0, good.size() - 3),
        replaced("[PlyCount \"5\"]", "[PlyCount \"6\"]"),
        replaced("3. Bb5 *", "3. Bb5 1-0"),
        replaced("2. Nf3", "2. Nf3 (2. d4)"),
        replaced("2. Nf3", "2. Nf3 $1"),
        replaced("{book}", "{book"),
        replaced("1. e4", "{start} 1. e4"),
        replaced("[White \"Player\"]", "[White Player]"),
        replaced("[Black \"MORVELIN v:6.8\"]\n", ""),
        good + "Nf6",
    };
    for (const std::string& text : bad) {
        PgnGame game;
        std::string error;
        EXPECT_FALSE(ReadPgnText(text, game, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Records e2-e4 and writes it out but does not move the pawn, so the caller has to call ApplyMove
// first. Taking no arguments, it can be handed to FailureOf as it is.
void PlayE4() {
    RecordPgnMove(Move{5, 2, 5, 4}, 0, false);
    WritePgnRecord();
}

TEST_F(PgnTest, LastGameThatCannotBeWrittenIsARunTimeFailure) {
    // A directory with something in it occupies the name, so no file can be put there. It takes
    // remove_all to clear it, as remove refuses a directory that is not empty.
    std::filesystem::create_directory("lastgame.pgn");
    std::filesystem::create_directory("lastgame.pgn/in the way");
    EXPECT_EQ(FailureOf([] { StartPgnRecord(false); }), 75);
    std::filesystem::remove_all("lastgame.pgn");
    StartPgnRecord(false);
    std::filesystem::remove("lastgame.pgn");
    // The link points into a directory that does not exist, so writing through it would fail.
    // Number 0 together with the link being gone shows that a new file took its name.
    std::filesystem::create_symlink("/nonexistent/lastgame.pgn", "lastgame.pgn");
    ApplyMove(Move{5, 2, 5, 4});
    EXPECT_EQ(FailureOf(PlayE4), 0) << "the link is replaced, not followed";
    EXPECT_FALSE(std::filesystem::is_symlink("lastgame.pgn"));
}

// The limit leaves room for the old games and ten bytes more, so an append can begin but not
// finish. Whatever was added has to be taken back, leaving the file byte for byte as it was.
TEST_F(PgnTest, FullDiskNeverDestroysTheGamesKept) {
    const std::string kept = PgnText(ShortGame()) + "\n";
    WriteFile("games.pgn", kept);
    StartPgnRecord(false);
    ApplyMove(Move{5, 2, 5, 4});
    PlayE4();
    // Declared outside the block so that the number outlives the limit, and the checks below run
    // without it.
    int16_t number = 0;
    {
        const FileSizeLimit limit(kept.size() + 10);
        number = FailureOf(KeepPgnGame);
    }
    EXPECT_EQ(number, 61);
    EXPECT_EQ(FileText("games.pgn"), kept);
    // A finished file ends in ".pgn", so a name with ".pgn." inside it has a further suffix and is
    // a temporary file.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".pgn."), std::string::npos)
            << "no temporary file is left: " << entry.path();
}

TEST_F(PgnTest, GamesAreAppendedWholeAndReadByOtherReaders) {
    WriteFile("games.pgn", PgnText(ShortGame()) + "\n");
    StartPgnRecord(false);
    ApplyMove(Move{5, 2, 5, 4});
    PlayE4();
    // The second call must add nothing: one old game and one new make the two expected below, not
    // three.
    KeepPgnGame();
    KeepPgnGame();
    std::vector<ReadGame> games;
    ASSERT_EQ(ReadWithOtherReaders("games.pgn", games), "");
    ASSERT_EQ(games.size(), 2u) << "kept once";
    EXPECT_EQ(games[1].Plies, 1);
    EXPECT_EQ(games[1].Fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

// In place: through a symbolic link to the file, which keeps its inode and
// its mode.
TEST_F(PgnTest, GamesAreAppendedInPlaceThroughALinkWithTheModeKept) {
    const std::string kept = PgnText(ShortGame()) + "\n";
    std::filesystem::create_directory("kept");
    WriteFile("kept/all.pgn", kept);
    // The mode is set outright because the one given at creation depends on the umask.
    ASSERT_EQ(chmod("kept/all.pgn", 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat("kept/all.pgn", &before), 0);
    std::filesystem::create_symlink("kept/all.pgn", "games.pgn");
    StartPgnRecord(false);
    ApplyMove(Move{5, 2, 5, 4});
    PlayE4();
    KeepPgnGame();
    EXPECT_TRUE(std::filesystem::is_symlink("games.pgn"));
    EXPECT_EQ(FileText("kept/all.pgn"), kept + FileText("lastgame.pgn"));
    struct stat after {};
    ASSERT_EQ(stat("kept/all.pgn", &after), 0);
    // Writing a new file and renaming it over the old would give another inode, so an equal number
    // shows that the append went into the same file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0640u);
}

// A move that ends the game gives lastgame.pgn its result at once, before
// any end screen runs.
TEST_F(PgnTest, MoveThatEndsTheGameGivesTheFileItsResult) {
    // Ending holds the last move and the result with a space between, and the test takes both from
    // it.
    struct Case {
        const char* Fen;
        int16_t PlayerIsBlack;
        Move Played; // board squares
        const char* Ending;
    };
    // With the player on Black the board is turned: column is 9 minus file and row is 9 minus
    // rank. Ra8-a1 therefore runs from column 8, row 1 to column 8, row 8. The third case is
    // stalemate, so the queen's move has no check sign and the game is drawn.
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 0, {1, 1, 1, 8}, "Ra8# 1-0"},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, {8, 1, 8, 8}, "Ra1# 0-1"},
        {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", 0, {2, 5, 2, 6}, "Qb6 1/2-1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ending);
        SetUpPosition(c.Fen, c.PlayerIsBlack);
        StartPgnRecord(false);
        ApplyMove(c.Played);
        RecordPgnMove(c.Played, 0, false);
        WritePgnRecord();
        const std::string text = FileText("lastgame.pgn");
        // Takes what follows the first space, so "Ra8# 1-0" gives "1-0".
        const std::string result =
            std::string(c.Ending).substr(std::string(c.Ending).find(' ') + 1);
        EXPECT_NE(text.find("[Result \"" + result + "\"]"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(" ") + c.Ending + "\n"), std::string::npos) << text;
    }
}

// How the computer found its move, as its comment says: the search's gain
// from the computer's side whichever colour it has, in words no reader
// takes for an evaluation.
TEST_F(PgnTest, ComputersMoveCarriesHowItWasFound) {
    struct Case {
        int16_t PlayerIsBlack, GamePhase, InterruptFlag, MateInMoves, MoveScore, SearchPlies;
        const char* Comment;
    };
    // The rows show what goes before what: a forced move is called forced despite its score of 70,
    // and a mate in 2 hides the score of 12000. Otherwise the score is divided by 200, so 70 gives
    // +0.35 and -12345 gives -61.725, shown as -61.73. The sign stays the same for either colour,
    // zero has none, and one ply is singular.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, "book"},
        {0, 1, 1, 0, 70, 3, "forced"},
        {0, 1, 0, 2, 12000, 0, "mate in 2"},
        {0, 1, 0, 0, 70, 5, "gain +0.35, 5 plies"},
        {0, 1, 0, 0, -70, 5, "gain -0.35, 5 plies"},
        {1, 1, 0, 0, 70, 5, "gain +0.35, 5 plies"},
        {1, 1, 0, 0, 0, 1, "gain 0.00, 1 ply"},
        {1, 1, 0, 0, -12345, 9, "gain -61.73, 9 plies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Comment);
        // The computer answers 1. e4 (or, on White, opens with it).
        const std::string fen = c.PlayerIsBlack == 0
                                    ? "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
                                    : InitialFen;
        SetUpPosition(fen, c.PlayerIsBlack);
        StartPgnRecord(false);
        // d7-d5 for the computer on Black, e2-e4 on White: the same cells.
        const Move move{4, 7, 4, 5};
        ApplyMove(move);
        // No search runs. The fields are filled in by hand after the move is on the board, and
        // RecordPgnMove makes the comment from them.
        G.GamePhase = c.GamePhase;
        G.InterruptFlag = c.InterruptFlag;
        G.MateInMoves = c.MateInMoves;
        G.MoveScore = c.MoveScore;
        G.SearchPlies = c.SearchPlies;
        RecordPgnMove(move, 0, true);
        WritePgnRecord();
        const std::string san = c.PlayerIsBlack == 0 ? "1... d5" : "1. e4";
        EXPECT_TRUE(FileText("lastgame.pgn").find(san + " {" + c.Comment + "} *\n") !=
                    std::string::npos)
            << FileText("lastgame.pgn");
    }
}

// The record still gets its tags and a bare "*" in lastgame.pgn, but games.pgn must not even be
// created.
TEST_F(PgnTest, GameWithoutMovesIsNotKept) {
    StartPgnRecord(false);
    KeepPgnGame();
    EXPECT_FALSE(std::filesystem::exists("games.pgn"));
    EXPECT_NE(FileText("lastgame.pgn").find("\n\n*\n"), std::string::npos)
        << FileText("lastgame.pgn");
}

// A resumed game goes on in lastgame.pgn only when the file plays to the
// very position on the board with the colours in the same hands.
TEST_F(PgnTest, ResumedGameGoesOnOnlyFromItsOwnFile) {
    StartPgnRecord(false);
    ApplyMove(Move{5, 2, 5, 4});
    PlayE4();
    const std::string ours = FileText("lastgame.pgn");
    ASSERT_NE(ours.find("1. e4 *"), std::string::npos) << ours;
    G.PlyCount = 1;

    // Puts the given text in place of lastgame.pgn, resumes and returns what the file then holds.
    // The board is the same for each call, so the text alone decides the outcome.
    auto resumedWith = [](const std::string& text) {
        WriteFile("lastgame.pgn", text);
        StartPgnRecord(true);
        return FileText("lastgame.pgn");
    };
    EXPECT_EQ(resumedWith(ours), ours);
    // A record begun afresh starts from the position on the board, with 1. e4 already in the FEN
    // and no plies counted.
    const std::string afresh = "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/"
                               "RNBQKBNR b KQkq - 0 1\"]\n[PlyCount \"0\"]\n\n*\n";
    std::string other = ours;
    // Still a well-formed game, but it leads to another position than the one on the board.
    other.replace(other.find("1. e4"), 5, "1. d4");
    std::string damaged = ours.substr(0, ours.size() / 2);
    std::string turned = ours;
    // The 16 characters are the length of the whole White tag. The moves still fit, so the name
    // alone has to cause the refusal.
    turned.replace(turned.find("[White \"Player\"]"), 16, "[White \"Someone\"]");
    for (const std::string& text :
         {std::string(), other, damaged, turned, std::string("\x01\xff")}) {
        const std::string now = resumedWith(text);
        EXPECT_NE(now.find(afresh), std::string::npos) << text << "\n->\n" << now;
    }
}

} // namespace
