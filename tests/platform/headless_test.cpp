// SPDX-License-Identifier: GPL-3.0-or-later
// The test backend: when scripted keys are pressed, how the virtual clock
// moves, and the PNG files of frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"
#include "support/scratch_directory.h"

namespace {

// The backend keeps its script, clock, tones and last frame between calls, so each test resets it
// on both sides. A test can then count on the fresh state (step 1 ms, no script, no quit) whatever
// ran before it, and leaves nothing behind for other suites in the same program.
class Headless : public testing::Test {
  protected:
    void SetUp() override { HeadlessReset(); }
    void TearDown() override { HeadlessReset(); }
};

// Reads the wall clock without moving it.
double ClockNow() {
    // With a step of 0 the read costs no time. Afterwards the step is set to 1 ms, not put back to
    // what it was, so a caller that had chosen another step runs on with 0.001.
    HeadlessSetClockStep(0);
    const double now = PlatformSecondsSinceMidnight();
    HeadlessSetClockStep(0.001);
    return now;
}

// A plain text in the script has no time of its own: it is pressed by PlatformWaitForEvent, one
// key per idle wait, and by no amount of polling.
TEST_F(Headless, UntimedKeysArePressedOnlyWhenTheGameWaitsIdly) {
    HeadlessScriptKeys({KeyText::Up, "a"});
    // A busy game (the search) polls without waiting: nothing is pressed.
    for (int i = 0; i < 1000; ++i) {
        PlatformPump();
        EXPECT_FALSE(PlatformKeyWaiting());
        // Each read moves the clock by 1 ms, so a full virtual second goes by in this loop. Time
        // passing alone must not press an untimed key.
        PlatformMilliseconds();
    }
    EXPECT_EQ(PlatformTakeKey(), "");
    PlatformWaitForEvent(10);
    ASSERT_TRUE(PlatformKeyWaiting());
    // The next key waits until this one is taken and the game idles again.
    PlatformWaitForEvent(10);
    EXPECT_EQ(PlatformTakeKey(), KeyText::Up);
    // The second wait found Up still unread and so did not press "a". Had it done so, a key would
    // be waiting here at once.
    EXPECT_FALSE(PlatformKeyWaiting());
    PlatformWaitForEvent(10);
    EXPECT_EQ(PlatformTakeKey(), "a");
    // Taking the last key does not yet mean quit; that needs one more wait with the script used
    // up.
    EXPECT_FALSE(PlatformQuitRequested());
}

// The picture the scripted keys led to: the frame presented last when the
// game waited for a key and none was left, not the frames after it.
TEST_F(Headless, FrameWhenTheKeysRanOutIsKeptAsPresented) {
    // Empty pixels mean that no frame has been kept yet.
    EXPECT_TRUE(HeadlessFrameWhenKeysRanOut().Pixels.empty());
    uint8_t palette[256][3] = {};
    // One non-zero palette value is enough to show later that the palette is kept together with
    // the pixels.
    palette[7][1] = 63;
    // The fill value tells the three frames apart: 7 is shown before the key, 9 is on the screen
    // when the script runs out, and 11 comes after it.
    std::vector<uint8_t> frame(4 * 3, 7);
    // The vector type is spelled out to pick the untimed form, since HeadlessScriptKeys also takes
    // a list of ScriptedKey.
    HeadlessScriptKeys(std::vector<std::string>{"a"});
    PlatformPresent(frame.data(), 4, 3, palette);
    PlatformWaitForEvent(10);
    EXPECT_EQ(PlatformTakeKey(), "a");
    frame.assign(frame.size(), 9);
    PlatformPresent(frame.data(), 4, 3, palette);
    // This wait finds no key left. It both requests the quit and settles which frame is kept.
    PlatformWaitForEvent(10);
    EXPECT_TRUE(PlatformQuitRequested());
    frame.assign(frame.size(), 11);
    PlatformPresent(frame.data(), 4, 3, palette);
    const HeadlessFrame& kept = HeadlessFrameWhenKeysRanOut();
    EXPECT_EQ(kept.Width, 4);
    EXPECT_EQ(kept.Height, 3);
    // The buffer given to PlatformPresent holds 11 by now, so twelve bytes of 9 also prove that
    // the backend made its own copy.
    EXPECT_EQ(kept.Pixels, std::vector<uint8_t>(12, 9));
    EXPECT_EQ(kept.Palette[7][1], 63);
}

TEST_F(Headless, ExtendedKeyTextsKeepTheirZeroByte) {
    HeadlessScriptKeys({KeyText::PageDown});
    PlatformWaitForEvent(10);
    const std::string key = PlatformTakeKey();
    // The text is a zero byte followed by a code, so its length must travel with it; handled as a
    // C string it would end before the first character. The size is asserted first because the
    // next lines index both bytes.
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0], '\0');
    EXPECT_EQ(key[1], 'Q');
}

