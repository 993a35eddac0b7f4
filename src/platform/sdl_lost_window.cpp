// SPDX-License-Identifier: GPL-3.0-or-later
// Xlib's own handlers end the process on the first error: a window destroyed
// from outside would lose the moves since the last save and leave the record
// without its brake line. Ours only note it, and the backend turns that into
// the quit request, as the window's close is. Xlib is reached through the
// copy SDL has loaded, so the game does not link it.
#include "platform/sdl_lost_window.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <csignal>

namespace {

// Set by Xlib's error handlers, which run inside whatever Xlib call met the
// error, on whatever thread made it, with the connection in an unknown state:
// like a signal handler they touch nothing but a plain flag of the type
// signals may write, and the backend reads it at its next poll. Each stays on
// its own for that reason.
volatile std::sig_atomic_t Lost = 0;         // an Xlib error, as a destroyed window gives
volatile std::sig_atomic_t Disconnected = 0; // the connection to the display broke

int OnError(Display*, XErrorEvent*) {
    Lost = 1;
    return 0;
}

int OnInputOutputError(Display*) {
    Disconnected = 1;
    return 0;
}

// With this handler Xlib returns to the program after the connection broke
// instead of ending it.
void OnInputOutputErrorExit(Display*, void*) {
    Disconnected = 1;
}

template <typename Function> Function XlibFunction(void* xlib, const char* name) {
    return reinterpret_cast<Function>(dlsym(xlib, name));
}

} // namespace

void CatchLostWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetError = XErrorHandler (*)(XErrorHandler);
    using SetInputOutputError = XIOErrorHandler (*)(XIOErrorHandler);
    using SetInputOutputErrorExit = void (*)(Display*, XIOErrorExitHandler, void*);
    if (auto set = XlibFunction<SetError>(xlib, "XSetErrorHandler")) set(OnError);
    if (auto set = XlibFunction<SetInputOutputError>(xlib, "XSetIOErrorHandler"))
        set(OnInputOutputError);
    if (auto set = XlibFunction<SetInputOutputErrorExit>(xlib, "XSetIOErrorExitHandler"))
        set(info.info.x11.display, OnInputOutputErrorExit, nullptr);
    // SDL keeps the library loaded; this only gives back our reference.
    dlclose(xlib);
}

bool WindowLost() {
    return Lost != 0;
}

bool DisplayLost() {
    return Disconnected != 0;
}
