// SPDX-License-Identifier: GPL-3.0-or-later
// How the window's events become the game's key texts. Pure functions of
// the event fields, so that they are tested without a window; where the
// frame goes is in platform/picture.h.
//
// Printable characters come only from text input: a letter key also sends a
// key-down, and taking both would count every letter twice. Key-downs give
// the keys that type nothing: Enter, Esc, Backspace, Tab and the extended
// keys, which become character 0 followed by the PC scan-code character.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "platform/picture.h"

// F11 and Alt+Enter switch between window and full screen; the game never
// sees them.
inline bool IsFullscreenToggle(SDL_Keycode sym, uint16_t mod) {
    if (sym == SDLK_F11) return true;
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

// The key text of a key-down, or "" when the key types a character (that
// comes as text input) or means nothing to the game (Shift, Ctrl, ...).
inline std::string KeyDownText(SDL_Keycode sym, uint16_t mod) {
    auto extended = [](char scan) { return std::string(1, '\0') + scan; };
    // Without Num Lock the keypad digits are the cursor keys; with it they
    // type digits, which arrive as text input.
    const bool keypadMoves = (mod & KMOD_NUM) == 0;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyText::Enter;
    case SDLK_ESCAPE:
        return KeyText::Esc;
    case SDLK_BACKSPACE:
        return KeyText::Backspace;
    case SDLK_TAB:
        return KeyText::Tab;
    case SDLK_HOME:
        return KeyText::Home;
    case SDLK_UP:
        return KeyText::Up;
    case SDLK_PAGEUP:
        return KeyText::PageUp;
    case SDLK_LEFT:
        return KeyText::Left;
    case SDLK_RIGHT:
        return KeyText::Right;
    case SDLK_END:
        return KeyText::End;
    case SDLK_DOWN:
        return KeyText::Down;
    case SDLK_PAGEDOWN:
        return KeyText::PageDown;
    case SDLK_INSERT:
        return KeyText::Insert;
    case SDLK_DELETE:
        return KeyText::Delete;
    case SDLK_KP_7:
        return keypadMoves ? KeyText::Home : "";
    case SDLK_KP_8:
        return keypadMoves ? KeyText::Up : "";
    case SDLK_KP_9:
        return keypadMoves ? KeyText::PageUp : "";
    case SDLK_KP_4:
        return keypadMoves ? KeyText::Left : "";
    case SDLK_KP_6:
        return keypadMoves ? KeyText::Right : "";
    case SDLK_KP_1:
        return keypadMoves ? KeyText::End : "";
    case SDLK_KP_2:
        return keypadMoves ? KeyText::Down : "";
    case SDLK_KP_3:
        return keypadMoves ? KeyText::PageDown : "";
    case SDLK_KP_0:
        return keypadMoves ? KeyText::Insert : "";
    case SDLK_KP_PERIOD:
        return keypadMoves ? KeyText::Delete : "";
    case SDLK_F12:
        return extended('\x86');
    default:
        break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        return extended(static_cast<char>(';' + (sym - SDLK_F1)));
    }
    return "";
}
