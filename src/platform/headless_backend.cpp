// SPDX-License-Identifier: GPL-3.0-or-later
// The deterministic backend of the tests and tools: no window, no real time.
// Keys come from a script, the clock moves only when the game reads it or
// waits, tones are logged and frames are only counted. The search polls
// this backend after every move, so the key and clock calls stay a handful
// of comparisons.
#include <png.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/platform.h"

namespace {

constexpr int64_t NanosPerSecond = 1'000'000'000;
constexpr int64_t NanosPerDay = 86'400 * NanosPerSecond;

struct HeadlessState {
    std::vector<ScriptedKey> Script;
    size_t NextKey = 0;
    // Pressed but not yet taken. The next scripted key is pressed only once
    // this is empty again, so a game that throws keys away (after a capture
    // animation, before the computer thinks) loses at most the key it was
    // meant to lose.
    std::deque<std::string> Pressed;
    int64_t LastTakenAt = 0; // monotonic time when the previous key was taken
    bool Quit = false;
    HeadlessEnd ScriptEnd = HeadlessEnd::Quit;
    int64_t QuestionsAfterScript = -1; // none: the end comes at the next wait
    int64_t EndAtQuestion = -1;        // armed when the last key is taken

    int64_t Monotonic = 0; // never goes back, not even when the clock is set
    std::chrono::sys_days Day{};
    int64_t TimeOfDay = 0; // nanoseconds since local midnight of Day
    int64_t Step = NanosPerSecond / 1000;

    std::vector<ToneRecord> Tones;
    int Presents = 0;
    int64_t Slept = 0; // virtual nanoseconds spent in PlatformSleep
    int64_t InputQuestions = 0;
    std::vector<std::string> Titles;
    std::vector<double> TitleSeconds; // the monotonic clock when each was set
    HeadlessFrame LastFrame;          // the frame presented last
    HeadlessFrame FrameWhenKeysRanOut;
};

HeadlessState State;

int64_t ToNanos(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds > 1e9) seconds = 1e9; // about 30 years: far beyond any test
    return std::llround(seconds * static_cast<double>(NanosPerSecond));
}

void EndFromOutside(HeadlessEnd end) {
    if (end == HeadlessEnd::Kill) std::raise(SIGKILL);
    State.Quit = true;
}

// One more question whether input is waiting.
void CountQuestion() {
    ++State.InputQuestions;
    if (State.EndAtQuestion >= 0 && State.InputQuestions >= State.EndAtQuestion) {
        State.EndAtQuestion = -1;
        EndFromOutside(State.ScriptEnd);
    }
}

void Advance(int64_t nanos) {
    State.Monotonic += nanos;
    State.TimeOfDay += nanos;
    if (State.TimeOfDay >= NanosPerDay) {
        State.Day += std::chrono::days{State.TimeOfDay / NanosPerDay};
        State.TimeOfDay %= NanosPerDay;
    }
}

void Press() {
    State.Pressed.push_back(State.Script[State.NextKey].Key);
    ++State.NextKey;
}

// Presses the next scripted key when its time has come; keys without a time
// wait for the game to sit idle.
void PressDueKey() {
    if (!State.Pressed.empty() || State.NextKey >= State.Script.size()) return;
    const double after = State.Script[State.NextKey].AfterSeconds;
    if (std::isfinite(after) && State.Monotonic - State.LastTakenAt >= ToNanos(after)) Press();
}

void KeyTaken() {
    State.LastTakenAt = State.Monotonic;
    if (State.NextKey >= State.Script.size() && State.Pressed.empty() &&
        State.QuestionsAfterScript >= 0 && State.EndAtQuestion < 0)
        State.EndAtQuestion = State.InputQuestions + State.QuestionsAfterScript;
}

