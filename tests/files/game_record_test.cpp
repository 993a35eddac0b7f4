// SPDX-License-Identifier: GPL-3.0-or-later
// The game record: byte-exact lines, the zone rule, the diagram, the header
// lines, the move column on the screen and the failures of a refused write.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include "files_fixture.h"
#include "support/positions.h"

namespace {

// Padding is spelled as a count, so an expected line can be checked by adding up its field widths.
std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

class GameRecordTest : public FilesFixture {
  protected:
    // For tests that write a single line. The size check is an EXPECT, because a failed ASSERT
    // returns without a value and does not compile in a function that returns a string. An empty
    // record therefore gets past the check and must be kept away from back().
    static std::string OnlyLine() {
        const std::vector<std::string> lines = RecordLines();
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? std::string() : lines.back();
    }
    // RecordMove picks the line's label by comparing its colour argument with the two bases, so
    // base plus 14 is what makes a line PLAYER or COMPUTER. The sum is an int and is cast back to
    // the parameter's type.
    static int16_t PlayerColour() { return static_cast<int16_t>(G.PlayerColourBase + 14); }
    static int16_t ComputerColour() { return static_cast<int16_t>(G.ComputerColourBase + 14); }
};

// The widths add up as 9 for the label, 5 blanks, 5 for the move number, 5 for the move and 32
// blanks, 56 in all. A player's line has no score or count, and blanks fill their place.
TEST_F(GameRecordTest, PlayersQuietFirstMoveIsFiftySixCharactersEndingInThirtyTwoBlanks) {
    G.PlyCount = 1;
    RecordMove("e", "2", "e", "4", "", PlayerColour());
    const std::string line = OnlyLine();
    EXPECT_EQ(line, "  PLAYER:" + Blanks(5) + "1.   e2-e4" + Blanks(32));
    EXPECT_EQ(line.size(), 56u);
    EXPECT_EQ(FileText("lastgame.txt"), line + "\r\n");
}

// Fields after the move start at multiples of 14. The move ends at 24, so the score starts at 28
// and the count at 42. This count is exactly 14 characters and ends on the zone edge at 56, which
// pushes the next field a whole zone on to 70. A count of 13 characters would be followed by one
// blank and end the line at 56.
TEST_F(GameRecordTest, ComputerSearchMoveWithFourteenCharacterCountPushesPromotionToColumnSeventy) {
    G.PlyCount = 2;
    G.GamePhase = 2;
    G.MoveScore = -35;
    G.PositionCount = 12345;
    RecordMove("e", "7", "e", "5", "", ComputerColour());
    const std::string line = OnlyLine();
    EXPECT_EQ(line, "COMPUTER:" + Blanks(5) + "1.   e7-e5" + Blanks(4) + "(-35)" + Blanks(9) +
                        "of 12345 moves" + Blanks(14));
    EXPECT_EQ(line.find("(-35)"), 28u);
    EXPECT_EQ(line.find("of 12345 moves"), 42u);
    EXPECT_EQ(line.size(), 70u);
    EXPECT_EQ(G.MoveScore, 0) << "the score is written once";
}

// Game phase 0 writes the book text in place of a score, and the 777 must not show. The count's
// zone stays blank: 28 + 11 + 3 + 14 is 56, where a promotion name would start.
TEST_F(GameRecordTest, BookMoveCarriesFromBookAndNoCount) {
    G.PlyCount = 2;
    G.GamePhase = 0;
    G.PositionCount = 777;
    RecordMove("c", "7", "c", "5", "", ComputerColour());
    EXPECT_EQ(OnlyLine(), "COMPUTER:" + Blanks(5) + "1.   c7-c5" + Blanks(4) + "(from book)" +
                              Blanks(3) + Blanks(14));
}

// The same score of 12000 is set for both lines. With InterruptFlag set the force text takes its
// place, and with the flag cleared the number itself is written.
TEST_F(GameRecordTest, InterruptedSearchIsForceUsingAndMateSolverScoreIsWritten) {
    G.PlyCount = 4;
    G.GamePhase = 1;
    G.InterruptFlag = 1;
    G.MoveScore = 12000;
    G.PositionCount = 2345;
    RecordMove("g", "8", "f", "6", "x", ComputerColour());
    G.InterruptFlag = 0;
    // Writing a line resets the score to 0, so it has to be set again before the second move.
    G.MoveScore = 12000;
    RecordMove("f", "6", "e", "4", "+", ComputerColour());
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "COMPUTER:" + Blanks(5) + "2.   g8xf6" + Blanks(4) + "(force using)" +
                            Blanks(1) + "of 2345 moves" + Blanks(1));
    EXPECT_EQ(lines[1], "COMPUTER:" + Blanks(5) + "2.   f6+e4" + Blanks(4) + "(12000)" + Blanks(7) +
                            "of 2345 moves" + Blanks(1));
}