TEST_F(Headless, TimedKeyIsPressedWhenItsSecondsHavePassedSinceThePreviousKeyWasTaken) {
    // With a step of 0 only HeadlessAdvanceClock moves time, which makes the due moments exact.
    HeadlessSetClockStep(0);
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"x", 0}, {" ", 2.0}});
    // Due at once, without any idle wait: a key pressed while the game is busy.
    ASSERT_TRUE(PlatformKeyWaiting());
    HeadlessAdvanceClock(5); // time spent before the game takes the key does not count
    EXPECT_EQ(PlatformTakeKey(), "x");
    // "x" was taken at second 5, so the space is due at second 7. This step reaches 6.999 and the
    // next one 7.000, where the key must already be there.
    HeadlessAdvanceClock(1.999);
    EXPECT_FALSE(PlatformKeyWaiting());
    HeadlessAdvanceClock(0.001);
    EXPECT_TRUE(PlatformKeyWaiting());
    EXPECT_EQ(PlatformTakeKey(), " ");
}

TEST_F(Headless, ReadingTheClockMovesTimeTowardsATimedKey) {
    HeadlessScriptKeys(std::vector<ScriptedKey>{{" ", 0.5}});
    int reads = 0;
    // The limit on reads turns a key that never arrives into a failed count instead of an endless
    // loop. PlatformKeyWaiting must not move the clock itself, or fewer than 500 reads would do.
    while (!PlatformKeyWaiting() && reads < 100000) {
        PlatformSecondsSinceMidnight();
        ++reads;
    }
    EXPECT_EQ(reads, 500); // the default step is 1 ms
}

TEST_F(Headless, IdleWaitSleepsUntilTheTimedKeyButNoLonger) {
    HeadlessSetClockStep(0);
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 0.025}});
    // ClockNow leaves the step at 1 ms, yet the differences below stay exact: waiting and asking
    // for a key do not count as clock reads.
    const double start = ClockNow();
    PlatformWaitForEvent(10);
    EXPECT_FALSE(PlatformKeyWaiting());
    EXPECT_NEAR(ClockNow() - start, 0.010, 1e-9);
    // The waits end at 10, 20 and 25 ms after the start. A third wait that slept its full 10 ms
    // would end at 30 and deliver the key 5 ms late.
    PlatformWaitForEvent(10);
    PlatformWaitForEvent(10); // the key comes 5 ms into this wait
    EXPECT_TRUE(PlatformKeyWaiting());
    EXPECT_NEAR(ClockNow() - start, 0.025, 1e-9);
    PlatformWaitForEvent(10); // a key is waiting: no sleep
    EXPECT_NEAR(ClockNow() - start, 0.025, 1e-9);
}

