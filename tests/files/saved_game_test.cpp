// SPDX-License-Identifier: GPL-3.0-or-later
// The saved game: the byte layout, what a load restores for each flag, the
// version check, damaged and impossible files, and a save that fails.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "files_fixture.h"
#include "platform/keys.h"
#include "shell/game_loop.h"
#include "support/positions.h"

namespace {

// Most tests here follow one path: set up the global state G, write it to tilanne.bin with
// SaveGame, often change bytes of the file, put another position into G, call LoadSavedGame and
// compare. The position set in between matters, because without it a load that did nothing would
// look like a success. Later tests replace the file with a pipe, a directory or an unreadable
// file, limit its size, or run the whole program to see what a start does with it.
class SavedGameTest : public FilesFixture {
  protected:
    static std::vector<uint8_t> Bytes() {
        const std::string text = FileText("tilanne.bin");
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    // Words are stored low byte first and are signed: bytes 2C 01 give 300, and FF FF give -1.
    // Reading past the end throws through at() instead of returning rubbish.
    static int16_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
        return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
    }
    // Overwrites a word in place and cannot lengthen the file. The value is made unsigned before
    // the shift, so -1 becomes FF FF.
    static void SetWord(std::vector<uint8_t>& bytes, size_t offset, int16_t value) {
        bytes.at(offset) = static_cast<uint8_t>(value & 0xFF);
        bytes.at(offset + 1) = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
    }
    static void Write(const std::vector<uint8_t>& bytes) {
        WriteFile("tilanne.bin", std::string(bytes.begin(), bytes.end()));
    }
    // Squares are stored column by column, eight words to a column, after six header words. Column
    // 5, row 6 is at 12 + 64 + 10 = 86, and the last square is at 138, just before the cursor at
    // 140.
    static size_t SquareOffset(int col, int row) { return 12 + 16 * (col - 1) + 2 * (row - 1); }

