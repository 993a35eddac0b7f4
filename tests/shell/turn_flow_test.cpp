// SPDX-License-Identifier: GPL-3.0-or-later
// The flow of turns: the computer's move on the board and in the record, the
// change of sides and the replay of the computer's last move.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"
#include "support/play_fixture.h"

namespace {

class TurnFlowTest : public PlayFixture {};

std::string ComputerMoveField(const std::string& line) {
    return line.substr(14, 10);
}

TEST_F(TurnFlowTest, WithThePlayerToMoveTheComputerTurnOnlyRefreshesTheClock) {
    SetUpPosition(InitialFen, 0);
    G.MoveListEnd = 1;
    GeneratePlayerMoves(G.MoveListEnd);
    const int16_t listEnd = G.MoveListEnd;
    const BoardCopy board = CopyBoard();
    ASSERT_TRUE(G.ShownTime.empty());

    ComputerTurn();

    EXPECT_EQ(G.ShownTime, "10:00");
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(G.PlyCount, 0);
    EXPECT_EQ(G.MoveListEnd, listEnd);
    EXPECT_EQ(G.LastComputerMove[0], 0);
    EXPECT_TRUE(HeadlessTones().empty());
    EXPECT_TRUE(RecordLines().empty());
}

TEST_F(TurnFlowTest, ComputerMoveSoundsTheToneAndHandsTheTurnBack) {
    // The computer's only move: the pawn takes the knight.
    SetUpPosition("7k/8/6Q1/8/8/2p5/1NK5/8 b - - 0 1", 0);
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    ASSERT_EQ(HeadlessTones().size(), 1u);
    EXPECT_EQ(HeadlessTones()[0].FrequencyHz, 800);
    EXPECT_NEAR(HeadlessTones()[0].Seconds, 0.1 / 18.2, 1e-6);
    EXPECT_EQ(G.SideToMove, 1);
    EXPECT_EQ(Cell(2, 2), -Pawn);
    EXPECT_EQ(Cell(3, 3), EmptySquare);
    EXPECT_EQ(G.LastCaptured, Knight);
    const int16_t lastMove[4] = {3, 3, 2, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(G.LastComputerMove[i], lastMove[i]);
    EXPECT_EQ(G.HistoryCount, 1);
    // The player's moves are listed for the next Enter.
    EXPECT_EQ(IsFromSquare(3, 2), 1);
    EXPECT_EQ(IsFromSquare(7, 6), 1);
    const std::string line = RecordLines().back();
    EXPECT_EQ(line.substr(0, 14), "COMPUTER:     ");
    EXPECT_EQ(ComputerMoveField(line), "1.   c3xb2");
    // The cursor square, drawn plain while the computer was to move, is
    // highlighted again.
    int16_t x = 0, y = 0, highlighted = 0;
    SquareCentre(G.CursorCol, G.CursorRow, x, y, highlighted);
    EXPECT_EQ(Cell(G.CursorCol, G.CursorRow), EmptySquare);
    EXPECT_EQ(ReadPixel(x, y), highlighted);
}

TEST_F(TurnFlowTest, ComputersOwnOldMarkIsRemovedWhenItsTurnBegins) {
    // The computer's only move is a6-a5; its mark from an earlier double
    // step still stands on d6.
    SetUpPosition("7k/8/p5Q1/8/8/8/8/5K2 b - - 0 1", 0);
    Cell(4, 6) = -EnPassantMark;
    G.ComputerMarkCol = 4;
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(4, 6), EmptySquare);
    EXPECT_EQ(Cell(1, 5), -Pawn);
}

TEST_F(TurnFlowTest, ComputerPawnReachingRowOneAlwaysBecomesAQueen) {
    SetUpPosition("7k/8/6Q1/8/8/5K2/1p6/8 b - - 0 1", 0);
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(2, 1), -Queen);
    EXPECT_EQ(Cell(2, 2), EmptySquare);
    EXPECT_EQ(G.PromotionPiece, 0);
    const std::string line = RecordLines().back();
    EXPECT_EQ(ComputerMoveField(line), "1.   b2-b1");
    EXPECT_EQ(line.substr(line.size() - 5), "Queen");
}