TEST_F(Headless, DiscardedKeyCountsAsTakenForTheNextTimedKey) {
    HeadlessSetClockStep(0);
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"a", 1}, {"b", 1}});
    // Three seconds would cover both delays of 1 second if they ran from the start, but the delay
    // of "b" begins only when "a" is gone.
    HeadlessAdvanceClock(3);
    ASSERT_TRUE(PlatformKeyWaiting());
    // Discarding drops the pressed key and leaves the rest of the script. It happens at second 3,
    // so "b" is missing at 3.5 and due at 4.
    PlatformDiscardKeys();
    EXPECT_FALSE(PlatformKeyWaiting());
    HeadlessAdvanceClock(0.5);
    EXPECT_FALSE(PlatformKeyWaiting());
    HeadlessAdvanceClock(0.5);
    EXPECT_EQ(PlatformTakeKey(), "b");
}

TEST_F(Headless, UsedUpScriptMeansQuitOnceTheGameWaits) {
    HeadlessScriptKeys({KeyText::Enter});
    PlatformWaitForEvent(10);
    // A key still waiting to be read is not given up on.
    PlatformWaitForEvent(10);
    // The second wait came while Enter was unread, so it neither ended the script nor requested
    // the quit.
    EXPECT_FALSE(PlatformQuitRequested());
    EXPECT_EQ(PlatformTakeKey(), KeyText::Enter);
    // Busy polling does not end the game; waiting for the player does.
    PlatformPump();
    EXPECT_FALSE(PlatformKeyWaiting());
    EXPECT_FALSE(PlatformQuitRequested());
    PlatformWaitForEvent(10);
    EXPECT_TRUE(PlatformQuitRequested());
    // The quit request stays set through further waits, and taking a key then gives the empty
    // text.
    PlatformWaitForEvent(10);
    EXPECT_TRUE(PlatformQuitRequested());
    EXPECT_EQ(PlatformTakeKey(), "");
}

// An empty script counts as used up, but the quit still comes from the first wait and not from the
// start.
TEST_F(Headless, NoScriptAtAllQuitsAtTheFirstWait) {
    EXPECT_FALSE(PlatformQuitRequested());
    PlatformWaitForEvent(10);
    EXPECT_TRUE(PlatformQuitRequested());
}

TEST_F(Headless, RequestedQuitStaysAndKeysStillArrive) {
    HeadlessScriptKeys(std::vector<ScriptedKey>{{"k", 0}});
    HeadlessRequestQuit();
    EXPECT_TRUE(PlatformQuitRequested());
    // The key is taken without asking PlatformKeyWaiting first: taking must notice by itself that
    // a timed key is due. A quit request does not empty the script.
    EXPECT_EQ(PlatformTakeKey(), "k");
    EXPECT_TRUE(PlatformQuitRequested());
}

TEST_F(Headless, FreshClockAndDate) {
    int month = 0, day = 0, year = 0;
    PlatformLocalDate(month, day, year);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 2);
    EXPECT_EQ(year, 2026);
    // A read returns the time first and moves the clock afterwards, so the first one gives exactly
    // 10:00:00, which is 36000 seconds. Asking for the date has not moved it.
    EXPECT_DOUBLE_EQ(PlatformSecondsSinceMidnight(), 36000.0);
}

TEST_F(Headless, EveryClockReadAdvancesByTheStep) {
    const double first = PlatformSecondsSinceMidnight();
    const double second = PlatformSecondsSinceMidnight();
    EXPECT_NEAR(second - first, 0.001, 1e-9);
    // Milliseconds and seconds since midnight are two views of one clock, and reading either one
    // moves it by the step.
    const uint64_t ms = PlatformMilliseconds();
    EXPECT_EQ(PlatformMilliseconds(), ms + 1);
    HeadlessSetClockStep(0.25);
    const double a = PlatformSecondsSinceMidnight();
    const double b = PlatformSecondsSinceMidnight();
    EXPECT_NEAR(b - a, 0.25, 1e-9);
    HeadlessSetClockStep(0);
    const double c = PlatformSecondsSinceMidnight();
    EXPECT_EQ(PlatformSecondsSinceMidnight(), c);
    // An explicit advance works with a step of 0 too; the step concerns reads only.
    HeadlessAdvanceClock(90);
    EXPECT_NEAR(PlatformSecondsSinceMidnight() - c, 90.0, 1e-9);
}

