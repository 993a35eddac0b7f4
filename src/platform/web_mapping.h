// SPDX-License-Identifier: GPL-3.0-or-later
// How the page's key events become the game's key texts, as the window's
// do. Pure functions of the event's key name (KeyboardEvent.key, in UTF-8)
// and its modifiers, so that they are tested without a browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

// The modifiers of a key event, as the page passes them.
enum BrowserModifier : int {
    BrowserCtrl = 1,
    BrowserAlt = 2,
    BrowserMeta = 4,
};

// F11 and Alt+Enter switch between the page and full screen, as in the
// window; the game never sees them.
inline bool IsBrowserFullscreenToggle(std::string_view key, int modifiers) {
    if (key == "F11") return true;
    return key == "Enter" && (modifiers & BrowserAlt) != 0;
}

// The key text of a key event, or "" when the key means nothing to the game
// (Shift, a dead key) or belongs to the browser: with Ctrl or the system key
// held it is a shortcut (reload, new tab, copy), which must keep working.
// Ctrl with Alt is AltGr on some systems, which types characters. Without
// Num Lock the keypad's digits already arrive as the cursor keys.
inline std::string BrowserKeyText(std::string_view key, int modifiers) {
    const bool altGr = (modifiers & BrowserCtrl) != 0 && (modifiers & BrowserAlt) != 0;
    if ((modifiers & BrowserMeta) != 0 || ((modifiers & BrowserCtrl) != 0 && !altGr)) return "";
    struct Named {
        std::string_view Key;
        const std::string& Text;
    };
    static const Named named[] = {
        {"Enter", KeyText::Enter},         {"Escape", KeyText::Esc},
        {"Backspace", KeyText::Backspace}, {"Tab", KeyText::Tab},
        {"Home", KeyText::Home},           {"ArrowUp", KeyText::Up},
        {"PageUp", KeyText::PageUp},       {"ArrowLeft", KeyText::Left},
        {"ArrowRight", KeyText::Right},    {"End", KeyText::End},
        {"ArrowDown", KeyText::Down},      {"PageDown", KeyText::PageDown},
        {"Insert", KeyText::Insert},       {"Delete", KeyText::Delete},
    };
    for (const Named& entry : named) {
        if (entry.Key == key) return entry.Text;
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        const std::string_view digits = key.substr(1);
        int number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return "";
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 10)
            return std::string(1, '\0') + static_cast<char>(';' + number - 1);
        if (number == 12) return std::string(1, '\0') + '\x86';
        return "";
    }
    // A key that types: its name is the character itself.
    const std::string character(key);
    const std::vector<std::string> keys = TextInputKeys(character.c_str());
    return keys.size() == 1 ? keys.front() : "";
}