    // A game in progress after 1.e4 e5 with the computer's double step
    // mark standing, some history, a selection and a lost right.
    static void MidGame() {
        SetUpPosition("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 0);
        G.SideToMove = 1;
        G.CursorCol = 2;
        G.CursorRow = 7;
        G.SelectedCol = 6;
        G.SelectedRow = 3;
        G.LastCaptured = SelectionMarker;
        G.GamePhase = 0;
        G.PlyCount = 2;
        // Has to agree with the mark that the e6 of the FEN puts on column 5, row 6. A file whose
        // column and mark differ is refused on loading.
        G.ComputerMarkCol = 5;
        // The right at side 1, direction 1 is the last of the nine castling words, at offset 164.
        // Clearing it gives the rights an uneven pattern, so a mix-up of their order would show.
        CastleRightOf(1, 1) = 0;
        G.LastComputerMove[0] = 5;
        G.LastComputerMove[1] = 7;
        G.LastComputerMove[2] = 5;
        G.LastComputerMove[3] = 5;
        G.HistoryCount = 3;
        // Every word gets a different value, some of them negative, so a shifted, swapped or
        // unsigned word cannot pass unnoticed. Entries count from 1.
        for (int entry = 1; entry <= 3; ++entry)
            for (int word = 0; word < HistoryWords; ++word)
                G.PositionHistory[entry][word] = static_cast<int16_t>(entry * 1000 - word * 77);
        G.MoveText = "e2e4e7e5";
        G.SolveCounter = 3;
        // Both differ from the 20 and 0 that a newly set up game has, so finding them after a load
        // proves that they came from the file.
        G.PlayerColourBase = 60;
        G.ComputerColourBase = 100;
    }

    // Compares whole arrays, the frame around the board and unused history entries included.
    // SideToMove, MateMoveLimit and SolverWidth are not compared, so tests that depend on them
    // have to check them separately.
    static void ExpectSameGame(const GameState& a, const GameState& b) {
        EXPECT_EQ(std::memcmp(a.Board, b.Board, sizeof a.Board), 0);
        EXPECT_EQ(a.PlayerIsBlack, b.PlayerIsBlack);
        EXPECT_EQ(a.PlayerColourBase, b.PlayerColourBase);
        EXPECT_EQ(a.ComputerColourBase, b.ComputerColourBase);
        EXPECT_EQ(a.SolveCounter, b.SolveCounter);
        EXPECT_EQ(a.CursorCol, b.CursorCol);
        EXPECT_EQ(a.CursorRow, b.CursorRow);
        EXPECT_EQ(a.SelectedCol, b.SelectedCol);
        EXPECT_EQ(a.SelectedRow, b.SelectedRow);
        EXPECT_EQ(std::memcmp(a.CastleRight, b.CastleRight, sizeof a.CastleRight), 0);
        EXPECT_EQ(a.GamePhase, b.GamePhase);
        EXPECT_EQ(a.PlayerMarkCol, b.PlayerMarkCol);
        EXPECT_EQ(a.ComputerMarkCol, b.ComputerMarkCol);
        EXPECT_EQ(a.PlyCount, b.PlyCount);
        EXPECT_EQ(a.LastCaptured, b.LastCaptured);
        EXPECT_EQ(std::memcmp(a.LastComputerMove, b.LastComputerMove, sizeof a.LastComputerMove),
                  0);
        EXPECT_EQ(a.HistoryCount, b.HistoryCount);
        EXPECT_EQ(std::memcmp(a.PositionHistory, b.PositionHistory, sizeof a.PositionHistory), 0);
        EXPECT_EQ(a.MoveText, b.MoveText);
        EXPECT_EQ(a.ModeText, b.ModeText);
    }
};

// The 186 bytes are 93 words: 6 in the header, 64 squares, 4 for cursor and selection, 9 castling
// words, 5 for phase, marks, plies and capture, 4 for the last computer move and the history
// count. Each move text character takes a word, so eight characters add 16 bytes.
TEST_F(SavedGameTest, NewGameWithoutHistoryIs186BytesPlusTwoPerMoveTextCharacter) {
    SaveGame(1);
    EXPECT_EQ(Bytes().size(), 186u);
    G.MoveText = "d2d4g8f6";
    SaveGame(1);
    EXPECT_EQ(Bytes().size(), 186u + 16u);
}

TEST_F(SavedGameTest, LayoutOfEveryField) {
    MidGame();
    G.PlayerIsBlack = 0;
    G.ModeText = SolveModeText;
    SaveGame(1);
    EXPECT_EQ(G.ModeText, "v:6.8") << "saving sets the version text";
    const std::vector<uint8_t> b = Bytes();
    // Three history entries of 34 bytes make 102, and the eight characters of "e2e4e7e5" make 16,
    // 304 bytes in all.
    ASSERT_EQ(b.size(), 186u + 102u + 16u);
    EXPECT_EQ(Word(b, 0), 0);
    EXPECT_EQ(Word(b, 2), 60);
    EXPECT_EQ(Word(b, 4), 100);
    EXPECT_EQ(Word(b, 6), 1);
    // The format number, made from the version text "v:6.8".
    EXPECT_EQ(Word(b, 8), 68);
    EXPECT_EQ(Word(b, 10), 3);
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            EXPECT_EQ(Word(b, SquareOffset(col, row)), Cell(col, row)) << col << "," << row;
    EXPECT_EQ(Word(b, SquareOffset(5, 1)), King);
    EXPECT_EQ(Word(b, SquareOffset(5, 6)), -EnPassantMark);
    EXPECT_EQ(Word(b, 140), 2);
    EXPECT_EQ(Word(b, 142), 7);
    EXPECT_EQ(Word(b, 144), 6);
    EXPECT_EQ(Word(b, 146), 3);
    // Three words for each side value from -1 to 1, ordered by direction. The computer's pair
    // stands at indexes 0 and 2, the player's at 6 and 8, where the last is the right that MidGame
    // cleared. The middle three hold other values, and the 0 at index 3 stands for the player
    // being to move.
    const int16_t rights[9] = {1, 0, 1, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Word(b, 148 + 2 * i), rights[i]) << "right " << i;
    EXPECT_EQ(Word(b, 166), 0);
    EXPECT_EQ(Word(b, 168), G.PlayerMarkCol);
    EXPECT_EQ(Word(b, 170), 5);
    EXPECT_EQ(Word(b, 172), 2);
    EXPECT_EQ(Word(b, 174), SelectionMarker);
    EXPECT_EQ(Word(b, 176), 5);
    EXPECT_EQ(Word(b, 178), 7);
    EXPECT_EQ(Word(b, 180), 5);
    EXPECT_EQ(Word(b, 182), 5);
    EXPECT_EQ(Word(b, 184), 3);
    // Entries follow each other without gaps: the second begins at 186 + 34 = 220, and the move
    // text at 186 + 102 = 288.
    for (int entry = 1; entry <= 3; ++entry)
        for (int word = 0; word < HistoryWords; ++word)
            EXPECT_EQ(Word(b, 186 + 34 * (entry - 1) + 2 * word), G.PositionHistory[entry][word]);
    for (size_t i = 0; i < G.MoveText.size(); ++i)
        EXPECT_EQ(Word(b, 288 + 2 * i), G.MoveText[i]);
}

// The move text has no fixed place, as it begins where the history ends. Here 186 + 3 * 34 gives
// 288, and four characters bring the end to 296.
TEST_F(SavedGameTest, ThreeHistoryEntriesAndE2e4Give296BytesWithEAtOffset288) {
    G.HistoryCount = 3;
    G.MoveText = "e2e4";
    SaveGame(1);
    const std::vector<uint8_t> b = Bytes();
    EXPECT_EQ(b.size(), 296u);
    EXPECT_EQ(Word(b, 288), 101);
}

TEST_F(SavedGameTest, ResumedGameComesBackWhole) {
    MidGame();
    SaveGame(1);
    // Copied after the save, because SaveGame itself changes ModeText.
    const GameState saved = G;
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    ExpectSameGame(G, saved);
    EXPECT_EQ(G.SideToMove, 1) << "not stored: the player is to move";
}

TEST_F(SavedGameTest, GameWithThePlayerOnBlackComesBackTurned) {
    SetUpPosition(AfterKingsPawn, 1);
    G.PlyCount = 1;
    G.MoveText = "e2e4";
    // On the turned board White's e-file is column 9 - 5 = 4, and the pawn that made the double
    // step is the computer's.
    G.ComputerMarkCol = 4;
    SaveGame(1);
    const GameState saved = G;
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    ExpectSameGame(G, saved);
}

// With flag 0 no position is taken over. The player had Black, so the two colour bases change
// places, 40 and 80 coming back as 80 and 40, and the next game has the player on White. The solve
// counter comes along but does not change the mode text, though 120 would do so in a resumed game.
TEST_F(SavedGameTest, FlagZeroWithThePlayerOnBlackGivesWhiteAndTheColoursBack) {
    SetUpPosition(AfterKingsPawn, 1);
    G.PlayerColourBase = 40;
    G.ComputerColourBase = 80;
    G.PlyCount = 9;
    G.SolveCounter = 120;
    SaveGame(0);
    SetUpPosition(InitialFen, 0);
    const GameState fresh = G;
    LoadSavedGame();
    EXPECT_EQ(G.PlayerIsBlack, 0);
    EXPECT_EQ(G.PlayerColourBase, 80);
    EXPECT_EQ(G.ComputerColourBase, 40);
    EXPECT_EQ(G.SolveCounter, 120);
    EXPECT_EQ(G.ModeText, "v:6.8") << "only a resumed game switches the mode";
    EXPECT_EQ(std::memcmp(G.Board, fresh.Board, sizeof G.Board), 0);
    EXPECT_EQ(G.PlyCount, 0);
}

// Flag 2 stands for values other than 0 and 1. The colour bases come back as they were saved, and
// the board, move text and history stay those of the fresh game.
TEST_F(SavedGameTest, OtherFlagsKeepOnlyTheColours) {
    MidGame();
    SaveGame(2);
    SetUpPosition(InitialFen, 0);
    const GameState fresh = G;
    LoadSavedGame();
    EXPECT_EQ(G.PlayerColourBase, 60);
    EXPECT_EQ(G.ComputerColourBase, 100);
    EXPECT_EQ(std::memcmp(G.Board, fresh.Board, sizeof G.Board), 0);
    EXPECT_EQ(G.MoveText, "");
    EXPECT_EQ(G.HistoryCount, 0);
}

// The last three characters are read as a decimal number and multiplied by ten, so "6.8" gives 68
// and "612" gives 6120. "v:10.5" loses its first digit and gives 5, and text that is no number
// gives 0.
TEST_F(SavedGameTest, FormatNumberComesFromTheLastThreeCharacters) {
    EXPECT_EQ(FormatNumberOf("v:6.8"), 68);
    EXPECT_EQ(FormatNumberOf("v:6.7"), 67);
    EXPECT_EQ(FormatNumberOf("v:7.0"), 70);
    EXPECT_EQ(FormatNumberOf("v:612"), 6120);
    EXPECT_EQ(FormatNumberOf("v:10.5"), 5);
    EXPECT_EQ(FormatNumberOf("Solve"), 0);
    EXPECT_EQ(FormatNumberOf(""), 0);
}

// The notice and the end of the program that follow are the shell's.
TEST_F(SavedGameTest, OtherFormatIsDeletedAndReported) {
    SaveGame(1);
    std::vector<uint8_t> b = Bytes();
    // Everything else in the file is valid, so the format number 67 in place of 68 is what gets it
    // deleted.
    SetWord(b, 8, 67);
    Write(b);
    SetUpPosition(InitialFen, 0);
    const GameState fresh = G;
    EXPECT_EQ(LoadSavedGame(), SavedGameLoad::OtherFormat);
    EXPECT_FALSE(std::filesystem::exists("tilanne.bin"));
    ExpectSameGame(G, fresh);
}

TEST_F(SavedGameTest, ShortOrMissingFileChangesNothing) {
    MidGame();
    SaveGame(1);
    std::vector<uint8_t> b = Bytes();
    // One byte less than the fixed part, which is the least a file must have to be used.
    b.resize(185);
    Write(b);
    SetUpPosition(InitialFen, 0);
    const GameState fresh = G;
    LoadSavedGame();
    ExpectSameGame(G, fresh);

    std::filesystem::remove("tilanne.bin");
    LoadSavedGame();
    ExpectSameGame(G, fresh);
    EXPECT_TRUE(std::filesystem::exists("tilanne.bin")) << "opening creates it empty";
    EXPECT_EQ(std::filesystem::file_size("tilanne.bin"), 0u);
}

TEST_F(SavedGameTest, FixedPartAloneRestoresThePositionAndAnEmptyMoveText) {
    MidGame();
    G.HistoryCount = 0;
    // Setting the count to 0 would not be enough, since ExpectSameGame compares the whole array
    // and would find the old entries.
    std::memset(G.PositionHistory, 0, sizeof G.PositionHistory);
    G.MoveText.clear();
    SaveGame(1);
    ASSERT_EQ(Bytes().size(), 186u);
    const GameState saved = G;
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    ExpectSameGame(G, saved);
}

TEST_F(SavedGameTest, FileEndingInsideTheHistoryDropsTheHistoryAndKeepsTheMoveText) {
    MidGame();
    G.SolveCounter = 100;
    SaveGame(1);
    const GameState saved = G;
    std::vector<uint8_t> b = Bytes();
    // Leaves one whole history entry and five words of the second while the count still says
    // three. Even the whole entry is dropped, but the fixed part has been read by then and is
    // kept.
    b.resize(186 + 34 + 10);
    Write(b);
    SetUpPosition(InitialFen, 0);
    // Left in place to show that the load stops before the move text: it is neither replaced nor
    // cleared. Solve counter 100 would otherwise have switched the mode text to "Solve".
    G.MoveText = "d2d4";
    LoadSavedGame();
    EXPECT_EQ(G.HistoryCount, 0);
    EXPECT_EQ(std::memcmp(G.Board, saved.Board, sizeof G.Board), 0);
    EXPECT_EQ(G.CursorCol, saved.CursorCol);
    EXPECT_EQ(G.PlyCount, saved.PlyCount);
    EXPECT_EQ(G.SolveCounter, 100);
    EXPECT_EQ(G.MoveText, "d2d4");
    EXPECT_EQ(G.ModeText, "v:6.8") << "the mode is set only after the move text";
}

TEST_F(SavedGameTest, SolveCounterOfHundredOrMoreShowsSolve) {
    // 99 and 100 lie on either side of the limit, and 250 shows that larger values count as well.
    for (int16_t counter : {int16_t{99}, int16_t{100}, int16_t{250}}) {
        MidGame();
        G.SolveCounter = counter;
        SaveGame(1);
        SetUpPosition(InitialFen, 0);
        LoadSavedGame();
        EXPECT_EQ(G.ModeText, counter >= 100 ? "Solve" : "v:6.8") << counter;
    }
}

TEST_F(SavedGameTest, MoveTextKeepsOnlySquareLettersAndDigits) {
    MidGame();
    G.MoveText = "e2e4xxxx";
    SaveGame(1);
    std::vector<uint8_t> b = Bytes();
    // Has the low byte of 'e' but a high byte of 1, so a reader that looked at the low byte alone
    // would take it for a square letter.
    b.push_back(static_cast<uint8_t>('e' & 0xFF));
    b.push_back(1); // 'e' + 256: not a character code
    // Just outside what is allowed: i comes after h, 9 after 8, 0 before 1, and A is a capital.
    // The valid 'c' added after them shows that reading goes on past a refused word.
    for (char c : std::string("i9A0")) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
    }
    b.push_back(static_cast<uint8_t>('c'));
    b.push_back(0);
    b.push_back(0); // an odd last byte
    Write(b);
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    EXPECT_EQ(G.MoveText, "e2e4c");
}

// The file does hold the text, since SaveGame writes it whatever the ply count. It is the load
// that skips it when the count is 0.
TEST_F(SavedGameTest, MoveTextIsNotReadBeforeTheFirstMove) {
    MidGame();
    G.PlyCount = 0;
    SaveGame(1);
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    EXPECT_EQ(G.MoveText, "");
}

// No other position is set in between, so G still has its own text. Appending to it would give
// "e2e4e7e5" twice over.
TEST_F(SavedGameTest, ReloadIntoARunningGameReplacesTheMoveText) {
    MidGame();
    SaveGame(1);
    LoadSavedGame();
    EXPECT_EQ(G.MoveText, "e2e4e7e5");
}

// A file SaveGame could not have written is ignored as a whole.
TEST_F(SavedGameTest, ImpossibleContentIsIgnoredEntirely) {
    // Each case names the words to overwrite in a good file as pairs of offset and value. Two are
    // given where one change alone would break a second rule as well and hide the one being
    // tested.
    struct Case {
        std::string what;
        std::vector<std::pair<size_t, int16_t>> words;
    };
    const size_t kingSquare = SquareOffset(5, 1);
    // All build on the MidGame file. Putting 100 at offset 2 makes both colour bases equal, as the
    // other is 100 already. The player's mark on row 4 comes with column 1 at offset 168, so the
    // row is what is wrong. For mark column -1 the mark itself is cleared too, so that it cannot
    // cause the refusal.
    const std::vector<Case> cases = {
        {"player on a colour that is not 0 or 1", {{0, 2}}},
        {"colour base not a multiple of 20", {{2, 30}}},
        {"colour base above 120", {{4, 140}}},
        {"negative colour base", {{2, -20}}},
        {"equal colour bases", {{2, 100}}},
        {"square code 8", {{SquareOffset(1, 4), 8}}},
        {"square code -8", {{SquareOffset(1, 4), -8}}},
        {"border code on a square", {{SquareOffset(1, 4), BorderCode}}},
        {"second player king", {{SquareOffset(1, 4), King}}},
        {"second computer king", {{SquareOffset(1, 4), -King}}},
        {"no player king", {{kingSquare, 0}}},
        {"no computer king", {{SquareOffset(5, 8), 0}}},
        {"player pawn on row 8", {{SquareOffset(1, 8), Pawn}}},
        {"computer pawn on row 1", {{SquareOffset(1, 1), -Pawn}}},
        {"player mark off row 3", {{SquareOffset(1, 4), EnPassantMark}, {168, 1}}},
        {"computer mark in another column", {{170, 4}}},
        {"second computer mark", {{SquareOffset(1, 6), -EnPassantMark}}},
        {"cursor column 0", {{140, 0}}},
        {"cursor row 9", {{142, 9}}},
        {"selection half set", {{144, 4}, {146, 0}}},
        {"selection off the board", {{144, 9}}},
        {"mark column 9", {{168, 9}}},
        {"mark column -1", {{170, -1}, {SquareOffset(5, 6), 0}}},
        {"castling right 2", {{148, 2}}},
        {"right between the computer's corners set", {{150, 1}}},
        {"right between the player's corners set", {{162, 1}}},
        {"side to move word 1", {{154, 1}}},
        {"side to move word -2", {{154, -2}}},
        {"mate move limit 10", {{156, 10}}},
        {"negative solver width", {{158, -1}}},
        {"game phase 5", {{166, 5}}},
        {"negative ply count", {{172, -1}}},
        {"captured code 50", {{174, 50}}},
        {"last computer move off the board", {{178, 9}}},
        {"history count 201", {{184, 201}}},
        {"negative history count", {{184, -1}}},
        {"history count far too large", {{184, 32767}}},
    };
    MidGame();
    SaveGame(1);
    const std::vector<uint8_t> good = Bytes();
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        for (const auto& [offset, value] : c.words)
            SetWord(b, offset, value);
        Write(b);
        SetUpPosition(InitialFen, 0);
        // A text that the file does not hold. It would be lost if the load cleared anything before
        // it had checked the whole file.
        G.MoveText = "a2a3";
        const GameState fresh = G;
        LoadSavedGame();
        SCOPED_TRACE(c.what);
        ExpectSameGame(G, fresh);
    }
    // The same mutations with flag 0 touch only what such a file gives.
    std::vector<uint8_t> b = good;
    // With flag 0 the squares no longer matter but the colour bases do. As 30 is not a multiple of
    // 20, the fresh 20 and 0 stay, and the solve counter 3 in the file is not taken either.
    SetWord(b, 6, 0);
    SetWord(b, 2, 30);
    Write(b);
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    EXPECT_EQ(G.PlayerColourBase, 20);
    EXPECT_EQ(G.ComputerColourBase, 0);
    EXPECT_EQ(G.SolveCounter, 0);
}

