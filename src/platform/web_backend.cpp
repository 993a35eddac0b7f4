// SPDX-License-Identifier: GPL-3.0-or-later
// The game on a web page: frames drawn into a canvas, keys from the page,
// the tone through Web Audio, and the game's files kept in the browser's
// storage. The page's side is web_page.js.
//
// The game runs on the page's thread, so the page gets control back only
// when the game waits or polls: every wait sleeps there, and a due poll of
// the search (KeyCheck pumps every few milliseconds) lets the page handle
// its events once YieldIntervalMs have passed since it last could.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/web_backend.h"
#include "platform/web_mapping.h"

extern "C" {
void web_page_open();
void web_set_title(const char* title);
void web_show_frame(const uint8_t* rgba, int width, int height);
void web_show_notice(const char* text);
void web_key_taken();
void web_sleep(int milliseconds);
void web_tone(int frequencyHz, double seconds);
double web_seconds_since_midnight();
void web_local_date(int* month, int* day, int* year);
int web_open_storage(const char* directory);
int web_keep_file(const char* path);
}

namespace {

// Often enough that Space is obeyed and the canvas repaints well within a
// frame or two, rarely enough that the search loses little to the page.
constexpr uint64_t YieldIntervalMs = 10;
// As in the window: keys typed while the game is busy are kept, but a key
// held down through a long computation does not pile up.
constexpr size_t KeyQueueLimit = 32;
// The largest canvas side browsers draw.
constexpr int CanvasLimit = 16384;

struct WebState {
    std::deque<std::string> Keys;
    bool Quit = false;
    uint64_t LastYieldMs = 0;
    std::vector<uint8_t> Rgba;
    char KeyName[64] = {};
    int Layout[6] = {};
};

WebState State;

void Yield() {
    web_sleep(0);
    State.LastYieldMs = PlatformMilliseconds();
}

// The failure of the browser's storage as the errno value the file layer
// turns into the number of the error screen.
int StorageErrno(int failure) {
    switch (failure) {
    case 0:
        return 0;
    case 1:
        return ENOSPC;
    case 2:
        return EACCES;
    case 4:
        return EBUSY;
    default:
        return EIO;
    }
}

} // namespace

// Called by the page: the name of the key is in the buffer. Answers 0 for a
// key the browser keeps, 1 for a game key, 2 for the full-screen switch.
extern "C" EMSCRIPTEN_KEEPALIVE char* WebKeyBuffer() {
    return State.KeyName;
}

extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int modifiers) {
    State.KeyName[sizeof State.KeyName - 1] = '\0';
    const std::string_view key(State.KeyName);
    if (IsBrowserFullscreenToggle(key, modifiers)) return 2;
    std::string text = BrowserKeyText(key, modifiers);
    if (text.empty()) return 0;
    if (State.Keys.size() < KeyQueueLimit) State.Keys.push_back(std::move(text));
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebRequestQuit() {
    State.Quit = true;
}

// Where the page draws a frame in a box of the given size: the picture's
// rectangle and the whole enlargement factors, as six ints.
extern "C" EMSCRIPTEN_KEEPALIVE int* WebPictureLayout(int boxWidth, int boxHeight, int frameWidth,
                                                      int frameHeight) {
    const PictureArea area = PictureRect(boxWidth, boxHeight);
    const UpscaleFactors k = PictureUpscale(area, frameWidth, frameHeight, CanvasLimit);
    State.Layout[0] = area.X;
    State.Layout[1] = area.Y;
    State.Layout[2] = area.Width;
    State.Layout[3] = area.Height;
    State.Layout[4] = k.X;
    State.Layout[5] = k.Y;
    return State.Layout;
}

bool WebOpenStorage(const char* directory, int& error) {
    error = StorageErrno(web_open_storage(directory));
    return error == 0;
}

void WebShowNotice(const std::string& text) {
    web_show_notice(text.c_str());
}

bool PlatformOpen(const char* title) {
    State = WebState{};
    web_page_open();
    web_set_title(title);
    return true;
}

void PlatformClose() {}

void PlatformSetTitle(const std::string& title) {
    web_set_title(title.c_str());
}

// The page's own icon stands in the browser's tab.
void PlatformSetIcon(const uint8_t*, int) {}

void PlatformPump() {
    if (PlatformMilliseconds() - State.LastYieldMs >= YieldIntervalMs) Yield();
}

void PlatformWaitForEvent(int maxMilliseconds) {
    if (!State.Keys.empty() || State.Quit) return;
    web_sleep(maxMilliseconds > 0 ? maxMilliseconds : 0);
    State.LastYieldMs = PlatformMilliseconds();
}

void PlatformSleep(int maxMilliseconds) {
    PlatformWaitForEvent(maxMilliseconds);
}

bool PlatformKeyWaiting() {
    return !State.Keys.empty();
}

bool PlatformInputPending() {
    return !State.Keys.empty() || State.Quit;
}

std::string PlatformTakeKey() {
    if (State.Keys.empty()) return "";
    std::string key = std::move(State.Keys.front());
    State.Keys.pop_front();
    web_key_taken();
    return key;
}

void PlatformDiscardKeys() {
    State.Keys.clear();
}

bool PlatformQuitRequested() {
    return State.Quit;
}

// The page repaints the last frame itself when its size changes.
bool PlatformTakeRedrawRequest() {
    return false;
}

void PlatformPresent(const uint8_t* pixels, int width, int height, const uint8_t (*palette)[3]) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    uint8_t colours[256][4];
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) {
            const uint8_t v = palette[i][k] & 63;
            colours[i][k] = static_cast<uint8_t>((v << 2) | (v >> 4));
        }
        colours[i][3] = 255;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    State.Rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* colour = colours[pixels[i]];
        for (int k = 0; k < 4; ++k)
            State.Rgba[4 * i + static_cast<size_t>(k)] = colour[k];
    }
    web_show_frame(State.Rgba.data(), width, height);
}

uint64_t PlatformMilliseconds() {
    return static_cast<uint64_t>(emscripten_get_now());
}

double PlatformSecondsSinceMidnight() {
    return web_seconds_since_midnight();
}

void PlatformLocalDate(int& month, int& day, int& year) {
    web_local_date(&month, &day, &year);
}

void PlatformTone(int frequencyHz, double seconds) {
    if (frequencyHz <= 0 || !(seconds > 0)) return;
    web_tone(frequencyHz, seconds > 10 ? 10 : seconds);
}

int PlatformKeepFile(const std::string& path) {
    return StorageErrno(web_keep_file(path.c_str()));
}
