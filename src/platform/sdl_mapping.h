// How the window's events become the game's key texts, and where the frame
// goes in the window. Pure functions of the event fields and sizes, so that
// they are tested without a window.
//
// Printable characters come only from text input: a letter key also sends a
// key-down, and taking both would count every letter twice. Key-downs give
// the keys that type nothing: Enter, Esc, Backspace, Tab and the extended
// keys, which become character 0 followed by the PC scan-code character.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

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

// The key texts of one text-input event: one key per character. Characters
// beyond Latin-1 have no single-byte code and are dropped, as are control
// characters (their keys come as key-downs).
inline std::vector<std::string> TextInputKeys(const char* utf8) {
    std::vector<std::string> keys;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        uint32_t code = *p;
        int continuation = 0;
        if (code >= 0xF0) {
            code &= 0x07;
            continuation = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            continuation = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            continuation = 1;
        } else if (code >= 0x80) {
            ++p; // a stray continuation byte
            continue;
        }
        ++p;
        bool complete = true;
        for (int i = 0; i < continuation; ++i) {
            if ((*p & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            code = (code << 6) | (*p & 0x3F);
            ++p;
        }
        if (!complete) continue;
        if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) {
            keys.emplace_back(1, static_cast<char>(code));
        }
    }
    return keys;
}

struct PictureArea {
    int X, Y, Width, Height;
};

// The largest 4:3 rectangle centred in the output: the shape of the
// original display, whatever the frame's own size.
inline PictureArea PictureRect(int outputWidth, int outputHeight) {
    int64_t width = outputWidth > 0 ? outputWidth : 0;
    const int64_t tall = outputHeight > 0 ? outputHeight : 0;
    if (width * 3 > tall * 4) width = tall * 4 / 3;
    const int64_t height = std::min<int64_t>((width * 3 + 2) / 4, tall);
    return {static_cast<int>((outputWidth - width) / 2),
            static_cast<int>((outputHeight - height) / 2), static_cast<int>(width),
            static_cast<int>(height)};
}

struct UpscaleFactors {
    int X, Y;
};

// Whole factors by which the frame is first enlarged pixel by pixel, so that
// the enlargement is at least the picture in both directions and the
// smooth scaling that follows only ever shrinks: every frame pixel stays a
// sharp block, softened at most along one window row or column. limit is the
// largest texture side the renderer takes (0: no limit known).
inline UpscaleFactors PictureUpscale(const PictureArea& area, int frameWidth, int frameHeight,
                                     int limit) {
    auto factor = [limit](int picture, int frame) {
        if (frame <= 0 || picture <= frame) return 1;
        int k = (picture + frame - 1) / frame;
        if (limit > 0 && static_cast<int64_t>(k) * frame > limit) k = std::max(1, limit / frame);
        return k;
    };
    return {factor(area.Width, frameWidth), factor(area.Height, frameHeight)};
}