TEST_F(SavedGameTest, KingInCheckOnResumingIsToMove) {
    // Left right after the player gave check: resuming with the player to
    // move would let him take the king, so the computer answers first.
    SetUpPosition("rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 1", 0);
    // Overrides the side given by the FEN, so the file says that the player is to move. The check
    // is made afterwards by changing its bytes: with f7 empty, the queen on h5 reaches e8.
    G.SideToMove = 1;
    SaveGame(1);
    std::vector<uint8_t> b = Bytes();
    // Open the diagonal to the king: f7 pawn away.
    SetWord(b, SquareOffset(6, 7), 0);
    Write(b);
    SetUpPosition(InitialFen, 0);
    LoadSavedGame();
    EXPECT_EQ(Cell(6, 7), 0);
    EXPECT_EQ(Cell(8, 5), Queen);
    // The file named the player, but the king in check is the computer's, and this decides the
    // side.
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(ComputerInCheck(), 1);

    // With the computer to move already (Esc in the setup editor keeps the
    // side), the same position is a plain check.
    Write(b);
    G.SideToMove = -1;
    LoadSavedGame();
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(Cell(6, 7), 0);
}

TEST_F(SavedGameTest, NewestHistoryEntryTellsWhoIsToMoveInAFileWithoutTheSideWord) {
    // Left right after the player's e2-e4 by a version that did not store
    // the side: the history's newest entry is the stored position with the
    // computer to move, so the computer answers.
    auto saveWithoutSideWord = [] {
        SaveGame(1);
        std::vector<uint8_t> b = Bytes();
        // 0 also means that the player is to move, so a file without the side cannot be told by
        // this word alone. The load has to look at the history.
        SetWord(b, 154, 0);
        Write(b);
    };
    SetUpPosition(AfterKingsPawn, 0);
    G.PlyCount = 1;
    // Adds the present position, with the computer to move, as the newest history entry. That
    // entry is the only trace of the side once the word is cleared.
    RecordPosition();
    saveWithoutSideWord();
    SetUpPosition(InitialFen, 0);
    ASSERT_EQ(LoadSavedGame(), SavedGameLoad::PositionTaken);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(Cell(5, 3), EnPassantMark);

    // A history that does not end in the stored position says nothing: the
    // player is to move, as in every resumed game of such a version.
    SetUpPosition(AfterKingsPawn, 0);
    G.PlyCount = 1;
    RecordPosition();
    // Moves a pawn from a2 to a3 after the position was recorded, so the newest history entry no
    // longer matches the squares in the file.
    Cell(1, 2) = EmptySquare;
    Cell(1, 3) = Pawn;
    saveWithoutSideWord();
    SetUpPosition(InitialFen, 0);
    ASSERT_EQ(LoadSavedGame(), SavedGameLoad::PositionTaken);
    EXPECT_EQ(G.SideToMove, 1);
}