// A million steps of 1 ms make 1000 seconds. 0.001 has no exact binary form, so a clock that added
// it up in a double would be off by far more than the few last bits EXPECT_DOUBLE_EQ allows.
TEST_F(Headless, ManySmallStepsDoNotDrift) {
    HeadlessSetClock(0, 6, 1, 2026);
    for (int i = 0; i < 1'000'000; ++i)
        PlatformMilliseconds();
    HeadlessSetClockStep(0);
    EXPECT_DOUBLE_EQ(PlatformSecondsSinceMidnight(), 1000.0);
}

// Milliseconds measure time passed and must only grow, even when the time of day is set to an
// earlier date. The count stands at 100000 before the change. The tolerance of 0.01 leaves room
// for the 1 ms the read in between adds.
TEST_F(Headless, SettingTheClockNeverTurnsTheMillisecondsBack) {
    HeadlessAdvanceClock(100);
    const uint64_t before = PlatformMilliseconds();
    HeadlessSetClock(5, 3, 4, 2025);
    EXPECT_GT(PlatformMilliseconds(), before);
    EXPECT_NEAR(PlatformSecondsSinceMidnight(), 5.0, 0.01);
}

// A date and the date expected one midnight later.
struct MidnightCase {
    int Month, Day, Year;
    int NextMonth, NextDay, NextYear;
};

TEST_F(Headless, ClockWrapsAtMidnightAndTheDateMovesOn) {
    // The February rows cover the leap year rule: 2028 has a 29th, 2026 has none, 2100 has none
    // because it divides by 100 but not by 400, and 2000 has one because it divides by 400.
    const MidnightCase cases[] = {{1, 2, 2026, 1, 3, 2026},   {12, 31, 2026, 1, 1, 2027},
                                  {2, 28, 2028, 2, 29, 2028}, {2, 28, 2026, 3, 1, 2026},
                                  {2, 28, 2100, 3, 1, 2100},  {2, 28, 2000, 2, 29, 2000}};
    for (const MidnightCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Month) + "-" + std::to_string(c.Day) + "-" +
                     std::to_string(c.Year));
        HeadlessSetClock(86399.5, c.Month, c.Day, c.Year);
        HeadlessSetClockStep(0);
        // 86399.5 + 1 is 86400.5, half a second into the next day.
        HeadlessAdvanceClock(1.0);
        EXPECT_NEAR(PlatformSecondsSinceMidnight(), 0.5, 1e-9);
        int month = 0, day = 0, year = 0;
        PlatformLocalDate(month, day, year);
        EXPECT_EQ(month, c.NextMonth);
        EXPECT_EQ(day, c.NextDay);
        EXPECT_EQ(year, c.NextYear);
    }
}

TEST_F(Headless, ClockReadsAcrossMidnightWrapToo) {
    HeadlessSetClock(86399.9995, 1, 2, 2026);
    // This read returns 86399.9995 and then steps to 86400.0005, so the wrap comes from the step
    // of a read. The next read gives 0.0005 and leaves 0.0015.
    PlatformSecondsSinceMidnight();
    EXPECT_LT(PlatformSecondsSinceMidnight(), 0.001);
    // Several midnights in one advance must each move the date: the 2nd became the 3rd above, and
    // three more days make the 6th. The 7 seconds add to the 0.0015 left over.
    HeadlessAdvanceClock(3 * 86400 + 7);
    EXPECT_NEAR(PlatformSecondsSinceMidnight(), 7.0015, 1e-6);
    int month = 0, day = 0, year = 0;
    PlatformLocalDate(month, day, year);
    EXPECT_EQ(day, 6);
}

