// SPDX-License-Identifier: GPL-3.0-or-later
// The page's key rules, checked without a browser: the same key texts as
// the window's for the same keys, and the browser's shortcuts left alone.
#include <gtest/gtest.h>

#include <string>

#include "platform/web_mapping.h"

namespace {

// Key is UTF-8 text, either a key's name or the character it types. An empty Text means that the
// game does not take the key.
struct BrowserKeyCase {
    const char* Key; // KeyboardEvent.key
    int Modifiers;
    std::string Text;
};

TEST(BrowserKeys, KeyNamesGiveTheGameKeyTexts) {
    // The texts with a zero byte give their length, or they would end before the first character.
    // Ctrl alone leaves a key to the browser, but Ctrl and Alt together with a typed character
    // must let it through, or "@" could not be entered.
    const BrowserKeyCase cases[] = {
        {"ArrowUp", 0, KeyText::Up},
        {"ArrowDown", 0, KeyText::Down},
        {"ArrowLeft", 0, KeyText::Left},
        {"ArrowRight", 0, KeyText::Right},
        {"Enter", 0, KeyText::Enter},
        {"Escape", 0, KeyText::Esc},
        {"Backspace", 0, KeyText::Backspace},
        {"Tab", 0, KeyText::Tab},
        {"Home", 0, KeyText::Home},
        {"End", 0, KeyText::End},
        {"PageUp", 0, KeyText::PageUp},
        {"PageDown", 0, KeyText::PageDown},
        {"Insert", 0, KeyText::Insert},
        {"Delete", 0, KeyText::Delete},
        {" ", 0, KeyText::Space},
        {"0", 0, "0"},
        {"9", 0, "9"},
        {"a", 0, "a"},
        {"A", 0, "A"},
        {"\xC3\xA4", 0, "\xE4"}, // a-umlaut: Latin-1, one byte
        {"F1", 0, std::string("\0;", 2)},
        {"F10", 0, std::string("\0D", 2)},
        {"F12", 0, std::string("\0\x86", 2)},
        {"ArrowUp", BrowserAlt, KeyText::Up},
        {"@", BrowserCtrl | BrowserAlt, "@"}, // AltGr on some systems
    };
    for (const BrowserKeyCase& c : cases) {
        EXPECT_EQ(BrowserKeyText(c.Key, c.Modifiers), c.Text) << c.Key << " " << c.Modifiers;
    }
}

TEST(BrowserKeys, KeysThatMeanNothingOrBelongToTheBrowserGiveNoText) {
    // F11 is kept for full screen, and "F13" and "Fx" show that an F in front does not make a
    // function key. Enter with Ctrl gives nothing here, unlike in the window's rules. The
    // three-byte character has no Latin-1 code.
    const BrowserKeyCase cases[] = {
        {"Shift", 0, ""},        {"Control", 0, ""},      {"Dead", 0, ""},
        {"Unidentified", 0, ""}, {"F11", 0, ""},          {"F13", 0, ""},
        {"Fx", 0, ""},           {"r", BrowserCtrl, ""},  {"Enter", BrowserCtrl, ""},
        {"t", BrowserMeta, ""},  {"\xE2\x82\xAC", 0, ""}, {"", 0, ""},
    };
    for (const BrowserKeyCase& c : cases) {
        EXPECT_EQ(BrowserKeyText(c.Key, c.Modifiers), c.Text) << c.Key << " " << c.Modifiers;
    }
}

TEST(BrowserKeys, F11AndAltEnterSwitchFullScreen) {
    EXPECT_TRUE(IsBrowserFullscreenToggle("F11", 0));
    // Enter alone must stay a key for the game; only Alt turns it into the switch. F12, next to
    // F11, has a key text of its own.
    EXPECT_TRUE(IsBrowserFullscreenToggle("Enter", BrowserAlt));
    EXPECT_FALSE(IsBrowserFullscreenToggle("Enter", 0));
    EXPECT_FALSE(IsBrowserFullscreenToggle("F12", 0));
}

} // namespace
