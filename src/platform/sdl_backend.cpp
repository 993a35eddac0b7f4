// SPDX-License-Identifier: GPL-3.0-or-later
// The game in an SDL2 window. The game hands over finished indexed frames;
// this file scales them into the window, turns window events into key texts
// and a quit request, reads the wall clock and plays the tone.
#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl_lost_window.h"
#include "platform/sdl_mapping.h"

namespace {

constexpr int WindowWidth = 960;
constexpr int WindowHeight = 720;
// Like a PC keyboard buffer: keys typed while the game is busy are kept, but
// a key held down through a long computation does not pile up hundreds of
// repeats.
constexpr size_t KeyQueueLimit = 32;

constexpr int AudioRate = 44100;
constexpr int16_t ToneAmplitude = 6000;

// A texture with the size it was made for, made anew when another is asked.
struct SizedTexture {
    SDL_Texture* Texture = nullptr;
    int Width = 0;
    int Height = 0;
};

// The window and what goes in and out of it, from PlatformOpen to
// PlatformClose.
struct WindowState {
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SizedTexture Frame; // the frame, one texel per frame pixel
    // The frame enlarged by whole factors, from which the picture is
    // smoothly shrunk to the window.
    SizedTexture Enlarged;
    int TextureLimit = 0; // the renderer's largest texture side
    // The window's place and size before full screen: given back exactly
    // when full screen ends, which without a window manager nobody else does.
    SDL_Rect WindowedPlace{};
    SDL_AudioDeviceID Audio = 0;
    std::deque<std::string> Keys; // typed, not yet taken
    bool Quit = false;            // the window was closed or the process asked to stop
    bool Redraw = false;          // the window needs the frame again
};
WindowState TheWindow;

// Set by the signal handler, so a plain flag of the type signals may write;
// a handler may touch nothing else, which is why it is not in TheWindow.
volatile std::sig_atomic_t HangUp = 0;

void OnHangUp(int) {
    HangUp = 1;
}

// SDL turns TERM and INT into a quit event itself; a closed terminal (HUP)
// must end the game the same way, with the game saved.
void CatchHangUp() {
    struct sigaction previous {};
    if (sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        return; // started under nohup: stay deaf to it
    }
    struct sigaction action {};
    action.sa_handler = OnHangUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

// Once the window or the display is gone nothing more is drawn or
// destroyed there.
bool WindowGone() {
    return WindowLost() || DisplayLost();
}

void QueueKey(std::string key) {
    if (!key.empty() && TheWindow.Keys.size() < KeyQueueLimit)
        TheWindow.Keys.push_back(std::move(key));
}

void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(TheWindow.Window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (!full) {
        SDL_GetWindowPosition(TheWindow.Window, &TheWindow.WindowedPlace.x,
                              &TheWindow.WindowedPlace.y);
        SDL_GetWindowSize(TheWindow.Window, &TheWindow.WindowedPlace.w, &TheWindow.WindowedPlace.h);
        SDL_SetWindowFullscreen(TheWindow.Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(TheWindow.Window, 0);
        if (TheWindow.WindowedPlace.w > 0 && TheWindow.WindowedPlace.h > 0) {
            SDL_SetWindowSize(TheWindow.Window, TheWindow.WindowedPlace.w,
                              TheWindow.WindowedPlace.h);
            SDL_SetWindowPosition(TheWindow.Window, TheWindow.WindowedPlace.x,
                                  TheWindow.WindowedPlace.y);
        }
    }
    TheWindow.Redraw = true;
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        TheWindow.Quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            TheWindow.Quit = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            TheWindow.Redraw = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if (IsFullscreenToggle(event.key.keysym.sym, event.key.keysym.mod)) {
            if (event.key.repeat == 0) ToggleFullscreen();
        } else {
            QueueKey(KeyDownText(event.key.keysym.sym, event.key.keysym.mod));
        }
        break;
    case SDL_TEXTINPUT:
        for (std::string& key : TextInputKeys(event.text.text))
            QueueKey(std::move(key));
        break;
    default:
        break;
    }
}

// Whether the kernel knows a sound card: /proc/asound/cards lists each as
// " 0 [name ]: ...", and says "--- no soundcards ---" or is missing without.
bool HasSoundCard() {
    std::FILE* cards = std::fopen("/proc/asound/cards", "r");
    if (cards == nullptr) return false;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, cards) != nullptr) {
        const char* c = line;
        while (*c == ' ')
            ++c;
        found = *c >= '0' && *c <= '9';
    }
    std::fclose(cards);
    return found;
}

// SDL tries its audio drivers in turn; ALSA's library writes its complaints
// to standard error when it finds no card, for the ALSA driver and for
// sndio, which falls back on ALSA. Without a card the drivers are tried
// without those two (a sound server may still play the tone), unless the
// user chose the drivers.
void SkipAlsaWithoutCard() {
    if (std::getenv("SDL_AUDIODRIVER") != nullptr || HasSoundCard()) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        // The file and silent drivers are only ever meant when asked for.
        if (name == "alsa" || name == "sndio" || name == "disk" || name == "dummy") continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.empty() ? "dummy" : drivers.c_str());
}