TEST_F(GameRecordTest, PromotionEndsTheLineWithThePieceNameAndIsCleared) {
    struct Case {
        int16_t piece;
        bool player;
        std::string name;
    };
    // A computer piece has a negative number, but the name written is the same as for the player's
    // piece.
    const std::vector<Case> cases = {{Knight, true, "Knight"},
                                     {Bishop, true, "Bishop"},
                                     {Rook, true, "Rook"},
                                     {Queen, true, "Queen"},
                                     {-Queen, false, "Queen"}};
    // Two plies share one move number, so ply 39 is White's half of move 20: (39 + 1) / 2.
    G.PlyCount = 39;
    G.GamePhase = 3;
    G.MoveScore = 150;
    G.PositionCount = 1000000;
    for (const Case& c : cases) {
        G.MoveScore = 150;
        G.PromotionPiece = c.piece;
        RecordMove("b", c.player ? "7" : "2", "a", c.player ? "8" : "1", "x",
                   c.player ? PlayerColour() : ComputerColour());
        EXPECT_EQ(G.PromotionPiece, 0);
    }
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // The name starts at column 56 on a player's line. On the computer's line the count is 16
        // characters long and runs from 42 to 58, past the zone edge at 56, so 12 blanks take the
        // name to 70.
        const std::string expected =
            cases[i].player ? "  PLAYER:" + Blanks(5) + "20.  b7xa8" + Blanks(32) + cases[i].name
                            : "COMPUTER:" + Blanks(5) + "20.  b2xa1" + Blanks(4) + "(150)" +
                                  Blanks(9) + "of 1000000 moves" + Blanks(12) + cases[i].name;
        EXPECT_EQ(lines[i], expected) << cases[i].name;
    }
    G.PromotionPiece = 0;
    RecordMove("a", "2", "a", "3", "", PlayerColour());
    EXPECT_EQ(RecordLines().back().size(), 56u) << "no promotion, no name";
}

TEST_F(GameRecordTest, MoveNumberIsCutToFiveCharacters) {
    struct Case {
        int16_t plyCount;
        std::string number;
    };
    // Plies 1 and 2 both give move 1, and 1999 and 2000 both give 1000. The field is 5 wide:
    // shorter numbers are padded after the dot, while 10000 already fills it and loses its dot, so
    // the move text stays at column 19.
    const std::vector<Case> cases = {{1, "1.   "},    {2, "1.   "},    {23, "12.  "},
                                     {24, "12.  "},   {245, "123. "},  {1999, "1000."},
                                     {2000, "1000."}, {20000, "10000"}};
    for (const Case& c : cases) {
        G.PlyCount = c.plyCount;
        RecordMove("h", "2", "h", "3", "", PlayerColour());
    }
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(lines[i], "  PLAYER:" + Blanks(5) + cases[i].number + "h2-h3" + Blanks(32))
            << "ply " << cases[i].plyCount;
}

TEST_F(GameRecordTest, CommentLinesHaveNoNumberAndAnyOtherColourIsAComment) {
    G.PlyCount = 7;
    G.GamePhase = 2;
    G.MoveScore = 40;
    // These colours match neither base plus 14, which makes the lines comments. The text then
    // starts at column 14, where a move line has its number, and neither the ply nor the score of
    // 40 is written, though the score is still reset.
    RecordMove("", "", "", "", "Turn.", 54);
    RecordMove("", "", "", "", "S++/3", 74);
    RecordMove("", "", "", "", " End", 94);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " COMMENT:" + Blanks(5) + "Turn." + Blanks(9) + Blanks(28));
    EXPECT_EQ(lines[1], " COMMENT:" + Blanks(5) + "S++/3" + Blanks(9) + Blanks(28));
    EXPECT_EQ(lines[2], " COMMENT:" + Blanks(5) + " End" + Blanks(10) + Blanks(28));
    EXPECT_EQ(G.MoveScore, 0);
}

