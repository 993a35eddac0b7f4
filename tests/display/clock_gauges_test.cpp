// SPDX-License-Identifier: GPL-3.0-or-later
// The clock display with its TIME gauge, the LEVEL gauge and the capture
// effect.
#include <cmath>

#include "display_fixture.h"

namespace {

// Colour of gauge segment g of the TIME gauge (outer box) and of its centre.
int TimeSegment(int g) {
    // Segments are 5 pixels apart: segment 1 is read at y 131 and segment 11 at y 181.
    return ReadPixel(290, 5 * g + 126);
}
int TimeSegmentCentre(int g) {
    // One pixel right of and below the outer probe, so it hits the inside of the segment and not
    // its outline.
    return ReadPixel(291, 5 * g + 127);
}

class ClockTest : public DisplayTest {
  protected:
    // The base set-up must come first, because it resets the backend and replaces G; the clock and
    // the ply count set here would otherwise be lost.
    void SetUp() override {
        DisplayTest::SetUp();
        SetUpInitialPosition();
        // With a step of 0, reading the time does not move it, so a test and the update it calls
        // see the same time and clock values can be compared exactly.
        HeadlessSetClockStep(0);
        HeadlessSetClock(10 * 3600 + 15 * 60, 1, 2, 2026);
        // At ply 0 with the player to move, the update restarts both clocks. A game under way is
        // needed for time to be charged.
        G.PlyCount = 3;
    }
    // Makes the next update charge the side to move so that the difference
    // of the clocks becomes d.
    void Prepare(float d) {
        // The last update is put 5 s back to get past the two-second limit. Both clocks are 0, so
        // the side to move is charged the whole time since ClockStart. For d = -200 the computer
        // is to move and gets 200 s, which makes the difference 0 - 200 = -200.
        const float now = TimeOfDay();
        G.LastClockUpdate = now - 5.0f;
        G.PlayerClock = 0.0f;
        G.ComputerClock = 0.0f;
        G.SideToMove = d >= 0 ? 1 : -1;
        G.ClockStart = now - std::fabs(d);
    }
};

// Lit segments grow upwards from segment 11. 60 s lights none, 61 s lights segment 11, 121 s
// lights 10 and 11, and 200 s lights 9 to 11. At 720.5 s all eleven are lit, and 5000 s can light
// no more. The sign of D picks the colour pair: 13 and 7 from zero upwards, 32 and 25 below.
TEST_F(ClockTest, TimeGaugeLightsOneSegmentPerStartedMinuteBeyondTheFirst) {
    struct Case {
        float D;
        int LitFrom; // segments LitFrom..11 are lit
        int Lit, Unlit;
    } cases[] = {{0, 12, 13, 7},     {60, 12, 13, 7},   {61, 11, 13, 7},   {120, 11, 13, 7},
                 {121, 10, 13, 7},   {-200, 9, 32, 25}, {-59, 12, 32, 25}, {660, 2, 13, 7},
                 {720.5f, 1, 13, 7}, {-5000, 1, 32, 25}};
    for (const Case& c : cases) {
        Prepare(c.D);
        UpdateClockDisplay();
        // Checks that Prepare produced the intended difference; otherwise the pixel checks below
        // would be judged against the wrong case.
        ASSERT_FLOAT_EQ(ClockDifference(), c.D);
        for (int g = 1; g <= 11; ++g) {
            const int k = g >= c.LitFrom ? c.Lit : c.Unlit;
            EXPECT_EQ(TimeSegment(g), k) << "D " << c.D << " segment " << g;
            // The inside of a segment is 5 palette entries above its outline, lit or not.
            EXPECT_EQ(TimeSegmentCentre(g), k + 5) << "D " << c.D << " segment " << g;
        }
    }
}

TEST_F(ClockTest, MateSolverModeShowsTheWholeTimeGaugeLitRed) {
    // A difference of 30 s alone would light nothing, so a full gauge can only come from
    // SolveCounter.
    Prepare(30);
    G.SolveCounter = 1;
    UpdateClockDisplay();
    EXPECT_EQ(ClockDifference(), 32000.0f);
    for (int g = 1; g <= 11; ++g)
        EXPECT_EQ(TimeSegment(g), 13) << g;
}

// The side to move gets the time since ClockStart less what the other side has used: 100 - 30 = 70
// for the player. Ten seconds later the computer gets 110 - 70 = 40, while the player's clock
// stays as it was.
TEST_F(ClockTest, SideToMoveIsChargedWithTheTimeNotChargedToTheOther) {
    const float now = TimeOfDay();
    G.LastClockUpdate = now - 3.0f;
    G.ClockStart = now - 100.0f;
    G.ComputerClock = 30.0f;
    G.SideToMove = 1;
    UpdateClockDisplay();
    EXPECT_FLOAT_EQ(G.PlayerClock, 70.0f);
    HeadlessAdvanceClock(10);
    G.SideToMove = -1;
    UpdateClockDisplay();
    // The tolerance is just over one clock tick, 1 / 18.2 = 0.055 s, because TimeOfDay moves in
    // whole ticks.
    EXPECT_NEAR(G.ComputerClock, 40.0f, 0.06f);
    EXPECT_FLOAT_EQ(G.PlayerClock, 70.0f);
}

// The old values are all nonzero, so the checks show that the update overwrites them and does not
// charge the time since the stale ClockStart.
TEST_F(ClockTest, ClocksStartWithThePlayersFirstMove) {
    G.PlyCount = 0;
    G.SideToMove = 1;
    G.PlayerClock = 50.0f;
    G.ComputerClock = 20.0f;
    G.ClockStart = 1.0f;
    UpdateClockDisplay();
    EXPECT_EQ(G.ClockStart, TimeOfDay());
    EXPECT_EQ(G.PlayerClock, 0.0f);
    EXPECT_EQ(G.ComputerClock, 0.0f);
}

TEST_F(ClockTest, CallsLessThanTwoSecondsApartChangeNothing) {
    Prepare(0);
    UpdateClockDisplay();
    const GameState after = G;
    ScreenBlock before;
    SaveBlock(0, 0, 319, 199, before);
    G.SideToMove = 1;
    G.ClockStart -= 500.0f; // would light the gauge if anything were drawn
    HeadlessAdvanceClock(1.9);
    UpdateClockDisplay();
    ScreenBlock now;
    SaveBlock(0, 0, 319, 199, now);
    EXPECT_EQ(now.Pixels, before.Pixels);
    EXPECT_EQ(G.LastClockUpdate, after.LastClockUpdate);
    EXPECT_EQ(G.PlayerClock, after.PlayerClock);
    HeadlessAdvanceClock(0.2);
    UpdateClockDisplay();
    EXPECT_NE(G.LastClockUpdate, after.LastClockUpdate);
    EXPECT_EQ(TimeSegment(11), 13);
}

TEST_F(ClockTest, AGameRunningAcrossMidnightKeepsCounting) {
    // Five seconds before midnight.
    HeadlessSetClock(86395.0, 1, 2, 2026);
    const float before = TimeOfDay();
    G.ClockStart = before - 40.0f;
    G.LastClockUpdate = before;
    G.SideToMove = 1;
    G.ComputerClock = 10.0f;
    HeadlessAdvanceClock(10.0); // 5 s after midnight
    ASSERT_LT(TimeOfDay(), 10.0f);
    UpdateClockDisplay();
    // TimeOfDay falls back to about 5, so the start must move back by a day to 86395 - 40 - 86400
    // = -45. The elapsed time is then 5 + 45 = 50 s, and less the computer's 10 s this leaves 40 s
    // for the player. With the old start it would come out negative.
    EXPECT_NEAR(G.ClockStart, before - 40.0f - 86400.0f, 0.01f);
    EXPECT_NEAR(G.PlayerClock, 40.0f, 0.1f);
    EXPECT_GE(G.PlayerClock, 0.0f);
}

// Pixels are stored row by row without coordinates, so areas of the same size can be compared
// wherever they lie on the screen.
std::vector<uint8_t> Block(int x1, int y1, int x2, int y2) {
    ScreenBlock block;
    SaveBlock(x1, y1, x2, y2, block);
    return block.Pixels;
}

TEST_F(ClockTest, ClockTextIsCopiedToTheBottomCornerAndTheModeTextRestored) {
    // What the time and the mode text look like when drawn at the top.
    LocateText(1, 36);
    DrawShadedText("10:15", 30, 30);
    const std::vector<uint8_t> timeAtTop = Block(280, 0, 319, 9);
    LocateText(1, 36);
    // Drawn over the time without clearing, in the order the display uses, so that any trace the
    // time leaves around the mode text belongs to the expected picture.
    DrawShadedText(G.ModeText, 70, 70);
    const std::vector<uint8_t> modeOverTime = Block(280, 0, 319, 9);

    OpenDisplay();
    SetGamePalette(3);
    FillBox(280, 190, 319, 199, 77); // whatever was there before
    Prepare(0);
    UpdateClockDisplay();
    EXPECT_EQ(G.ShownTime, "10:15");
    EXPECT_EQ(Block(280, 190, 319, 199), timeAtTop);
    EXPECT_EQ(Block(280, 0, 319, 9), modeOverTime);

    // The same minute again: the text is not drawn again.
    SetPixel(300, 195, 99);
    HeadlessAdvanceClock(30);
    UpdateClockDisplay();
    EXPECT_EQ(ReadPixel(300, 195), 99);
    // A new minute redraws it; so does an emptied ShownTime.
    HeadlessAdvanceClock(30);
    UpdateClockDisplay();
    EXPECT_EQ(G.ShownTime, "10:16");
    EXPECT_NE(ReadPixel(300, 195), 99);
    SetPixel(300, 195, 99);
    G.ShownTime.clear();
    // Three seconds get past the two-second limit but stay within 10:16, so only the emptied
    // ShownTime can cause this redraw.
    HeadlessAdvanceClock(3);
    UpdateClockDisplay();
    EXPECT_NE(ReadPixel(300, 195), 99);
}

int LevelSegment(int y) {
    return ReadPixel(290, y);
}

TEST_F(DisplayTest, LevelGaugeFillsFromTheBottomOrFromTheTop) {
    SetUpInitialPosition();
    // The bases are far enough apart that no colour checked below belongs to both sides: 47 to 58
    // for one, 107 to 118 for the other.
    G.PlayerColourBase = 40;
    G.ComputerColourBase = 100;
    struct Case {
        int16_t V;
        int Lit; // the number of segments lit
    } cases[] = {{0, 0}, {3, 3}, {-3, 3}, {30, 21}, {-30, 21}, {21, 21}, {1, 1}};
    for (const Case& c : cases) {
        DrawLevelBar(c.V);
        for (int i = 1; i <= 21; ++i) {
            // Segment positions from the top (17) down to the bottom (117).
            const int y = 5 * i + 12;
            // For 3 the segments 19 to 21 are lit, for -3 the segments 1 to 3. Values beyond 21
            // light the whole gauge and no more.
            const bool lit = c.V >= 0 ? i > 21 - c.Lit : i <= c.Lit;
            // Top and bottom are in the computer's colour, alternating.
            const int base = i % 2 == 0 ? 40 : 100;
            EXPECT_EQ(LevelSegment(y), base + (lit ? 13 : 7)) << "v " << c.V << " segment " << i;
            EXPECT_EQ(ReadPixel(291, y + 1), base + (lit ? 18 : 12)) << "v " << c.V << " " << i;
            EXPECT_EQ(ReadPixel(299, y + 2), base + (lit ? 13 : 7));
            EXPECT_EQ(ReadPixel(290, y + 3), 0) << "gap between segments";
        }
    }
}

class DissolveTest : public DisplayTest {
  protected:
    // The fixed seed makes the random movement repeat. The clock must move when it is read, since
    // the effect runs for a length of time. The cursor is put on the square before it is drawn,
    // which decides the background colour the tests count against.
    void SetUp() override {
        DisplayTest::SetUp();
        SetUpInitialPosition();
        SetGamePalette(3);
        SeedRandom(7.0f);
        HeadlessSetClockStep(0.0002);
        G.CursorCol = 4;
        G.CursorRow = 4;
        Cell(4, 4) = -Queen;
        DrawSquare(4, 4);
    }
    // Counts what differs from the background in the 27 by 22 pixels inside the square, the only
    // area the effect may change.
    static int FigurePixels(int background) {
        int count = 0;
        for (int y = 101; y <= 122; ++y)
            for (int x = 132; x <= 158; ++x)
                if (ReadPixel(x, y) != background) ++count;
        return count;
    }
};

TEST_F(DissolveTest, FigureSpreadsLikeSandAndKeepsItsPixels) {
    const int background = 69 + 4; // the cursor square is highlighted
    const int figure = FigurePixels(background);
    const std::vector<uint8_t> before = Block(0, 0, 319, 199);
    const int presents = HeadlessPresentCount();
    const float start = TimeOfDay();
    DissolveSquare(4, 4);
    const float elapsed = TimeOfDay() - start;
    EXPECT_GT(elapsed, 2.0f);
    EXPECT_LT(elapsed, 2.2f);
    // An equal count shows that pixels are moved, not lost or added. The next check is needed
    // because an effect that did nothing would keep the count too.
    EXPECT_EQ(FigurePixels(background), figure);
    EXPECT_NE(Block(0, 0, 319, 199), before);
    // Nothing outside the inner rectangle changed.
    std::vector<uint8_t> after = Block(0, 0, 319, 199);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (x < 132 || x > 158 || y < 101 || y > 122) {
                ASSERT_EQ(after[static_cast<size_t>(y * 320 + x)],
                          before[static_cast<size_t>(y * 320 + x)])
                    << x << "," << y;
            }
    EXPECT_GT(HeadlessPresentCount(), presents) << "the window is kept alive";
}

TEST_F(DissolveTest, AKeyEndsTheEffectAndIsUsedUp) {
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"x", 0.3}, {"y", 0.0}});
    const float start = TimeOfDay();
    DissolveSquare(4, 4);
    // The full effect takes about 2 s. Ending after 0.25 s but before 1 s shows that it stopped
    // for the key due at 0.3 s, neither at once nor by running out.
    EXPECT_LT(TimeOfDay() - start, 1.0f);
    EXPECT_GT(TimeOfDay() - start, 0.25f);
    EXPECT_EQ(KeyNoWait(), "y") << "the key that stopped the effect is lost";
}

TEST_F(DissolveTest, AQuitRequestEndsTheEffect) {
    HeadlessRequestQuit();
    const float start = TimeOfDay();
    DissolveSquare(4, 4);
    EXPECT_LT(TimeOfDay() - start, 0.1f);
}

TEST_F(ClockTest, ResetClocksStartsBothClocksAgain) {
    G.PlayerClock = 12.5f;
    G.ComputerClock = 3;
    G.ShownTime = "10:00";
    HeadlessAdvanceClock(60);
    const float before = TimeOfDay();
    ResetClocks();
    EXPECT_EQ(G.PlayerClock, 0);
    EXPECT_EQ(G.ComputerClock, 0);
    // Charged time is counted from ClockStart, so it has to move up to the present; an old start
    // would be charged to the side to move.
    EXPECT_GE(G.ClockStart, before);
    EXPECT_LT(G.ClockStart, before + 1);
}

} // namespace