// The rules use castling words for sides -1 and 1, so the three for side 0 are free to hold other
// values. A file that has zeros there still loads, as zero is a valid value for each.
TEST_F(SavedGameTest, SpareCastlingWordsHoldTheSideToMoveAndTheMateBeingSolved) {
    struct Case {
        const char* What;
        int16_t SideToMove, SolveCounter, MateMoveLimit, SolverWidth;
        int16_t Words[3]; // at 154, 156, 158
    };
    // The side is stored as 0 for the player and -1 for the computer. SolverWidth 3 is written as
    // 0 in normal play, where the solve counter is 0, but is kept with a counter of 2 or 100 and
    // more.
    const Case cases[] = {
        {"the player to move in normal play", 1, 0, 0, 3, {0, 0, 0}},
        {"the computer to move in normal play", -1, 0, 0, 3, {-1, 0, 0}},
        {"a found mate played out", 1, 2, 0, 2, {0, 0, 2}},
        {"mate-solver mode, the computer to move", -1, 100, 3, 0, {-1, 3, 0}},
        {"mate-solver mode, the player to move", 1, 101, 2, 4, {0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // No side can castle here, so the words around the spare ones must be 0 and any value
        // found at 154 to 158 was put there for its own sake.
        SetUpPosition("8/8/r7/2q5/8/2k5/8/7K w - - 0 1", 0);
        G.PlyCount = 1;
        G.SideToMove = c.SideToMove;
        G.SolveCounter = c.SolveCounter;
        G.MateMoveLimit = c.MateMoveLimit;
        G.SolverWidth = c.SolverWidth;
        SaveGame(1);
        const std::vector<uint8_t> b = Bytes();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Word(b, 154 + 2 * i), c.Words[i]) << "offset " << 154 + 2 * i;
        EXPECT_EQ(Word(b, 150), 0);
        EXPECT_EQ(Word(b, 162), 0);

        SetUpPosition(InitialFen, 0);
        ASSERT_EQ(LoadSavedGame(), SavedGameLoad::PositionTaken);
        EXPECT_EQ(G.SideToMove, c.SideToMove);
        EXPECT_EQ(G.MateMoveLimit, c.Words[1]);
        EXPECT_EQ(G.SolverWidth, c.Words[2]);
        EXPECT_EQ(G.ModeText, c.SolveCounter >= 100 ? "Solve" : "v:6.8");
        for (int direction = -1; direction <= 1; ++direction)
            EXPECT_EQ(CastleRightOf(0, direction), 0) << "the rules never see the spare words";
    }
}

// One king in check can be explained by the side to move. Both at once cannot arise from legal
// play, so no choice of side would help and the file is ignored.
TEST_F(SavedGameTest, BothKingsInCheckIsRefused) {
    SetUpPosition(BareKings, 0);
    SaveGame(1);
    std::vector<uint8_t> b = Bytes();
    // A player's rook on e4 attacks the computer's king on e8,
    // and a computer rook on a1 attacks the player's king on e1.
    SetWord(b, SquareOffset(5, 4), Rook);
    SetWord(b, SquareOffset(1, 1), -Rook);
    Write(b);
    SetUpPosition(InitialFen, 0);
    const GameState fresh = G;
    LoadSavedGame();
    ExpectSameGame(G, fresh);
}

TEST_F(SavedGameTest, SetupEditorTraysInTheFrameNeitherBlockNorSurviveInTheSquares) {
    // The editor loads the saved game while its trays stand in the frame;
    // a tray rook beside a king must not count as a check.
    SetUpPosition(BareKings, 0);
    G.PlyCount = 20;
    G.GamePhase = 2;
    SaveGame(1);
    const GameState saved = G;
    SetUpPosition(InitialFen, 0);
    // Columns 0 and 9 are the frame beside the squares. They get the piece codes 1 to 6, negative
    // on the right, as the editor's trays have them.
    for (int16_t row = 1; row <= 6; ++row) {
        Cell(0, row) = row;
        Cell(9, row) = static_cast<int16_t>(-row);
    }
    G.SideToMove = 1;
    LoadSavedGame();
    EXPECT_EQ(G.PlyCount, 20);
    // Cell(col, row) is Board[col + 1][row + 1], because the frame starts below index 1. The saved
    // copy is a GameState of its own, so its array has to be indexed directly.
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            EXPECT_EQ(Cell(col, row), saved.Board[col + 1][row + 1]);
    for (int16_t row = 1; row <= 6; ++row) {
        EXPECT_EQ(Cell(0, row), row) << "the editor restores its own frame";
        EXPECT_EQ(Cell(9, row), -row);
    }
}

TEST_F(SavedGameTest, RefusedWriteKeepsTheOldSavedGame) {
    MidGame();
    SaveGame(1);
    const std::string old = FileText("tilanne.bin");
    // Makes the new file much longer than the limit: 186 + 40 * 34 + 32 * 2 = 1610 bytes against
    // 200. Since 200 lies beyond the fixed part, the write fails midway and not at its first byte.
    G.MoveText = "e2e4e7e5g1f3b8c6f1b5a7a6b5a4g8f6";
    G.HistoryCount = 40;
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default the signal for passing the size limit ends the process. When it is ignored, the
    // write returns an error that SaveGame can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = limit;
    // Lowers the soft limit alone. The hard limit stays, so the old value can be put back without
    // special rights.
    tight.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    int16_t number = 0;
    try {
        SaveGame(1);
    } catch (const RunTimeFailure& failure) {
        number = failure.Number;
    }
    // Limit and signal handler are put back before the checks, so that neither affects later
    // tests.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(number, 61);
    EXPECT_EQ(FileText("tilanne.bin"), old);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(SavedGameTest, SavedGameThatIsAPipeLoadsAsAbsentWithoutWaiting) {
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(mkfifo("tilanne.bin", 0600), 0);
    const GameState fresh = G;
    LoadSavedGame();
    ExpectSameGame(G, fresh);
    SaveGame(1);
    EXPECT_TRUE(std::filesystem::is_regular_file("tilanne.bin")) << "a save replaces the pipe";
}

// The program as a player starts it, with Esc Esc as the keys; the first
// line of the text screen it ends on.
std::string FirstTextLineOfARun() {
    // The reset comes first, as the keys given next have to be waiting when RunProgram starts
    // reading.
    HeadlessReset();
    HeadlessScriptKeys(std::vector<std::string>{"t", KeyText::Esc, KeyText::Esc});
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv);
    // A screen row is not a terminated string, so its length is given.
    const std::string line(TheScreen.TextChars[0], TextScreenColumns);
    // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
    // string.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST_F(SavedGameTest, SavedGameThatIsADirectoryIsARunTimeFailureAtLoadAndAtSave) {
    std::filesystem::create_directory("tilanne.bin");
    // Inside the program the failure ends on the error screen. Called directly, as below, SaveGame
    // throws it as a RunTimeFailure with the same number.
    EXPECT_EQ(FirstTextLineOfARun(), "Error nro: 75");
    EXPECT_TRUE(std::filesystem::is_directory("tilanne.bin"));
    int16_t number = 0;
    try {
        SaveGame(1);
    } catch (const RunTimeFailure& failure) {
        number = failure.Number;
    }
    EXPECT_EQ(number, 75);
}

// A saved game its player cannot read (mode 000, or another owner's file):
// the game must stop with the failure's number rather than start afresh and
// overwrite it at the next save. Root reads any file, so when the tests run
// as root the program runs in a child process as the unprivileged user
// nobody; the child reports the error screen's first line.
TEST_F(SavedGameTest, SavedGameThatCannotBeReadIsARunTimeFailureAndStaysAsItWas) {
    MidGame();
    SaveGame(1);
    // Read while the file is still readable, since after the chmod the test itself may be shut
    // out.
    const std::string saved = FileText("tilanne.bin");
    const bool root = geteuid() == 0;
    struct Case {
        const char* What;
        mode_t Mode;
    };
    std::vector<Case> cases = {{"mode 000", 0}};
    // Mode 0600 keeps the child out only if it runs as someone else than the owner, which takes
    // root to arrange.
    if (root) cases.push_back({"another owner's private file", 0600});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(chmod("tilanne.bin", c.Mode), 0);
        // Replacing a file by renaming needs write permission on the directory and not on the
        // file. With the directory open to all, a program that wrongly started afresh could
        // overwrite the saved game, and the test would notice.
        ASSERT_EQ(chmod(".", 0777), 0);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            const uid_t nobody = 65534;
            // The group has to be given up first, because after setuid the process has no right
            // left to change it.
            if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(2);
            const std::string line = FirstTextLineOfARun();
            if (write(pipeEnds[1], line.data(), line.size()) < 0) _exit(3);
            // Leaves with _exit so that the child does not run the exit handlers or flush the
            // buffers it copied from the test program.
            _exit(0);
        }
        // As long as the parent holds a writing end, read never reports the end of the pipe and
        // the loop below would wait for ever.
        close(pipeEnds[1]);
        std::string line;
        char buffer[256];
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            line.append(buffer, static_cast<size_t>(got));
        close(pipeEnds[0]);
        int status = 0;
        // Called after the pipe has been read to its end, so the child cannot be stuck writing
        // while the parent waits for it.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(line, "Error nro: 70");
        struct stat info {};
        ASSERT_EQ(stat("tilanne.bin", &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.Mode);
        // Makes the file readable for the comparison. The next case then sets its own mode.
        ASSERT_EQ(chmod("tilanne.bin", 0600), 0);
        EXPECT_EQ(FileText("tilanne.bin"), saved) << "the saved game is untouched";
    }
}