// With equal bases one colour fits both sides, so the result depends on the order of the two
// comparisons: the player's must come first.
TEST_F(GameRecordTest, PlayerColourWinsWhenBothBasesGiveTheSameColour) {
    G.ComputerColourBase = G.PlayerColourBase;
    G.PlyCount = 1;
    RecordMove("d", "2", "d", "4", "", PlayerColour());
    EXPECT_EQ(OnlyLine().substr(0, 9), "  PLAYER:");
}

TEST_F(GameRecordTest, MoveColumnSlidesDownTenPixelsOverTenClockTicksAndShowsOnlyTheMove) {
    // Each row gets its own non-zero colour, here y + 1, so a row that lands in the wrong place or
    // is blanked shows up below.
    for (int y = 27; y <= 189; ++y)
        SetPixel(20, y, y % 200 + 1);
    SetPixel(100, 100, 7); // outside the column: untouched
    G.PlyCount = 1;
    const float before = TimeOfDay();
    RecordMove("e", "2", "e", "4", "", PlayerColour());
    const float after = TimeOfDay();
    // Ten one-pixel steps have nine waits between them, each one tick of 1/18.2 second, about 0.49
    // seconds in all. The 0.01 allows for the coarse float clock value.
    EXPECT_GE(after - before, 9 / 18.2f - 0.01f) << "one step per tick after the first";
    for (int y = 40; y <= 189; ++y)
        ASSERT_EQ(ReadPixel(20, y + 10), y % 200 + 1) << "row " << y;
    EXPECT_EQ(ReadPixel(100, 100), 7);
    // The move text, five characters, is drawn at text row 5 from column 1.
    int lit = 0;
    // Character cells are 8 pixels square, so text row 5 covers pixel rows 32 to 39 and five
    // characters cover x from 0 to 39.
    for (int y = 32; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            lit += ReadPixel(x, y) != 0;
    EXPECT_GT(lit, 0);
    // x from 48 to 55 is the seventh character cell, which would be lit if more of the line than
    // the move were drawn.
    for (int y = 32; y < 40; ++y)
        for (int x = 48; x < 56; ++x)
            EXPECT_EQ(ReadPixel(x, y), 0);
}

TEST_F(GameRecordTest, StartBlockWithEmptyCommandLineReplacesTheOldRecord) {
    // The other writers add to the record, but the start block begins a new one. The old line
    // would otherwise come first and make five lines.
    WriteFile("lastgame.txt", "an old game\r\n");
    WriteStartBlock("");
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " PROGRAM:     MORVELIN.EXE");
    EXPECT_EQ(lines[1], " VERSION:     v:6.8");
    EXPECT_EQ(lines[2], "   PARAM:" + Blanks(5));
    // No clock is set in this test, so the stamp is the one the headless backend starts with after
    // the fixture's reset.
    EXPECT_EQ(lines[3], "   START:" + Blanks(5) + "01-02-2026" + Blanks(4) + "10:00:00");
}

TEST_F(GameRecordTest, ParametersAreUpperCasedWithLeadingBlanksRemoved) {
    // Only the leading blanks go; the double blank between the parameters stays. The last letter
    // is outside ASCII and must keep its bytes, so upper-casing may touch a to z alone.
    WriteStartBlock("   -fast  Level=3 ä");
    EXPECT_EQ(RecordLines()[2], "   PARAM:     -FAST  LEVEL=3 ä");
}