TEST_F(TurnFlowTest, ComputerTakesEnPassant) {
    SetUpPosition("7k/8/6Q1/8/3pP3/3P4/8/5K2 b - e3 0 1", 0);
    ASSERT_EQ(Cell(5, 3), EnPassantMark);
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(5, 3), -Pawn);
    EXPECT_EQ(Cell(5, 4), EmptySquare);
    EXPECT_EQ(Cell(4, 4), EmptySquare);
    EXPECT_EQ(G.LastCaptured, EnPassantMark);
    EXPECT_EQ(ComputerMoveField(RecordLines().back()), "1.   d4xe3");
}

TEST_F(TurnFlowTest, ComputerDoubleStepLeavesItsMarkUntilItsNextTurn) {
    // In check from the rook, only the double step saves the king.
    SetUpPosition("8/4p2B/8/R6k/5Q2/8/8/5K2 b - - 0 1", 0);
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(5, 5), -Pawn);
    EXPECT_EQ(Cell(5, 6), -EnPassantMark);
    EXPECT_EQ(G.ComputerMarkCol, 5);
    EXPECT_EQ(ComputerMoveField(RecordLines().back()), "1.   e7-e5");
}

TEST_F(TurnFlowTest, PlayersUnusedMarkIsRemovedAfterTheComputerReplied) {
    // The computer's only move is a6-a5.
    SetUpPosition("7k/8/p5Q1/8/4P3/8/8/5K2 b - e3 0 1", 0);
    ASSERT_EQ(Cell(5, 3), EnPassantMark);
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(5, 3), EmptySquare);
}

TEST_F(TurnFlowTest, ComputerCapturingARookOnItsCornerTakesThePlayersRight) {
    SetUpPosition("b6k/8/8/8/8/8/8/K5RR b - - 0 1", 0);
    CastleRightOf(1, 1) = 1;
    CastleRightOf(1, -1) = 1;
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(Cell(8, 1), -Bishop);
    EXPECT_EQ(CastleRightOf(1, 1), 0);
    EXPECT_EQ(CastleRightOf(1, -1), 1);
    EXPECT_EQ(ComputerMoveField(RecordLines().back()), "1.   a8xh1");
}

TEST_F(TurnFlowTest, ComputerMateEndsTheGame) {
    SetUpPosition("7k/8/6Q1/8/8/8/4p1PP/7K b - - 0 1", 0);
    EXPECT_THROW(ComputerTurn(), ProgramEnd);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(ComputerMoveField(lines[0]), "1.   e2+e1");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 5), "Queen");
    EXPECT_EQ(lines[1], Zoned({" COMMENT:", " End", "", "", ""}));
}

// The full position history ends the game inside the computer's move; when
// the player asks for a new game there, the move is still recorded, but the
// mate it gave must not bring the end screen back a second time.
TEST_F(TurnFlowTest, GameEndedInsideTheComputersMoveIsNotEndedTwice) {
    SetUpPosition("r6k/5Q2/8/8/8/8/5PPP/7K b - - 0 1", 0);
    PrepareEvaluation();
    G.HistoryCount = HistorySize;
    HeadlessScriptKeys(std::vector<std::string>{KeyText::Home});

    ComputerTurn();

    EXPECT_EQ(G.NewGameRequested, 1);
    EXPECT_EQ(CountLinesStartingWith(" COMMENT:      End"), 1);
    const std::vector<std::string> lines = RecordLines();
    // The move that ended the game comes first, then the end comment.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ComputerMoveField(lines[0]), "1.   a8+a1");
    EXPECT_LE(G.HistoryCount, HistorySize);
}

