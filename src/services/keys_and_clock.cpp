// SPDX-License-Identifier: GPL-3.0-or-later
// Keys, presenting frames, the clock, random numbers and the tone, on top of
// the platform backend.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/keys.h"
#include "platform/platform.h"
#include "services/services.h"

namespace {

// A due key poll pumps window events and presents frames only at these
// intervals: a pump costs microseconds on a real window, a present a
// millisecond or more.
constexpr uint64_t PumpIntervalMs = 5;
constexpr uint64_t PresentIntervalMs = 16;

// The 16 colours of the text screen, 0..63 per channel.
constexpr uint8_t TextScreenPalette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

constexpr int TextFrameWidth = TextScreenColumns * 8;
constexpr int TextFrameHeight = TextScreenRows * 16;

// The 80x25 text screen as an indexed frame: 8x8 glyphs doubled vertically
// into 8x16 cells, foreground colours 0..15 on black.
void PresentTextScreen() {
    static uint8_t frame[TextFrameHeight][TextFrameWidth];
    static uint8_t palette[256][3];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            palette[i][k] = TextScreenPalette[i][k];
    for (int row = 0; row < TextScreenRows; ++row)
        for (int col = 0; col < TextScreenColumns; ++col) {
            const uint8_t* glyph = Glyph(static_cast<uint8_t>(TheScreen.TextChars[row][col]));
            const uint8_t ink = TheScreen.TextAttrs[row][col] & 0x0F;
            for (int gy = 0; gy < 16; ++gy)
                for (int gx = 0; gx < 8; ++gx)
                    frame[row * 16 + gy][col * 8 + gx] = (glyph[gy / 2] & (0x80 >> gx)) ? ink : 0;
        }
    PlatformPresent(&frame[0][0], TextFrameWidth, TextFrameHeight, palette);
}

void Present(uint64_t nowMs) {
    if (TheScreen.TextMode)
        PresentTextScreen();
    else
        PlatformPresent(&TheScreen.Pixels[0][0], ScreenWidth, ScreenHeight, TheScreen.Palette);
    TheScreen.Changed = false;
    TheServices.LastPresentMs = nowMs;
}

void PresentIfChanged() {
    // Both conditions are evaluated: a redraw request is cleared by reading it.
    const bool redraw = PlatformTakeRedrawRequest();
    if (TheScreen.Changed || redraw) Present(PlatformMilliseconds());
}

void Pump() {
    PlatformPump();
    TheServices.LastPumpMs = PlatformMilliseconds();
}

} // namespace

ServiceState TheServices;
thread_local constinit ServiceThreadState TheServiceThread;

bool KeyCheck() {
    const uint64_t nowMs = PlatformMilliseconds();
    TheServices.LastKeyCheckMs = nowMs;
    if (nowMs - TheServices.LastPumpMs >= PumpIntervalMs) {
        PlatformPump();
        TheServices.LastPumpMs = nowMs;
    }
    if (nowMs - TheServices.LastPresentMs >= PresentIntervalMs) {
        const bool redraw = PlatformTakeRedrawRequest();
        if (TheScreen.Changed || redraw) Present(nowMs);
    }
    return PlatformInputPending();
}

uint64_t KeyCheckMilliseconds() {
    return TheServices.LastKeyCheckMs;
}

bool KeyWaiting() {
    if (PlatformInputPending()) return true;
    return ++TheServices.KeyWaitingCalls % KeyPollInterval == 0 && KeyCheck();
}

std::string KeyNoWait() {
    if (PlatformQuitRequested()) return KeyText::Esc;
    if (!PlatformKeyWaiting()) Pump();
    if (PlatformQuitRequested()) return KeyText::Esc;
    return PlatformTakeKey();
}

std::string WaitKey() {
    PresentIfChanged();
    for (;;) {
        if (PlatformQuitRequested()) return KeyText::Esc;
        if (!PlatformKeyWaiting()) Pump();
        if (PlatformQuitRequested()) return KeyText::Esc;
        if (PlatformKeyWaiting()) return PlatformTakeKey();
        PlatformWaitForEvent(100);
        PresentIfChanged();
    }
}

void IdleWait() {
    PresentIfChanged();
    PlatformWaitForEvent(10);
}

void AnimationPause() {
    const uint64_t nowMs = PlatformMilliseconds();
    if (nowMs - TheServices.LastPresentMs >= PresentIntervalMs) {
        const bool redraw = PlatformTakeRedrawRequest();
        if (TheScreen.Changed || redraw) Present(nowMs);
    }
    if (nowMs - TheServices.LastPumpMs >= PumpIntervalMs) Pump();
    PlatformSleep(1);
}

