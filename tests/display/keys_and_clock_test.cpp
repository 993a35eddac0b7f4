// SPDX-License-Identifier: GPL-3.0-or-later
// Keys, presenting, the clock, random numbers, the tone and the exit text
// screen.
#include <cmath>

#include "display_fixture.h"
#include "platform/platform.h"

namespace {

TEST_F(DisplayTest, AQuitRequestAnswersEscapeForEver) {
    // This key is due at once, yet it must not come through: a quit request goes before waiting
    // keys and is not used up by being answered.
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}});
    HeadlessRequestQuit();
    EXPECT_TRUE(QuitRequested());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(KeyWaiting());
        EXPECT_EQ(KeyNoWait(), KeyText::Esc);
        EXPECT_EQ(WaitKey(), KeyText::Esc);
    }
}

TEST_F(DisplayTest, KeyWaitingFindsADueKeyAndKeyNoWaitTakesIt) {
    EXPECT_EQ(KeyNoWait(), "");
    HeadlessScriptKeys(std::vector<ScriptedKey>{{KeyText::Up, 0.0}, {"q", 0.0}});
    bool waiting = false;
    // A single call may not look for keys at all, so it is repeated until it does. The bound keeps
    // a failure from hanging the test.
    for (int i = 0; i < 100000 && !waiting; ++i)
        waiting = KeyWaiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(KeyNoWait(), KeyText::Up);
    EXPECT_EQ(KeyNoWait(), "q");
    EXPECT_EQ(KeyNoWait(), "");
    EXPECT_FALSE(QuitRequested());
}

TEST_F(DisplayTest, KeyWaitingReadsTheClockOnlyNowAndThen) {
    // Each clock read of the test backend moves its clock by 1 ms, so the
    // clock shows how often the search's key poll looked at it.
    const uint64_t before = PlatformMilliseconds();
    for (int i = 0; i < 64000; ++i)
        KeyWaiting();
    const uint64_t after = PlatformMilliseconds();
    // 64000 calls may read the clock about once in 64 calls, which is 1000 ms, plus 1 ms for the
    // closing read here. The lower bound catches a poll that hardly ever looks.
    EXPECT_LE(after - before, 1001u);
    EXPECT_GE(after - before, 10u);
}

TEST_F(DisplayTest, KeyWaitingPresentsChangedFramesAtMostSixtyTimesASecond) {
    const int before = HeadlessPresentCount();
    for (int i = 0; i < 64000; ++i)
        KeyWaiting(); // about one virtual second
    EXPECT_EQ(HeadlessPresentCount(), before + 1) << "only the opening frame had changed";
    const uint64_t start = PlatformMilliseconds();
    for (int i = 0; i < 64000; ++i) {
        // Changes the picture before each poll, so that only the time limit holds presents back.
        SetPixel(i % 320, 0, i % 7);
        KeyWaiting();
    }
    const uint64_t elapsed = PlatformMilliseconds() - start;
    const int presents = HeadlessPresentCount() - before - 1;
    EXPECT_GE(presents, 1);
    // One present per 16 ms, plus one that may fall at the start: 1000 ms allow 1000 / 16 + 1 =
    // 63.
    EXPECT_LE(presents, static_cast<int>(elapsed / 16 + 1));
}

TEST_F(DisplayTest, WaitKeyPresentsFirstAndIdleWaitPresentsChanges) {
    SetPixel(5, 5, 9);
    HeadlessScriptKeys(std::vector<std::string>{"k"});
    const int before = HeadlessPresentCount();
    EXPECT_EQ(WaitKey(), "k");
    // The changed frame has to be shown by the wait itself, or the player would be asked for a key
    // while looking at an old picture.
    EXPECT_GT(HeadlessPresentCount(), before);
    SetPixel(6, 5, 9);
    const int beforeIdle = HeadlessPresentCount();
    IdleWait();
    EXPECT_EQ(HeadlessPresentCount(), beforeIdle + 1);
    IdleWait();
    EXPECT_EQ(HeadlessPresentCount(), beforeIdle + 1) << "an unchanged frame is not presented";
}

TEST_F(DisplayTest, WaitKeyEndsWithEscapeWhenThePlayerHasGone) {
    // An empty script of plain keys stands for a player who has left. The wait then ends as a quit
    // instead of going on for ever.
    HeadlessScriptKeys(std::vector<std::string>{});
    EXPECT_EQ(WaitKey(), KeyText::Esc);
    EXPECT_TRUE(QuitRequested());
}

TEST_F(DisplayTest, DiscardKeysDropsWaitingKeys) {
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.0}});
    DiscardKeys();
    EXPECT_EQ(KeyNoWait(), "");
}