TEST_F(Headless, TonesArePresentsCountedAndResetForgetsEverything) {
    PlatformTone(800, 0.1 / 18.2);
    PlatformTone(440, 1.0);
    const uint8_t pixels[4] = {};
    const uint8_t palette[256][3] = {};
    PlatformPresent(pixels, 2, 2, palette);
    // The same picture again still counts, since the counter is about calls and not about changes.
    PlatformPresent(pixels, 2, 2, palette);
    ASSERT_EQ(HeadlessTones().size(), 2u);
    EXPECT_EQ(HeadlessTones()[0].FrequencyHz, 800);
    EXPECT_DOUBLE_EQ(HeadlessTones()[0].Seconds, 0.1 / 18.2);
    EXPECT_EQ(HeadlessTones()[1].FrequencyHz, 440);
    EXPECT_EQ(HeadlessPresentCount(), 2);

    // From here each kind of state is made dirty: a pressed key, a key still in the script, the
    // quit request, the date, the time and the step.
    HeadlessScriptKeys(std::vector<std::string>{"a", "b"});
    PlatformWaitForEvent(10);
    HeadlessRequestQuit();
    HeadlessSetClock(100, 7, 8, 2030);
    HeadlessSetClockStep(3);
    HeadlessReset();
    EXPECT_TRUE(HeadlessTones().empty());
    EXPECT_EQ(HeadlessPresentCount(), 0);
    EXPECT_FALSE(PlatformQuitRequested());
    EXPECT_FALSE(PlatformKeyWaiting());
    // Setting the clock never turns the milliseconds back, but a reset does. This read moves the
    // clock by the restored 1 ms step, hence 36000.001 below; with the old step of 3 it would be
    // 36003.
    EXPECT_EQ(PlatformMilliseconds(), 0u);
    EXPECT_DOUBLE_EQ(PlatformSecondsSinceMidnight(), 36000.001);
    int month = 0, day = 0, year = 0;
    PlatformLocalDate(month, day, year);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 2);
    EXPECT_EQ(year, 2026);
    PlatformWaitForEvent(10);
    EXPECT_TRUE(PlatformQuitRequested()); // the old script is gone
}

// PNG files, in a fresh directory of their own.
class HeadlessPng : public Headless {
  protected:
    void SetUp() override {
        Headless::SetUp();
        Dir = MakeTemporaryDirectory("morvelin-png");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test writes
        // to a path built from an empty directory name.
        ASSERT_FALSE(Dir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        // The form with an error code reports a failed removal there instead of throwing, so
        // cleaning up cannot fail a test.
        std::filesystem::remove_all(Dir, ignored);
        Headless::TearDown();
    }
    std::string Dir;
};

std::vector<uint8_t> FileBytes(const std::string& path) {
    // Bytes are compared as unsigned values. Left as char, 0x89 could be negative and would not
    // match the signature.
    const std::string text = FileText(path);
    return {text.begin(), text.end()};
}

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
    // PNG stores numbers with the highest byte first: 0, 0, 3, 0 reads as 768. The bytes are
    // widened before the shift because a top byte of 128 or more would overflow a signed int. The
    // caller must make sure that at + 3 lies inside the vector.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST_F(HeadlessPng, RoundTripKeepsEveryIndexAndPaletteEntry) {
    const int width = 320, height = 200;
    std::vector<uint8_t> pixels(width * height);
    // 7 is odd, so any 256 neighbouring pixels of a row take all 256 values, and a row is 320
    // wide. Each row starts 193 higher (modulo 256) than the one above, so swapped or shifted rows
    // would show.
    for (int i = 0; i < width * height; ++i)
        pixels[i] = static_cast<uint8_t>((i * 7 + i / 320) & 255);
    uint8_t palette[256][3];
    // Palette values run from 0 to 63. The file holds them scaled to 8 bits, so the reader has to
    // scale them back for the comparison below to hold.
    for (int i = 0; i < 256; ++i) {
        palette[i][0] = static_cast<uint8_t>(i & 63);
        palette[i][1] = static_cast<uint8_t>((i * 5) & 63);
        palette[i][2] = static_cast<uint8_t>(63 - (i & 63));
    }
    const std::string path = Dir + "/frame.png";
    ASSERT_TRUE(HeadlessWritePng(path, pixels.data(), width, height, palette));

