// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the game and the machine. The game owns every pixel,
// glyph and game rule; a backend only presents finished frames, collects
// key presses, tells the time, plays a tone and reports that the user wants
// out. Exactly one backend is linked into each executable: the SDL2 window
// (sdl_backend.cpp), the deterministic test backend (headless_backend.cpp),
// the UCI engine's (uci_backend.cpp) or the web page's (web_backend.cpp).
#pragma once

#include <cstdint>
#include <string>

// Opens the window (or the test surface). Returns false with a message on
// stderr when no display can be opened.
bool PlatformOpen(const char* title);
void PlatformClose();
// The window's title (UTF-8): the words for what the game waits for.
void PlatformSetTitle(const std::string& title);
// The window's icon for task bars and window lists: size*size RGBA pixels
// (red, green, blue, alpha), rows from the top.
void PlatformSetIcon(const uint8_t* rgba, int size);

// Drains pending window events into the key queue. Cost: a few microseconds
// on a real window, so callers gate it (see KeyWaiting in services/services.h).
void PlatformPump();
// Sleeps until an event arrives or maxMilliseconds have passed; used by loops
// that only wait for the player so that they do not spin a core.
void PlatformWaitForEvent(int maxMilliseconds);
// Sleeps about maxMilliseconds, less when an event arrives, for animations
// that pace themselves by the clock. Unlike PlatformWaitForEvent it does not
// mean that the game waits for the player.
void PlatformSleep(int maxMilliseconds);
// True when a key text is queued. Cheap: no event pump.
bool PlatformKeyWaiting();
// PlatformKeyWaiting() or PlatformQuitRequested() in one call: the search
// asks this after every move it examines.
bool PlatformInputPending();
// The oldest queued key text: "" when none, one character for ordinary keys
// (Esc 27, Backspace 8, Enter 13, Space 32), or character 0 followed by the
// scan-code character for extended keys ("G" Home, "H" Up, "I" Page Up,
// "K" Left, "M" Right, "P" Down, "Q" Page Down).
std::string PlatformTakeKey();
void PlatformDiscardKeys();
// The window was closed or the process was asked to stop (SIGTERM, SIGINT,
// SIGHUP). Stays true once set.
bool PlatformQuitRequested();
// The window needs a fresh present (exposed, resized) even if the frame did
// not change. Reading it clears it.
bool PlatformTakeRedrawRequest();

// Shows an indexed frame. palette holds 256 entries of red, green, blue in
// 0..63. The backend scales it to the largest 4:3 rectangle of the window.
void PlatformPresent(const uint8_t* pixels, int width, int height, const uint8_t (*palette)[3]);

// Monotonic milliseconds, for pacing only.
uint64_t PlatformMilliseconds();
// Local wall-clock time: seconds since midnight (fractional) and the date.
double PlatformSecondsSinceMidnight();
void PlatformLocalDate(int& month, int& day, int& year);

// A square-wave tone; returns at once. Silent where no audio device exists.
void PlatformTone(int frequencyHz, double seconds);

// Called after each write of a game file (path relative to the current
// directory) has completed: a backend that keeps files beyond the process
// elsewhere (the browser's storage) takes the file's content, or its
// absence, there before the game goes on. 0, or an errno value when that
// storage failed.
int PlatformKeepFile(const std::string& path);