void OpenAudio() {
    SkipAlsaWithoutCard();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to the device, and the tone is always
    // written in this one format.
    TheWindow.Audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (TheWindow.Audio != 0) SDL_PauseAudioDevice(TheWindow.Audio, 0);
}

// The texture of that size, or nullptr where the renderer cannot make it
// (an enlargement target on a renderer without them: the frame is then
// scaled straight into the window).
SDL_Texture* EnsureTexture(SizedTexture& sized, int width, int height, SDL_TextureAccess access,
                           SDL_ScaleMode scaling) {
    if (sized.Texture != nullptr && sized.Width == width && sized.Height == height) {
        return sized.Texture;
    }
    if (sized.Texture != nullptr) SDL_DestroyTexture(sized.Texture);
    sized = SizedTexture{};
    SDL_Texture* texture =
        SDL_CreateTexture(TheWindow.Renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureScaleMode(texture, scaling);
    sized = SizedTexture{texture, width, height};
    return texture;
}

void DestroyTexture(SizedTexture& sized) {
    if (sized.Texture != nullptr) SDL_DestroyTexture(sized.Texture);
    sized = SizedTexture{};
}

// Whole-factor enlargement with nearest neighbour, then linear shrinking
// into the picture rectangle: crisp at any window size.
void DrawPicture(const SDL_Rect& picture) {
    const UpscaleFactors k =
        PictureUpscale({picture.x, picture.y, picture.w, picture.h}, TheWindow.Frame.Width,
                       TheWindow.Frame.Height, TheWindow.TextureLimit);
    const int width = TheWindow.Frame.Width * k.X;
    const int height = TheWindow.Frame.Height * k.Y;
    SDL_Texture* enlarged = nullptr;
    if (width != picture.w || height != picture.h) {
        enlarged = EnsureTexture(TheWindow.Enlarged, width, height, SDL_TEXTUREACCESS_TARGET,
                                 SDL_ScaleModeLinear);
    }
    if (enlarged != nullptr && SDL_SetRenderTarget(TheWindow.Renderer, enlarged) == 0) {
        SDL_RenderCopy(TheWindow.Renderer, TheWindow.Frame.Texture, nullptr, nullptr);
        SDL_SetRenderTarget(TheWindow.Renderer, nullptr);
        SDL_RenderClear(TheWindow.Renderer);
        SDL_RenderCopy(TheWindow.Renderer, enlarged, nullptr, &picture);
    } else {
        SDL_RenderClear(TheWindow.Renderer);
        SDL_RenderCopy(TheWindow.Renderer, TheWindow.Frame.Texture, nullptr, &picture);
    }
}

std::tm LocalNow(long& nanoseconds) {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    nanoseconds = now.tv_nsec;
    return local;
}

} // namespace

bool PlatformOpen(const char* title) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL quietly falls back to an invisible surface; a
    // game nobody can see is no game, unless that surface was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "no display found (is DISPLAY set?)\n");
        SDL_Quit();
        return false;
    }
    TheWindow.Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        WindowWidth, WindowHeight, SDL_WINDOW_RESIZABLE);
    if (TheWindow.Window == nullptr) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(TheWindow.Window, 320, 240);
    // No vsync: a present inside the search must never block for a frame.
    TheWindow.Renderer = SDL_CreateRenderer(TheWindow.Window, -1, 0);
    if (TheWindow.Renderer == nullptr)
        TheWindow.Renderer = SDL_CreateRenderer(TheWindow.Window, -1, SDL_RENDERER_SOFTWARE);
    if (TheWindow.Renderer == nullptr) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        SDL_DestroyWindow(TheWindow.Window);
        TheWindow.Window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_SetRenderDrawColor(TheWindow.Renderer, 0, 0, 0, 255);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(TheWindow.Renderer, &info) == 0) {
        TheWindow.TextureLimit = std::min(info.max_texture_width, info.max_texture_height);
    }
    SDL_StartTextInput();
    OpenAudio();
    CatchHangUp();
    CatchLostWindow(TheWindow.Window);
    TheWindow.Keys.clear();
    TheWindow.Quit = false;
    TheWindow.Redraw = true;
    return true;
}

void PlatformClose() {
    if (TheWindow.Audio != 0) SDL_CloseAudioDevice(TheWindow.Audio);
    TheWindow.Audio = 0;
    // What the window or the display took with it cannot be destroyed any
    // more; the process ends and the system takes back the rest.
    if (WindowGone()) return;
    DestroyTexture(TheWindow.Enlarged);
    DestroyTexture(TheWindow.Frame);
    if (TheWindow.Renderer != nullptr) SDL_DestroyRenderer(TheWindow.Renderer);
    TheWindow.Renderer = nullptr;
    if (TheWindow.Window != nullptr) SDL_DestroyWindow(TheWindow.Window);
    TheWindow.Window = nullptr;
    SDL_Quit();
}