float WaitForNextTick(float previous) {
    float now = TimeOfDay();
    while (now == previous) {
        AnimationPause();
        now = TimeOfDay();
    }
    return now;
}

void WaitUntilApart(float start, float seconds) {
    while (std::fabs(TimeOfDay() - start) < seconds)
        AnimationPause();
}

void ShowTextScreenFor(float seconds) {
    DiscardKeys();
    PresentIfChanged();
    const uint64_t startMs = PlatformMilliseconds();
    const uint64_t spanMs = static_cast<uint64_t>(seconds * 1000.0f);
    for (;;) {
        if (PlatformQuitRequested() || PlatformKeyWaiting()) return;
        const uint64_t passed = PlatformMilliseconds() - startMs;
        if (passed >= spanMs) return;
        // A sleep rather than the wait for the player: the screen goes by
        // itself, and a test whose keys have run out does not leave here as
        // through a closed window.
        const uint64_t rest = spanMs - passed;
        PlatformSleep(static_cast<int>(rest < 100 ? rest : 100));
        PresentIfChanged();
    }
}

void DiscardKeys() {
    Pump();
    PlatformDiscardKeys();
}

void PresentNow() {
    PresentIfChanged();
}

bool QuitRequested() {
    return PlatformQuitRequested();
}

// --- Clock ---

float TimeOfDay() {
    constexpr double TicksPerSecond = 18.2;
    const double seconds = PlatformSecondsSinceMidnight();
    const double ticks = std::floor(seconds * TicksPerSecond);
    const double quantised = ticks / TicksPerSecond;
    if (quantised >= 86400.0 || quantised < 0.0) return 0.0f;
    return static_cast<float>(quantised);
}

std::string TimeText() {
    int seconds = static_cast<int>(TimeOfDay());
    if (seconds >= 86400) seconds = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string DateText() {
    int month = 1, day = 1, year = 1980;
    PlatformLocalDate(month, day, year);
    char text[24];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
}

// --- Random numbers ---
//
// A 32-bit xorshift generator: the game needs variety, not quality, and the
// same seed must give the same game in tests.

void SeedRandom(float seed) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof bits);
    TheServices.RandomState = bits * 2654435761u ^ 0x6A09E667u;
    if (TheServices.RandomState == 0) TheServices.RandomState = 0x9E3779B9u;
    for (int i = 0; i < 4; ++i)
        RandomNumber();
}

float RandomNumber() {
    TheServices.RandomState ^= TheServices.RandomState << 13;
    TheServices.RandomState ^= TheServices.RandomState >> 17;
    TheServices.RandomState ^= TheServices.RandomState << 5;
    // 24 bits fit a float exactly, so the result is always below 1.
    return static_cast<float>(TheServices.RandomState >> 8) * (1.0f / 16777216.0f);
}

void Tone(int frequencyHz, float ticks) {
    PlatformTone(frequencyHz, ticks / 18.2);
}

// --- 80x25 text screen of the exit screens ---

void EnterTextScreen() {
    TheScreen.TextMode = true;
    for (int row = 0; row < TextScreenRows; ++row)
        for (int col = 0; col < TextScreenColumns; ++col) {
            TheScreen.TextChars[row][col] = ' ';
            TheScreen.TextAttrs[row][col] = 7;
        }
    TheScreen.TextScreenRow = 0;
    TheScreen.TextScreenColour = 7;
    TheScreen.Changed = true;
}

void TextScreenColour(int colour) {
    TheScreen.TextScreenColour = static_cast<int16_t>(colour & 15);
}

void TextScreenLine(const std::string& text) {
    // A full screen scrolls up by one line, as a text console does.
    if (TheScreen.TextScreenRow >= TextScreenRows) {
        for (int row = 1; row < TextScreenRows; ++row)
            for (int col = 0; col < TextScreenColumns; ++col) {
                TheScreen.TextChars[row - 1][col] = TheScreen.TextChars[row][col];
                TheScreen.TextAttrs[row - 1][col] = TheScreen.TextAttrs[row][col];
            }
        for (int col = 0; col < TextScreenColumns; ++col) {
            TheScreen.TextChars[TextScreenRows - 1][col] = ' ';
            TheScreen.TextAttrs[TextScreenRows - 1][col] = 7;
        }
        TheScreen.TextScreenRow = TextScreenRows - 1;
    }
    const std::string glyphs = ToCodePage437(text);
    const int row = TheScreen.TextScreenRow;
    for (int col = 0; col < TextScreenColumns && col < static_cast<int>(glyphs.size()); ++col) {
        TheScreen.TextChars[row][col] = glyphs[col];
        TheScreen.TextAttrs[row][col] = static_cast<uint8_t>(TheScreen.TextScreenColour);
    }
    ++TheScreen.TextScreenRow;
    TheScreen.Changed = true;
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