TEST_F(GameRecordTest, DatedLinesAndTheSpeedLine) {
    HeadlessSetClock(13 * 3600 + 4 * 60 + 5, 12, 31, 2026);
    // A step of 0 stops the clock, so four lines written one after another can share one expected
    // stamp.
    HeadlessSetClockStep(0);
    WriteContinueLine();
    WriteSetupLine();
    WriteEndLine();
    WriteBrakeLine();
    // With no measured speed there is no line: two calls of WriteSpeedLine leave a single SPEED
    // line. The second value is a power of two, so its reciprocal is exactly 4096 with no
    // rounding.
    G.SecondsPerPosition = 0;
    WriteSpeedLine();
    G.SecondsPerPosition = 1.0 / 4096;
    WriteSpeedLine();
    const std::string stamp = Blanks(5) + "12-31-2026" + Blanks(4) + "13:04:05";
    const std::vector<std::string> expected = {"CONTINUE:" + stamp, "   SETUP:" + stamp,
                                               "     END:" + stamp, "   BRAKE:" + stamp,
                                               "   SPEED:" + Blanks(5) + " 4096 moves/sek."};
    EXPECT_EQ(RecordLines(), expected);
}

TEST_F(GameRecordTest, DiagramOfTheStartPosition) {
    WriteBoardDiagram();
    const std::string rule = "         +---+---+---+---+---+---+---+---+";
    const std::string letters = "           A   B   C   D   E   F   G   H";
    const std::string empty = "         |   |   |   |   |   |   |   |   |";
    // The diagram is 22 lines: three of legend, the letters, the top edge, eight rows each
    // followed by a rule, and the letters again. The first board row is therefore at index 5 and
    // the rows are two apart.
    const std::vector<std::string> expected = {"           c=Computer      p=Player",
                                               "           P=PAWN N=KNIGHT B=BISHOP",
                                               "           R=ROOK Q=QUEEN  K=KING",
                                               letters,
                                               "   BOARD:+---+---+---+---+---+---+---+---+",
                                               "         |cR |cN |cB |cQ |cK |cB |cN |cR | 8",
                                               rule,
                                               "         |cP |cP |cP |cP |cP |cP |cP |cP | 7",
                                               rule,
                                               empty + " 6",
                                               rule,
                                               empty + " 5",
                                               rule,
                                               empty + " 4",
                                               rule,
                                               empty + " 3",
                                               rule,
                                               "         |pP |pP |pP |pP |pP |pP |pP |pP | 2",
                                               rule,
                                               "         |pR |pN |pB |pQ |pK |pB |pN |pR | 1",
                                               rule,
                                               letters};
    EXPECT_EQ(RecordLines(), expected);
}

TEST_F(GameRecordTest, DiagramAfterSideChangesRunsFromHToAAndFromOneDown) {
    // 1.e4 played, the player now has black: the board is stored turned and
    // the computer's pawn stands on column 4, row 4 with its mark behind it.
    SetUpPosition(AfterKingsPawn, 1);
    // The blank third row below proves something only if a mark really stands there, so this is
    // checked before the diagram is written.
    ASSERT_EQ(Cell(4, 6), -EnPassantMark);
    WriteBoardDiagram();
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 22u);
    const std::string letters = "           H   G   F   E   D   C   B   A";
    EXPECT_EQ(lines[3], letters);
    EXPECT_EQ(lines[21], letters);
    EXPECT_EQ(lines[5], "         |cR |cN |cB |cK |cQ |cB |cN |cR | 1");
    EXPECT_EQ(lines[7], "         |cP |cP |cP |   |cP |cP |cP |cP | 2");
    EXPECT_EQ(lines[9], "         |   |   |   |   |   |   |   |   | 3") << "a mark is no piece";
    // Rows are two lines apart from index 5, so index 11 is the fourth row. Counting from H, the
    // e-file is the fourth column.
    EXPECT_EQ(lines[11], "         |   |   |   |cP |   |   |   |   | 4");
    EXPECT_EQ(lines[19], "         |pR |pN |pB |pK |pQ |pB |pN |pR | 8");
}

TEST_F(GameRecordTest, DoubleNumberText) {
    struct Case {
        double value;
        std::string text;
    };
    // A number that is not negative gets a blank where the minus would stand, and the zero before
    // the point is dropped. At most 16 digits are kept. The value ending in 993 is 2 to the power
    // 53 plus 1, which a double cannot hold, so the literal is already 992 before the call.
    // Negative zero is written as plain zero.
    const std::vector<Case> cases = {{0, " 0"},
                                     {2345, " 2345"},
                                     {-7, "-7"},
                                     {0.5, " .5"},
                                     {-0.25, "-.25"},
                                     {1.25, " 1.25"},
                                     {1.0 / 3, " .3333333333333333"},
                                     {2.0 / 3, " .6666666666666666"},
                                     {1234567.125, " 1234567.125"},
                                     {9007199254740993.0, " 9007199254740992"},
                                     {1e20, " 1D+20"},
                                     {-0.0, " 0"}};
    for (const Case& c : cases)
        EXPECT_EQ(DoubleNumberText(c.value), c.text) << c.value;
}