    std::vector<uint8_t> readPixels, readPalette;
    int readWidth = 0, readHeight = 0;
    ASSERT_TRUE(HeadlessReadPng(path, readPixels, readWidth, readHeight, readPalette));
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
    EXPECT_EQ(readPixels, pixels);
    ASSERT_EQ(readPalette.size(), 256u * 3);
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(readPalette[3 * i + k], palette[i][k]);
    }
}

TEST_F(HeadlessPng, FileIsAnEightBitPalettePngWithScaledColours) {
    const uint8_t pixels[2 * 3] = {0, 1, 2, 3, 255, 0};
    uint8_t palette[256][3] = {};
    palette[0][0] = 0, palette[0][1] = 15, palette[0][2] = 25; // the board background
    palette[1][0] = 63, palette[1][1] = 50, palette[1][2] = 40;
    palette[255][0] = 1, palette[255][1] = 16, palette[255][2] = 62;
    const std::string path = Dir + "/small.png";
    ASSERT_TRUE(HeadlessWritePng(path, pixels, 3, 2, palette));
    // Checked on the raw bytes, not through our own reader.
    const std::vector<uint8_t> b = FileBytes(path);
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk; PLTE adds 12 bytes of
    // framing and 768 of colours. This is asserted because the checks below index that far.
    ASSERT_GT(b.size(), 33u + 12u + 768u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, b.begin()));
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian(b, 16), 3u); // width
    EXPECT_EQ(BigEndian(b, 20), 2u); // height
    EXPECT_EQ(b[24], 8);             // bit depth
    EXPECT_EQ(b[25], 3);             // colour type: palette
    EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 41), "PLTE");
    EXPECT_EQ(BigEndian(b, 33), 768u);
    const size_t plte = 41;
    // The scaled value is v * 4 + v / 16 in whole numbers: 25 gives 100 + 1 = 101, 50 gives 200 +
    // 3 = 203, and 63 gives 255. Plain v * 255 / 63 would give 202 for 50.
    const uint8_t expected[][4] = {{0, 0, 60, 101}, {1, 255, 203, 162}, {255, 4, 65, 251}};
    for (const auto& e : expected) {
        SCOPED_TRACE(int{e[0]});
        EXPECT_EQ(b[plte + 3 * e[0]], e[1]);
        EXPECT_EQ(b[plte + 3 * e[0] + 1], e[2]);
        EXPECT_EQ(b[plte + 3 * e[0] + 2], e[3]);
    }
}

TEST_F(HeadlessPng, DamagedOrMissingFilesAreRefusedWithoutHarm) {
    std::vector<uint8_t> pixels, palette;
    int width = -1, height = -1;
    EXPECT_FALSE(HeadlessReadPng(Dir + "/absent.png", pixels, width, height, palette));

    const uint8_t frame[16 * 16] = {};
    const uint8_t colours[256][3] = {};
    ASSERT_TRUE(HeadlessWritePng(Dir + "/good.png", frame, 16, 16, colours));
    const std::vector<uint8_t> good = FileBytes(Dir + "/good.png");
    // An empty file, the bare signature, a file cut in half, and one that is no PNG at all.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 8),
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
        std::vector<uint8_t>(1000, 'x'),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = Dir + "/bad" + std::to_string(i) + ".png";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before it is read.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bad[i].data()),
                   static_cast<std::streamsize>(bad[i].size()));
        EXPECT_FALSE(HeadlessReadPng(path, pixels, width, height, palette));
    }
    // The writer does not create missing directories, and it refuses a frame without width.
    EXPECT_FALSE(HeadlessWritePng(Dir + "/no/such/dir.png", frame, 16, 16, colours));
    EXPECT_FALSE(HeadlessWritePng(Dir + "/empty.png", frame, 0, 16, colours));
}

} // namespace