// Xlib hands the title over in the encoding of the character-type locale;
// in the "C" locale a program starts in, the UTF-8 bytes of the title would
// arrive as Latin-1, and the window would show garbage for the dash.
void PlatformSetTitle(const std::string& title) {
    if (TheWindow.Window == nullptr || WindowGone()) return;
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    const bool switched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    SDL_SetWindowTitle(TheWindow.Window, title.c_str());
    if (switched) std::setlocale(LC_CTYPE, previous.c_str());
}

void PlatformSetIcon(const uint8_t* rgba, int size) {
    if (TheWindow.Window == nullptr || rgba == nullptr || size <= 0) return;
    // SDL only reads the pixels, into the window manager's property.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), size, size,
                                                           32, size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(TheWindow.Window, icon);
    SDL_FreeSurface(icon);
}

void PlatformPump() {
    SDL_Event event;
    while (!DisplayLost() && SDL_PollEvent(&event))
        HandleEvent(event);
    if (HangUp || WindowGone()) TheWindow.Quit = true;
}

void PlatformWaitForEvent(int maxMilliseconds) {
    PlatformPump();
    if (!TheWindow.Keys.empty() || TheWindow.Quit) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, maxMilliseconds > 0 ? maxMilliseconds : 0)) {
        HandleEvent(event);
        PlatformPump();
    }
    if (HangUp) TheWindow.Quit = true;
}

void PlatformSleep(int maxMilliseconds) {
    PlatformWaitForEvent(maxMilliseconds);
}

bool PlatformKeyWaiting() {
    return !TheWindow.Keys.empty();
}

std::string PlatformTakeKey() {
    if (TheWindow.Keys.empty()) return "";
    std::string key = std::move(TheWindow.Keys.front());
    TheWindow.Keys.pop_front();
    return key;
}

void PlatformDiscardKeys() {
    TheWindow.Keys.clear();
}

bool PlatformQuitRequested() {
    return TheWindow.Quit || HangUp != 0 || WindowGone();
}

bool PlatformInputPending() {
    return !TheWindow.Keys.empty() || PlatformQuitRequested();
}

bool PlatformTakeRedrawRequest() {
    const bool redraw = TheWindow.Redraw;
    TheWindow.Redraw = false;
    return redraw;
}

void PlatformPresent(const uint8_t* pixels, int width, int height, const uint8_t (*palette)[3]) {
    if (TheWindow.Renderer == nullptr || WindowGone() || pixels == nullptr || width <= 0 ||
        height <= 0)
        return;
    SDL_Texture* frame = EnsureTexture(TheWindow.Frame, width, height, SDL_TEXTUREACCESS_STREAMING,
                                       SDL_ScaleModeNearest);
    if (frame == nullptr) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        auto to8 = [](uint8_t v) {
            v &= 63;
            return static_cast<uint32_t>((v << 2) | (v >> 4));
        };
        colours[i] =
            0xFF000000u | to8(palette[i][0]) << 16 | to8(palette[i][1]) << 8 | to8(palette[i][2]);
    }
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frame, nullptr, &target, &pitch) != 0) return;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) +
                                                static_cast<ptrdiff_t>(y) * pitch);
        const uint8_t* source = pixels + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(frame);
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(TheWindow.Renderer, &outputWidth, &outputHeight) != 0) return;
    const PictureArea area = PictureRect(outputWidth, outputHeight);
    DrawPicture({area.X, area.Y, area.Width, area.Height});
    SDL_RenderPresent(TheWindow.Renderer);
}

// The search reads this at every question to the backend, some hundred
// thousand times a second: the coarse clock costs a quarter of the exact
// one, and its few milliseconds of resolution are plenty for pacing.
uint64_t PlatformMilliseconds() {
    std::timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return SDL_GetTicks64();
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

double PlatformSecondsSinceMidnight() {
    long nanoseconds = 0;
    const std::tm local = LocalNow(nanoseconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(nanoseconds) * 1e-9;
}

void PlatformLocalDate(int& month, int& day, int& year) {
    long nanoseconds = 0;
    const std::tm local = LocalNow(nanoseconds);
    month = local.tm_mon + 1;
    day = local.tm_mday;
    year = local.tm_year + 1900;
}

void PlatformTone(int frequencyHz, double seconds) {
    if (TheWindow.Audio == 0 || frequencyHz <= 0 || !(seconds > 0)) return;
    if (seconds > 10) seconds = 10;
    const int samples = static_cast<int>(std::lround(seconds * AudioRate));
    if (samples <= 0) return;
    std::vector<int16_t> wave(static_cast<size_t>(samples));
    // Half a period in samples, as a ratio so that the pitch does not drift.
    const int64_t halfPeriods = 2 * static_cast<int64_t>(frequencyHz);
    for (int i = 0; i < samples; ++i) {
        const bool high = (i * halfPeriods / AudioRate) % 2 == 0;
        wave[static_cast<size_t>(i)] = high ? ToneAmplitude : static_cast<int16_t>(-ToneAmplitude);
    }
    SDL_ClearQueuedAudio(TheWindow.Audio);
    SDL_QueueAudio(TheWindow.Audio, wave.data(),
                   static_cast<Uint32>(wave.size() * sizeof(int16_t)));
}

// The file system keeps the files.
int PlatformKeepFile(const std::string&) {
    return 0;
}