uint8_t To8Bit(uint8_t v) {
    v &= 63;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so the parts that may jump keep no
// objects with destructors between setjmp and the jump. With colours, the
// pixels are indexes into them; without, four bytes of red, green, blue and
// alpha each.
bool WritePngFile(std::FILE* file, const uint8_t* pixels, int width, int height,
                  const png_color* colours) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colours != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colours != nullptr) png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * (colours != nullptr ? 1 : 4);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePngPath(const std::string& path, const uint8_t* pixels, int width, int height,
                  const png_color* colours) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = WritePngFile(file, pixels, width, height, colours);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool ReadPngFile(std::FILE* file, std::vector<uint8_t>& pixels, int& width, int& height,
                 std::vector<uint8_t>& palette) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Frames are at most 640x400; anything much larger is not ours.
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
        png_get_PLTE(png, info, &colours, &count) == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    pixels.assign(static_cast<size_t>(w) * h, 0);
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, pixels.data() + static_cast<size_t>(y) * w, nullptr);
    }
    png_read_end(png, nullptr);
    palette.assign(static_cast<size_t>(count) * 3, 0);
    for (int i = 0; i < count; ++i) {
        palette[3 * i] = colours[i].red >> 2;
        palette[3 * i + 1] = colours[i].green >> 2;
        palette[3 * i + 2] = colours[i].blue >> 2;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool PlatformOpen(const char*) {
    HeadlessReset();
    return true;
}

void PlatformClose() {}

// No window, so nothing shows an icon.
void PlatformSetIcon(const uint8_t*, int) {}

void PlatformSetTitle(const std::string& title) {
    if (!State.Titles.empty() && State.Titles.back() == title) return;
    State.Titles.push_back(title);
    State.TitleSeconds.push_back(static_cast<double>(State.Monotonic) / NanosPerSecond);
}

void PlatformPump() {
    PressDueKey();
}

void PlatformWaitForEvent(int maxMilliseconds) {
    PressDueKey();
    if (!State.Pressed.empty() || State.Quit) return;
    const int64_t wait = maxMilliseconds > 0 ? int64_t{maxMilliseconds} * 1'000'000 : 0;
    if (State.NextKey >= State.Script.size()) {
        // Nothing left to press and the game waits for the player: the
        // player has gone, as if the window had been closed.
        Advance(wait);
        State.FrameWhenKeysRanOut = State.LastFrame;
        EndFromOutside(State.ScriptEnd);
        return;
    }
    const double after = State.Script[State.NextKey].AfterSeconds;
    if (!std::isfinite(after)) {
        Press();
        return;
    }
    const int64_t due = State.LastTakenAt + ToNanos(after);
    if (due <= State.Monotonic + wait) {
        Advance(due - State.Monotonic);
        Press();
    } else {
        Advance(wait);
    }
}

void PlatformSleep(int maxMilliseconds) {
    PressDueKey();
    if (!State.Pressed.empty() || State.Quit) return;
    int64_t wait = maxMilliseconds > 0 ? int64_t{maxMilliseconds} * 1'000'000 : 0;
    // A timed key arrives like an event and ends the sleep early.
    if (State.NextKey < State.Script.size()) {
        const double after = State.Script[State.NextKey].AfterSeconds;
        if (std::isfinite(after)) {
            const int64_t due = State.LastTakenAt + ToNanos(after);
            if (due <= State.Monotonic + wait) wait = due - State.Monotonic;
        }
    }
    Advance(wait);
    State.Slept += wait;
    PressDueKey();
}

bool PlatformKeyWaiting() {
    CountQuestion();
    PressDueKey();
    return !State.Pressed.empty();
}

std::string PlatformTakeKey() {
    PressDueKey();
    if (State.Pressed.empty()) return "";
    std::string key = std::move(State.Pressed.front());
    State.Pressed.pop_front();
    KeyTaken();
    return key;
}

void PlatformDiscardKeys() {
    PressDueKey();
    if (State.Pressed.empty()) return;
    State.Pressed.clear();
    KeyTaken();
}

bool PlatformQuitRequested() {
    return State.Quit;
}

bool PlatformInputPending() {
    CountQuestion();
    PressDueKey();
    return !State.Pressed.empty() || State.Quit;
}

bool PlatformTakeRedrawRequest() {
    return false;
}

void PlatformPresent(const uint8_t* pixels, int width, int height, const uint8_t (*palette)[3]) {
    ++State.Presents;
    HeadlessFrame& frame = State.LastFrame;
    frame.Width = width;
    frame.Height = height;
    frame.Pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    std::memcpy(frame.Palette, palette, sizeof frame.Palette);
}

uint64_t PlatformMilliseconds() {
    const uint64_t now = static_cast<uint64_t>(State.Monotonic / 1'000'000);
    Advance(State.Step);
    return now;
}

double PlatformSecondsSinceMidnight() {
    const double now = static_cast<double>(State.TimeOfDay) / static_cast<double>(NanosPerSecond);
    Advance(State.Step);
    return now;
}

void PlatformLocalDate(int& month, int& day, int& year) {
    const std::chrono::year_month_day date{State.Day};
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
    year = static_cast<int>(date.year());
}

void PlatformTone(int frequencyHz, double seconds) {
    State.Tones.push_back({frequencyHz, seconds});
}

void HeadlessScriptKeys(const std::vector<ScriptedKey>& keys) {
    State.Script = keys;
    State.NextKey = 0;
    State.Pressed.clear();
    State.LastTakenAt = State.Monotonic;
}

void HeadlessScriptKeys(const std::vector<std::string>& keys) {
    std::vector<ScriptedKey> script;
    script.reserve(keys.size());
    for (const std::string& key : keys) {
        script.push_back({key, std::numeric_limits<double>::infinity()});
    }
    HeadlessScriptKeys(script);
}

void HeadlessSetClock(double secondsSinceMidnight, int month, int day, int year) {
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    const int64_t since = ToNanos(secondsSinceMidnight);
    State.Day = std::chrono::sys_days{date} + std::chrono::days{since / NanosPerDay};
    State.TimeOfDay = since % NanosPerDay;
}

void HeadlessSetClockStep(double seconds) {
    State.Step = ToNanos(seconds);
}

void HeadlessAdvanceClock(double seconds) {
    Advance(ToNanos(seconds));
}

void HeadlessRequestQuit() {
    State.Quit = true;
}

void HeadlessEndAfterScript(HeadlessEnd end, int64_t questions) {
    State.ScriptEnd = end;
    State.QuestionsAfterScript = questions;
}

const std::vector<ToneRecord>& HeadlessTones() {
    return State.Tones;
}

const HeadlessFrame& HeadlessFrameWhenKeysRanOut() {
    return State.FrameWhenKeysRanOut;
}

int HeadlessPresentCount() {
    return State.Presents;
}

int64_t HeadlessInputQuestions() {
    return State.InputQuestions;
}

double HeadlessSecondsSlept() {
    return static_cast<double>(State.Slept) / static_cast<double>(NanosPerSecond);
}

const std::string& HeadlessTitle() {
    static const std::string none;
    return State.Titles.empty() ? none : State.Titles.back();
}

const std::vector<std::string>& HeadlessTitles() {
    return State.Titles;
}

const std::vector<double>& HeadlessTitleSeconds() {
    return State.TitleSeconds;
}

bool HeadlessWritePng(const std::string& path, const uint8_t* pixels, int width, int height,
                      const uint8_t (*palette)[3]) {
    if (pixels == nullptr || palette == nullptr || width <= 0 || height <= 0) return false;
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = {To8Bit(palette[i][0]), To8Bit(palette[i][1]), To8Bit(palette[i][2])};
    }
    return WritePngPath(path, pixels, width, height, colours);
}

bool HeadlessWriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height) {
    if (rgba == nullptr || width <= 0 || height <= 0) return false;
    return WritePngPath(path, rgba, width, height, nullptr);
}

bool HeadlessReadPng(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
                     std::vector<uint8_t>& palette) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const bool read = ReadPngFile(file, pixels, width, height, palette);
    std::fclose(file);
    return read;
}

void HeadlessReset() {
    State = HeadlessState{};
    HeadlessSetClock(10 * 3600, 1, 2, 2026);
}

int PlatformKeepFile(const std::string&) {
    return 0;
}