TEST_F(SavedGameTest, SavedGameWrittenIsAlwaysReadableAndWritableByItsOwner) {
    struct Case {
        const char* What;
        int OldMode; // -1: no file before
        mode_t Umask;
        mode_t Expected;
    };
    // An existing file's mode is kept, with reading and writing for the owner added: 0444 becomes
    // 0644, and 0660 keeps the group's write bit although the umask would take it. A new file
    // starts from 0666 less the umask, so 022 gives 0644, while 0777 leaves nothing but the
    // owner's 0600.
    const Case cases[] = {
        {"old file of mode 000", 0, 022, 0600},
        {"old file read-only", 0444, 022, 0644},
        {"old file shared with the group", 0660, 022, 0660},
        {"new file under a umask that takes everything", -1, 0777, 0600},
        {"new file under the usual umask", -1, 022, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DeleteFileIfPresent("tilanne.bin");
        if (c.OldMode >= 0) {
            WriteFile("tilanne.bin", "old");
            ASSERT_EQ(chmod("tilanne.bin", static_cast<mode_t>(c.OldMode)), 0);
        }
        // The umask belongs to the whole process, so it is put back straight after the save,
        // before anything else creates a file.
        const mode_t before = umask(c.Umask);
        SaveGame(1);
        umask(before);
        struct stat info {};
        ASSERT_EQ(stat("tilanne.bin", &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.Expected);
    }
    // The empty file the load creates where there is none, too.
    DeleteFileIfPresent("tilanne.bin");
    const mode_t before = umask(0777);
    LoadSavedGame();
    umask(before);
    struct stat info {};
    ASSERT_EQ(stat("tilanne.bin", &info), 0);
    // Looks at the owner's two bits alone, without which the next load or save would be refused.
    EXPECT_EQ(info.st_mode & 0600, 0600u);
}

// A save killed between writing its temporary file and the rename leaves a
// complete .tilanne.bin.XXXXXX.tmp behind; the next start removes it, and
// only names of that pattern that are regular files. Names a player might
// give his own files, among them those of the temporary files of earlier
// versions, are left alone.
TEST_F(SavedGameTest, LeftoverTemporaryFilesOfASaveAreRemovedAtStart) {
    // One for each of the three files written: a leading dot, the file's name, six letters or
    // digits and ".tmp".
    const std::vector<std::string> leftovers = {
        ".tilanne.bin.Ab3xY9.tmp", ".lastgame.pgn.q1W2e3.tmp", ".games.pgn.ZZZZZZ.tmp"};
    for (const std::string& name : leftovers)
        WriteFile(name, std::string(186, '\0'));
    // Each name misses the pattern in some way: no leading dot, no ".tmp", a hyphen among the six
    // characters, seven characters in place of six, or another file's name.
    const std::vector<std::string> kept = {
        "tilanne.bin.abc",          "tilanne.bin.AB-DEF",      "tilanne.bin.ABCDEFG",
        "lastgame.txt.ABCDEF",      "xtilanne.bin.ABCDEF",     "tilanne.bin.backup",
        "games.pgn.backup",         "lastgame.pgn.Mybest",     "tilanne.bin.Ab3xY9",
        ".tilanne.bin.Ab3xY9",      ".tilanne.bin.AB-DEF.tmp", ".tilanne.bin.ABCDEFG.tmp",
        ".lastgame.txt.ABCDEF.tmp", "tilanne.bin.Ab3xY9.tmp"};
    for (const std::string& name : kept)
        WriteFile(name, "keep");
    // Directory and link have fitting names, so their kind has to save them. The link leads to a
    // regular file, so a test of the kind that followed links would take it for a leftover.
    std::filesystem::create_directory(".tilanne.bin.QWERTY.tmp");
    std::filesystem::create_symlink("lastgame.txt.ABCDEF", ".tilanne.bin.LINK01.tmp");
    // The text line does not matter here. The call is made for the program's start, which clears
    // the leftovers, and for the save made during the run.
    FirstTextLineOfARun();
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(FileText(name), "keep") << name;
    EXPECT_TRUE(std::filesystem::is_directory(".tilanne.bin.QWERTY.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(".tilanne.bin.LINK01.tmp"));
    EXPECT_TRUE(std::filesystem::is_regular_file("tilanne.bin")) << "the game was saved";
}

} // namespace