TEST_F(TurnFlowTest, BackspaceRightAfterTheStartTurnsTheBoardAndChangesOwners) {
    SetUpPosition(InitialFen, 0);
    const BoardCopy before = CopyBoard();
    CastleRightOf(1, 1) = 0;
    G.PlayerClock = 12;
    G.ComputerClock = 7;
    G.HistoryCount = 3;

    SwapSides();

    EXPECT_EQ(G.PlayerIsBlack, 1);
    EXPECT_EQ(G.SideToMove, -1);
    EXPECT_EQ(G.HistoryCount, 0);
    EXPECT_EQ(G.PlayerClock, 0);
    EXPECT_EQ(G.ComputerClock, 0);
    // Each set of pieces keeps its colour group.
    EXPECT_EQ(G.PlayerColourBase, 0);
    EXPECT_EQ(G.ComputerColourBase, 20);
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            EXPECT_EQ(Cell(col, row), -before[(8 - col) * 8 + 8 - row]) << col << "," << row;
        }
    }
    EXPECT_EQ(Cell(4, 1), King);
    EXPECT_EQ(Cell(5, 1), Queen);
    // The player's right towards column 8 was gone; it is now the computer's
    // right towards column 1.
    EXPECT_EQ(CastleRightOf(-1, -1), 0);
    EXPECT_EQ(CastleRightOf(-1, 1), 1);
    EXPECT_EQ(CastleRightOf(1, -1), 1);
    EXPECT_EQ(CastleRightOf(1, 1), 1);
    EXPECT_EQ(RecordLines().back(), Zoned({" COMMENT:", "Turn.", "", "", ""}));

    // The computer moves next, with the pieces that were the player's.
    ComputerTurn();
    ASSERT_EQ(G.PlyCount, 1);
    EXPECT_EQ(G.SideToMove, 1);
    const std::string field = ComputerMoveField(RecordLines().back());
    ASSERT_EQ(field.size(), 10u);
    EXPECT_TRUE(field[6] == '1' || field[6] == '2') << field;
    EXPECT_TRUE(field[9] >= '3' && field[9] <= '4') << field;
}

TEST_F(TurnFlowTest, BackspaceTwiceRestoresTheFirstOrientation) {
    SetUpPosition("r3k2r/pp3ppp/8/3pP3/8/8/PPP2PPP/R3K2R w Kq d6 0 1", 0);
    const BoardCopy before = CopyBoard();
    const int16_t computerMark = G.ComputerMarkCol;
    int16_t rights[3][3];
    std::memcpy(rights, G.CastleRight, sizeof rights);

    SwapSides();
    EXPECT_EQ(G.PlayerMarkCol, 5);
    EXPECT_EQ(Cell(5, 3), EnPassantMark);
    G.PlayerClock = 30;
    G.HistoryCount = 2;
    SwapSides();

    EXPECT_EQ(G.PlayerIsBlack, 0);
    EXPECT_EQ(CopyBoard(), before);
    EXPECT_EQ(G.ComputerMarkCol, computerMark);
    EXPECT_EQ(std::memcmp(rights, G.CastleRight, sizeof rights), 0);
    EXPECT_EQ(G.PlayerColourBase, 20);
    EXPECT_EQ(G.ComputerColourBase, 0);
    EXPECT_EQ(G.HistoryCount, 0);
    EXPECT_EQ(G.PlayerClock, 0);
    EXPECT_EQ(CountLinesStartingWith(" COMMENT:     Turn."), 2);
}

TEST_F(TurnFlowTest, BackspaceEndsAMateBeingPlayedOutButNotMateSolving) {
    struct Case {
        int16_t Before, After;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {3, 0}, {100, 100}, {102, 102}};
    for (const Case& c : cases) {
        SetUpPosition(InitialFen, 0);
        G.SolveCounter = c.Before;
        SwapSides();
        EXPECT_EQ(G.SolveCounter, c.After) << c.Before;
    }
}