// Several errno values share one number: no space, a used-up quota and the file size limit all
// give 61. The mapping needs neither files nor a game, so this is a plain TEST without the
// fixture.
TEST(FailureNumbers, ErrnoValuesMapToTheErrorScreenNumbers) {
    struct Case {
        int error;
        int16_t number;
    };
    const std::vector<Case> cases = {{ENOSPC, 61}, {EDQUOT, 61},       {EFBIG, 61},   {EACCES, 70},
                                     {EPERM, 70},  {EROFS, 70},        {EIO, 57},     {EMFILE, 67},
                                     {ENFILE, 67}, {ENOENT, 76},       {ENOTDIR, 76}, {EISDIR, 75},
                                     {ENOMEM, 7},  {ENAMETOOLONG, 52}, {ENXIO, 68},   {ELOOP, 75}};
    for (const Case& c : cases)
        EXPECT_EQ(FailureNumberFromErrno(c.error), c.number) << c.error;
}

// FailureOf takes a pointer to a function without parameters. Writers that have parameters need a
// wrapper such as this one, while WriteBoardDiagram and the dated lines are passed directly.
void WriteAStartBlock() {
    WriteStartBlock("");
}

void WriteAMove() {
    RecordMove("e", "2", "e", "4", "", static_cast<int16_t>(G.PlayerColourBase + 14));
}

TEST_F(GameRecordTest, RecordThatIsADirectoryIsPathFileAccessError) {
    // A directory of that name refuses to be opened for writing whoever runs the test, while
    // permission bits would not stop root.
    std::filesystem::create_directory("lastgame.txt");
    EXPECT_EQ(FailureOf(WriteAMove), 75);
    EXPECT_EQ(FailureOf(WriteAStartBlock), 75);
    EXPECT_EQ(FailureOf(WriteBoardDiagram), 75);
    EXPECT_EQ(FailureOf(WriteBrakeLine), 75);
}

TEST_F(GameRecordTest, FullDiskIsDiskFull) {
    // Opening /dev/full succeeds and writing to it fails with ENOSPC. The writer must therefore
    // notice a failure that comes as late as the flush of its buffer, not just a failed open.
    std::filesystem::create_symlink("/dev/full", "lastgame.txt");
    EXPECT_EQ(FailureOf(WriteAMove), 61);
    EXPECT_EQ(FailureOf(WriteContinueLine), 61);
    EXPECT_EQ(FailureOf(WriteBoardDiagram), 61);
}

TEST_F(GameRecordTest, FileSizeLimitReachedIsDiskFull) {
    WriteStartBlock("");
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write that exceeds the limit
    // fails with EFBIG instead, which maps to 61.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Ten bytes are fewer than the diagram's first line, so the write is sure to hit the limit.
    // Only the soft limit is lowered, because an ordinary user could not raise the hard one again.
    tight.rlim_cur = FileText("lastgame.txt").size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const int16_t number = FailureOf(WriteBoardDiagram);
    // The limit and the signal handler belong to the whole process, so both are put back before
    // anything is checked or reported.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(number, 61);
}

TEST_F(GameRecordTest, VanishedCurrentDirectoryIsPathNotFound) {
    std::filesystem::create_directory(scratch_.Path() / "gone");
    std::filesystem::current_path(scratch_.Path() / "gone");
    // The process still stands in the directory that is removed here. Creating a file by relative
    // name then fails with ENOENT, which maps to 76.
    ASSERT_EQ(rmdir((scratch_.Path() / "gone").c_str()), 0);
    const int16_t number = FailureOf(WriteSetupLine);
    // The working directory must be valid again before the test ends, as the fixture and later
    // tests use relative names.
    std::filesystem::current_path(scratch_.Path());
    EXPECT_EQ(number, 76);
}

} // namespace
