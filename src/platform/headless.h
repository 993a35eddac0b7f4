// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the test backend: scripted keys, a virtual clock that only
// moves when the game asks for the time (or a test moves it), a log of
// tones, and PNG files of frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

struct ScriptedKey {
    std::string Key; // a key text as PlatformTakeKey returns it
    // Infinite: pressed when the game next waits idly (PlatformWaitForEvent).
    // Finite: pressed once that many virtual seconds have passed since the
    // previous key was taken or discarded (or the script was set). A key is
    // never pressed while the previous one is still waiting to be read.
    double AfterSeconds;
};

// Replaces the key script. Once the script is used up and the game waits for
// a key, the backend reports a quit request (as a closed window would).
void HeadlessScriptKeys(const std::vector<ScriptedKey>& keys);
// Convenience: each text is one key, pressed when the game next waits idly.
// Keys are named in platform/keys.h (KeyText::Up etc.). A list of exactly
// two string literals is ambiguous between the overloads; write
// std::vector<std::string>{...} then.
void HeadlessScriptKeys(const std::vector<std::string>& keys);
// Starts the virtual clock at the given local time.
void HeadlessSetClock(double secondsSinceMidnight, int month, int day, int year);
// Virtual seconds that pass each time the game reads the clock.
void HeadlessSetClockStep(double seconds);
void HeadlessAdvanceClock(double seconds);
// Makes the next PlatformQuitRequested answer true (a closed window, SIGTERM).
void HeadlessRequestQuit();
// How a run ends from outside: the quit request, or the process killed on
// the spot (SIGKILL, for tests that run the game in a child process and
// look at what a kill leaves behind).
enum class HeadlessEnd { Quit, Kill };
// How the run ends once the script is used up: when the game next waits for
// a key (questions < 0; by default with the quit request), or once the game
// has asked that many times whether a key or a quit is waiting after it took
// the last key, as the search does while the computer thinks.
void HeadlessEndAfterScript(HeadlessEnd end, int64_t questions = -1);
// Every tone played so far: frequency and duration.
struct ToneRecord {
    int FrequencyHz;
    double Seconds;
};
const std::vector<ToneRecord>& HeadlessTones();
// Number of frames presented so far.
int HeadlessPresentCount();
// A frame as the game presented it: indexes into the palette (0..63 per
// colour), rows from the top.
struct HeadlessFrame {
    std::vector<uint8_t> Pixels; // empty before any frame
    int Width = 0;
    int Height = 0;
    uint8_t Palette[256][3] = {};
};
// What the game showed when it waited for a key and the script had none
// left: the picture the scripted keys led to.
const HeadlessFrame& HeadlessFrameWhenKeysRanOut();
// How often the game has asked whether a key or a quit request is waiting
// (PlatformKeyWaiting, PlatformInputPending).
int64_t HeadlessInputQuestions();
// Virtual seconds the game has spent in PlatformSleep: how much of an
// animation was waited for rather than spun through.
double HeadlessSecondsSlept();
// The window title last set ("" before any), and every title in the order
// set, a title set again while it stands counted once.
const std::string& HeadlessTitle();
const std::vector<std::string>& HeadlessTitles();
// When each of those titles was set: virtual seconds since the backend was
// opened or reset.
const std::vector<double>& HeadlessTitleSeconds();
// Writes an 8-bit palette PNG of the given indexed frame.
bool HeadlessWritePng(const std::string& path, const uint8_t* pixels, int width, int height,
                      const uint8_t (*palette)[3]);
// Writes an RGBA PNG: four bytes (red, green, blue, alpha) per pixel, rows
// from the top.
bool HeadlessWriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height);
// Reads a PNG written by HeadlessWritePng back into indexes and palette
// (red, green, blue per entry, 0..63 again). False for anything else.
bool HeadlessReadPng(const std::string& path, std::vector<uint8_t>& pixels, int& width, int& height,
                     std::vector<uint8_t>& palette);
// Restores the backend to its freshly opened state (empty script, clock at
// 10:00:00 on 01-02-2026, step 1 ms, no quit request, no tones, no title).
void HeadlessReset();
