// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL window's end from outside: a window destroyed by someone else (a
// crashing desktop, a lost display) and a broken display connection, which
// Xlib would otherwise answer by ending the process on the spot.
#pragma once

#include <SDL.h>

// Takes over Xlib's error handlers for the window's display (nothing where
// the window is not on X).
void CatchLostWindow(SDL_Window* window);
// The window has been destroyed from outside (an X error on it).
bool WindowLost();
// The connection to the display is broken.
bool DisplayLost();