// The computer's last move, e7-e5 taking a knight, just played.
void SetUpAfterComputerCapture() {
    SetUpPosition("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 0);
    G.LastComputerMove[0] = 5;
    G.LastComputerMove[1] = 7;
    G.LastComputerMove[2] = 5;
    G.LastComputerMove[3] = 5;
    G.LastCaptured = Knight;
}

TEST_F(TurnFlowTest, AnyOtherKeyFlashesTheComputersLastMove) {
    SetUpAfterComputerCapture();
    const BoardCopy board = CopyBoard();
    const ScreenCopy screen = CopyScreen();
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}, {"b", 1e6}});
    ASSERT_TRUE(KeyWaiting());
    const double start = PlatformSecondsSinceMidnight();

    ShowLatestMove();

    EXPECT_GE(PlatformSecondsSinceMidnight() - start, 0.25);
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_EQ(ScreenChangesSince(screen), "");
    EXPECT_EQ(G.LastCaptured, Knight);
    // The key that was waiting has been thrown away.
    EXPECT_FALSE(KeyWaiting());
}

// The capture's dissolve, the move column's scroll and the flash of the
// last move pace themselves by the clock; in between they sleep in the
// backend instead of asking the clock again and again, and they take as
// long as ever.
TEST_F(TurnFlowTest, AnimationsSleepBetweenTheirStepsAndKeepTheirTiming) {
    struct Effect {
        const char* Name;
        void (*Run)();
        double AtLeast, AtMost; // seconds the effect lasts
    };
    const Effect effects[] = {
        {"dissolve", [] { DissolveSquare(4, 2); }, 2.0, 2.1},
        {"move column scroll", [] { RecordMove("", "", "", "", "Turn.", 54); }, 8 / 18.2,
         10 / 18.2},
        {"flash of the last move", [] { ShowLatestMove(); }, 0.3, 0.36},
    };
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.Name);
        SetUpAfterComputerCapture();
        HeadlessSetClockStep(0.0001);
        const double start = PlatformSecondsSinceMidnight();
        const double sleptBefore = HeadlessSecondsSlept();
        effect.Run();
        const double elapsed = PlatformSecondsSinceMidnight() - start;
        EXPECT_GE(elapsed, effect.AtLeast);
        EXPECT_LE(elapsed, effect.AtMost);
        // Each clock reading moves the test clock by 0.1 ms; a pause sleeps
        // 1 ms after a few readings.
        EXPECT_GE(HeadlessSecondsSlept() - sleptBefore, 0.5 * elapsed);
    }
}

TEST_F(TurnFlowTest, WhileAPieceIsSelectedOtherKeysDoNothing) {
    SetUpAfterComputerCapture();
    G.CursorCol = 4;
    G.CursorRow = 2;
    EnterMove();
    ASSERT_EQ(G.LastCaptured, SelectionMarker);
    const BoardCopy board = CopyBoard();
    const ScreenCopy screen = CopyScreen();
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}});
    ASSERT_TRUE(KeyWaiting());
    const double start = PlatformSecondsSinceMidnight();

    ShowLatestMove();

    EXPECT_LT(PlatformSecondsSinceMidnight() - start, 0.05);
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_EQ(ScreenChangesSince(screen), "");
    EXPECT_EQ(KeyNoWait(), "a");
}

TEST_F(TurnFlowTest, BeforeTheComputerHasMovedOtherKeysOnlyDropWaitingKeys) {
    SetUpPosition(InitialFen, 0);
    const BoardCopy board = CopyBoard();
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}, {"b", 1e6}});
    ASSERT_TRUE(KeyWaiting());
    const double start = PlatformSecondsSinceMidnight();
    ShowLatestMove();
    EXPECT_LT(PlatformSecondsSinceMidnight() - start, 0.05);
    EXPECT_EQ(CopyBoard(), board);
    EXPECT_FALSE(KeyWaiting());
}

// After a change of sides the remembered move no longer fits the board;
// showing it must not lose or duplicate a piece.
TEST_F(TurnFlowTest, FlashAfterAChangeOfSidesLeavesTheBoardAsItWas) {
    SetUpAfterComputerCapture();
    SwapSides();
    G.SideToMove = 1;
    const BoardCopy board = CopyBoard();
    ShowLatestMove();
    EXPECT_EQ(CopyBoard(), board);
}

} // namespace
