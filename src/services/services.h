// SPDX-License-Identifier: GPL-3.0-or-later
// The screen services every part of the game is written against: the
// 320x200 indexed framebuffer and its drawing primitives, 40x25 text cells,
// keys, the clock, random numbers, the tone and the 80x25 exit text screen.
// Everything here draws into our own framebuffer; the platform backend only
// presents it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The key texts KeyNoWait and WaitKey give (KeyText::Enter, ...).
#include "platform/keys.h"

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int TextColumns = 40;
constexpr int TextRows = 25;
constexpr int TextScreenColumns = 80;
constexpr int TextScreenRows = 25;

// The display survives game resets: it is not part of GameState.
struct Screen {
    uint8_t Pixels[ScreenHeight][ScreenWidth];
    uint8_t Palette[256][3];  // red, green, blue 0..63
    int16_t TextRow, TextCol; // text cursor, from 1
    int16_t TextColour;
    int16_t LastX, LastY; // end of the previous line, for LineTo
    bool Changed;         // something was drawn since the last present
    // The 80x25 text screen of the exit screens; shown instead of the
    // graphics while TextMode is true.
    bool TextMode;
    char TextChars[TextScreenRows][TextScreenColumns];
    uint8_t TextAttrs[TextScreenRows][TextScreenColumns];
    int16_t TextScreenRow, TextScreenColour;
    std::string Title; // the window title last set, "" for the one it opened with
};
extern Screen TheScreen;

// --- Graphics ---
void OpenDisplay(); // 320x200, default VGA palette, cleared, graphics mode
void SetPaletteEntry(int index, int red, int green, int blue);
void ClearScreen();
void SetPixel(int x, int y, int colour);
int ReadPixel(int x, int y); // 0 off the screen
// Inclusive ends; style bit 15 governs the first pixel drawn (from the end
// with the smaller x), a 0 bit leaves the pixel.
void DrawLine(int x1, int y1, int x2, int y2, int colour, uint16_t style = 0xFFFF);
// Continues a line from where the previous one ended.
void LineTo(int x, int y, int colour);
void DrawBox(int x1, int y1, int x2, int y2, int colour);
void FillBox(int x1, int y1, int x2, int y2, int colour);
// Horizontal radius r, vertical radius r*213/256.
void DrawEllipse(int cx, int cy, int r, int colour);
// Counter-clockwise from start to end (radians from +x, y up on screen),
// through 0 when end < start.
void DrawArc(int cx, int cy, int r, int colour, float start, float end);
// Fills from (x, y) up to pixels of the fill colour itself.
void FloodFill(int x, int y, int colour);

struct ScreenBlock {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
};
void SaveBlock(int x1, int y1, int x2, int y2, ScreenBlock& block);
void PutBlock(int x, int y, const ScreenBlock& block, bool xorMode);

// --- Text cells (code page 437 glyphs) ---
void LocateText(int row, int column);
int TextCursorRow();
int TextCursorColumn();
void SetTextColour(int colour);
// Prints at the cursor; every character replaces its whole cell.
void PrintText(const std::string& text, bool lineEnd);
// Our own 8x8 glyph of a code page 437 character: 8 rows, bit 7 leftmost.
const uint8_t* Glyph(uint8_t character);
// UTF-8 text of box drawing and other code page 437 characters, as the
// strings in the sources are written, converted to code page 437 bytes.
std::string ToCodePage437(const std::string& utf8);

// --- Keyboard ---
// The key poll of the search and the mate solver, run after every move they
// examine, costs one count checked inline: only every KeyPollInterval polls
// is the backend asked (KeyCheck). At some ten million polls a second that
// is far more often than the 60 Hz frame within which Space must be obeyed.
constexpr uint32_t KeyPollInterval = 64;
// The state of the frames and the random numbers. Like the screen it
// survives the game's resets: the random numbers run on from one game to
// the next.
struct ServiceState {
    uint32_t KeyWaitingCalls = 0;       // KeyWaiting's calls without a key waiting
    uint64_t LastPumpMs = 0;            // when window events were last taken in
    uint64_t LastPresentMs = 0;         // when a frame was last presented
    uint64_t LastKeyCheckMs = 0;        // the clock as the last KeyCheck read it
    uint32_t RandomState = 0x9E3779B9u; // the xorshift generator's, never 0
};
extern ServiceState TheServices;
// The services' state of one thread. Per thread because every thread of the
// search polls at every node it examines, on its own count, without a shared
// write; constinit keeps the poll a plain load from the thread's block. It
// survives the game's resets like TheServices.
struct ServiceThreadState {
    uint32_t KeyPollCount = 0; // polls since the thread started (KeyPollDue)
};
extern thread_local constinit ServiceThreadState TheServiceThread;
inline bool KeyPollDue() {
    return ++TheServiceThread.KeyPollCount % KeyPollInterval == 0;
}
// The backend asked at a due poll: pumps window events at most every few
// milliseconds, presents a changed frame at most about 60 times a second,
// and tells whether a key (or a quit request) is waiting.
bool KeyCheck();
// The millisecond clock (PlatformMilliseconds) as the last KeyCheck read it.
uint64_t KeyCheckMilliseconds();
// A waiting key at once; otherwise, every KeyPollInterval calls, KeyCheck.
bool KeyWaiting();
// "" when no key is waiting; otherwise the key text (see platform.h).
std::string KeyNoWait();
// Waits for one key without spinning a core.
std::string WaitKey();
// Lets a loop that only waits for the player sleep until something happens.
void IdleWait();
// Lets an animation wait about a millisecond without spinning a core: the
// changed frame is shown (at most about 60 times a second), window events
// are taken in, and the backend sleeps.
void AnimationPause();
// Waits, pausing as above, until the clock (TimeOfDay) shows a time other
// than previous; returns it.
float WaitForNextTick(float previous);
// Waits, pausing as above, until the clock is at least seconds away from
// start.
void WaitUntilApart(float start, float seconds);
// Shows the exit text screen until a key is pressed, the window is closed
// or about seconds have passed.
void ShowTextScreenFor(float seconds);
void DiscardKeys();
// Presents the frame now if it changed (used before blocking waits).
void PresentNow();
// True once the window was closed or the process asked to stop.
bool QuitRequested();

// --- Clock, random numbers, tone ---
float TimeOfDay();      // seconds since midnight in steps of 1/18.2 s
std::string TimeText(); // "hh:mm:ss"
std::string DateText(); // "mm-dd-yyyy"
void SeedRandom(float seed);
float RandomNumber();                    // uniform in [0, 1)
void Tone(int frequencyHz, float ticks); // ticks of 1/18.2 s

// --- 80x25 text screen of the exit screens ---
void EnterTextScreen();            // clears it, colour 7, leaves the graphics
void TextScreenColour(int colour); // 16 standard text colours
// Prints one line (may be empty) on the next row and also writes it to
// standard output, so it stays readable after the window closes.
void TextScreenLine(const std::string& text);