TEST_F(DisplayTest, TimeOfDayMovesInClockTicks) {
    HeadlessSetClockStep(0);
    struct Case {
        double Seconds;
        double Expected;
    } cases[] = {{36000.03, std::floor(36000.03 * 18.2) / 18.2},
                 {0.01, 0.0},
                 {0.06, 1 / 18.2},
                 {86399.99, std::floor(86399.99 * 18.2) / 18.2}};
    for (const Case& c : cases) {
        HeadlessSetClock(c.Seconds, 1, 2, 2026);
        // A float near 86400 has steps of 1/128 s, so rounding alone can be off by 0.0039.
        EXPECT_NEAR(TimeOfDay(), c.Expected, 0.004) << c.Seconds;
        EXPECT_LT(TimeOfDay(), 86400.0f);
    }
    HeadlessSetClock(13 * 3600 + 5 * 60 + 9.5, 12, 31, 2026);
    // The half second is cut off, not rounded up.
    EXPECT_EQ(TimeText(), "13:05:09");
    EXPECT_EQ(DateText(), "12-31-2026");
    HeadlessSetClock(0.2, 3, 4, 2027);
    EXPECT_EQ(TimeText(), "00:00:00");
    EXPECT_EQ(DateText(), "03-04-2027");
}

TEST_F(DisplayTest, RandomNumbersAreUniformInTheHalfOpenUnitRangeAndRepeatBySeed) {
    SeedRandom(1234.5f);
    std::vector<float> first;
    double sum = 0;
    int low = 0;
    for (int i = 0; i < 20000; ++i) {
        const float r = RandomNumber();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        if (i < 100) first.push_back(r);
        sum += r;
        if (r < 0.1f) ++low;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.02);
    // About 2000 of the 20000 numbers should lie below 0.1; the tolerance allows 200 either way.
    // The mean alone would not notice numbers crowding around the middle.
    EXPECT_NEAR(low / 20000.0, 0.1, 0.01);
    SeedRandom(1234.5f);
    for (float r : first)
        EXPECT_EQ(RandomNumber(), r);
    SeedRandom(1234.6f);
    EXPECT_NE(RandomNumber(), first[0]);
}

TEST_F(DisplayTest, ToneDurationIsInClockTicks) {
    const size_t before = HeadlessTones().size();
    Tone(800, 0.1f);
    ASSERT_EQ(HeadlessTones().size(), before + 1);
    EXPECT_EQ(HeadlessTones().back().FrequencyHz, 800);
    // A duration of 0.1 is a tenth of a tick, about 5.5 ms, not a tenth of a second.
    EXPECT_NEAR(HeadlessTones().back().Seconds, 0.1 / 18.2, 1e-7);
}

TEST_F(DisplayTest, TextScreenLinesGoDownTheScreenAndToStandardOutput) {
    EnterTextScreen();
    EXPECT_TRUE(TheScreen.TextMode);
    testing::internal::CaptureStdout();
    TextScreenColour(14);
    TextScreenLine("Error nro: 61 ");
    TextScreenColour(12);
    // An empty line still takes a row, so the next text lands in row 2 and is the first to show
    // colour 12.
    TextScreenLine("");
    TextScreenLine("Old 'TILANNE.BIN' is killed !");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error nro: 61 \n\nOld 'TILANNE.BIN' is killed !\n");
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 14), "Error nro: 61 ");
    EXPECT_EQ(TheScreen.TextAttrs[0][0], 14);
    EXPECT_EQ(TheScreen.TextChars[1][0], ' ');
    EXPECT_EQ(std::string(TheScreen.TextChars[2], 3), "Old");
    EXPECT_EQ(TheScreen.TextAttrs[2][0], 12);
    const int before = HeadlessPresentCount();
    PresentNow();
    EXPECT_EQ(HeadlessPresentCount(), before + 1);
}

TEST_F(DisplayTest, AFullTextScreenScrollsInsteadOfWritingPastItsEnd) {
    EnterTextScreen();
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 30; ++i)
        TextScreenLine("line " + std::to_string(i));
    testing::internal::GetCapturedStdout();
    // Thirty lines on 25 rows push the first five out at the top.
    EXPECT_EQ(std::string(TheScreen.TextChars[0], 6), "line 6");
    EXPECT_EQ(std::string(TheScreen.TextChars[24], 7), "line 30");
    TextScreenLine(std::string(200, 'x')); // longer than a row
    // A long line is cut at 80 characters. If it wrapped, the last row would hold only the
    // remaining 40.
    EXPECT_EQ(std::string(TheScreen.TextChars[24], 80), std::string(80, 'x'));
}

} // namespace
