// SPDX-License-Identifier: GPL-3.0-or-later
// The window's key and picture rules, checked without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/sdl_mapping.h"

namespace {

std::string Extended(char scan) {
    // The zero byte is made by count because a literal "\0" would be taken as an empty C string.
    // Extended('O') is two bytes long.
    return std::string(1, '\0') + scan;
}

// Mod holds SDL's modifier bits, several of which may be set at once. An empty Text means that the
// key-down gives no key.
struct KeyCase {
    SDL_Keycode Sym;
    uint16_t Mod;
    std::string Text;
};

TEST(SdlKeys, KeyDownsGiveTheGameKeyTexts) {
    // The rows with Shift and Ctrl show that these modifiers do not change what a named key gives.
    const KeyCase cases[] = {
        {SDLK_UP, KMOD_NONE, KeyText::Up},
        {SDLK_DOWN, KMOD_NONE, KeyText::Down},
        {SDLK_LEFT, KMOD_NONE, KeyText::Left},
        {SDLK_RIGHT, KMOD_NONE, KeyText::Right},
        {SDLK_HOME, KMOD_NONE, KeyText::Home},
        {SDLK_PAGEUP, KMOD_NONE, KeyText::PageUp},
        {SDLK_PAGEDOWN, KMOD_NONE, KeyText::PageDown},
        {SDLK_RETURN, KMOD_NONE, KeyText::Enter},
        {SDLK_KP_ENTER, KMOD_NONE, KeyText::Enter},
        {SDLK_ESCAPE, KMOD_NONE, KeyText::Esc},
        {SDLK_BACKSPACE, KMOD_NONE, KeyText::Backspace},
        {SDLK_UP, KMOD_LSHIFT, KeyText::Up},
        {SDLK_RETURN, KMOD_LCTRL, KeyText::Enter},
        // Cursor keys of the keypad while Num Lock is off.
        {SDLK_KP_8, KMOD_NONE, KeyText::Up},
        {SDLK_KP_2, KMOD_NONE, KeyText::Down},
        {SDLK_KP_4, KMOD_NONE, KeyText::Left},
        {SDLK_KP_6, KMOD_NONE, KeyText::Right},
        {SDLK_KP_7, KMOD_NONE, KeyText::Home},
        {SDLK_KP_9, KMOD_NONE, KeyText::PageUp},
        {SDLK_KP_3, KMOD_NONE, KeyText::PageDown},
        // Other keys still count as "any other key", with their PC codes.
        {SDLK_END, KMOD_NONE, Extended('O')},
        {SDLK_DELETE, KMOD_NONE, Extended('S')},
        {SDLK_F1, KMOD_NONE, Extended(';')},
        {SDLK_F10, KMOD_NONE, Extended('D')},
        {SDLK_TAB, KMOD_NONE, "\t"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Sym);
        // The same event must not be both a key for the game and a full-screen switch, so every
        // row is also checked against the toggle rule.
        EXPECT_FALSE(IsFullscreenToggle(c.Sym, c.Mod));
        EXPECT_EQ(KeyDownText(c.Sym, c.Mod), c.Text);
    }
}

TEST(SdlKeys, KeysThatTypeOrModifyGiveNothingOnKeyDown) {
    // Letters, digits and Space arrive as text input; taking the key-down
    // too would press them twice. Shift and friends are no keys at all.
    const KeyCase cases[] = {
        {SDLK_a, KMOD_NONE, ""},
        {SDLK_a, KMOD_LSHIFT, ""},
        {SDLK_7, KMOD_NONE, ""},
        {SDLK_SPACE, KMOD_NONE, ""},
        {SDLK_LSHIFT, KMOD_NONE, ""},
        {SDLK_RSHIFT, KMOD_NONE, ""},
        {SDLK_LCTRL, KMOD_NONE, ""},
        {SDLK_LALT, KMOD_NONE, ""},
        {SDLK_CAPSLOCK, KMOD_NONE, ""},
        {SDLK_KP_8, KMOD_NUM, ""},
        {SDLK_KP_0, KMOD_NUM, ""},
        {SDLK_KP_PLUS, KMOD_NONE, ""},
        {SDLK_NUMLOCKCLEAR, KMOD_NONE, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Sym);
        EXPECT_EQ(KeyDownText(c.Sym, c.Mod), c.Text);
    }
}

TEST(SdlKeys, FullscreenTogglesAreF11AndAltEnter) {
    EXPECT_TRUE(IsFullscreenToggle(SDLK_F11, KMOD_NONE));
    EXPECT_TRUE(IsFullscreenToggle(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(IsFullscreenToggle(SDLK_RETURN, KMOD_RALT));
    // Alt is looked for among the modifier bits, so Num Lock being on does not hide it. An exact
    // comparison with one Alt value would miss this press.
    EXPECT_TRUE(IsFullscreenToggle(SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_RETURN, KMOD_NUM | KMOD_CAPS));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_F10, KMOD_NONE));
    EXPECT_FALSE(IsFullscreenToggle(SDLK_a, KMOD_LALT));
}

// Text arrives as UTF-8 and leaves as one-byte keys. The bytes C3 A4 carry 3 * 64 + 36 = 228,
// which is E4 in Latin-1.
TEST(SdlKeys, TextInputGivesOneKeyPerCharacter) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(TextInputKeys("a"), Keys{"a"});
    EXPECT_EQ(TextInputKeys("A"), Keys{"A"});
    EXPECT_EQ(TextInputKeys(" "), Keys{KeyText::Space});
    EXPECT_EQ(TextInputKeys("7"), Keys{"7"});
    EXPECT_EQ(TextInputKeys("~"), Keys{"~"});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(TextInputKeys("ab"), (Keys{"a", "b"}));
    EXPECT_EQ(TextInputKeys(""), Keys{});
    // Latin-1 letters keep their one-byte codes; others have none.
    EXPECT_EQ(TextInputKeys("\xC3\xA4"), Keys{"\xE4"});
    // This is U+20AC, above the 255 that one byte can hold, so it gives no key at all and not one
    // for each of its bytes.
    EXPECT_EQ(TextInputKeys("\xE2\x82\xAC"), Keys{});
    EXPECT_EQ(TextInputKeys("\xF0\x9F\x98\x80x"), Keys{"x"});
    // Control characters and broken sequences never become keys.
    EXPECT_EQ(TextInputKeys("\x7f\x1b"), Keys{});
    // A first byte with no second one at the end of the text is dropped; the decoder has to stop
    // at the end.
    EXPECT_EQ(TextInputKeys("\xC3"), Keys{});
    // Only the broken byte is lost. The "z" is no continuation byte, so it must not be swallowed
    // with it. The same goes for the stray continuation byte before "q".
    EXPECT_EQ(TextInputKeys("\xC3z"), Keys{"z"});
    EXPECT_EQ(TextInputKeys("\xA4q"), Keys{"q"});
}

// The size of the output, then the picture's expected place in it.
struct AreaCase {
    int OutputWidth, OutputHeight;
    int X, Y, Width, Height;
};

TEST(SdlPicture, LargestCentredFourByThreeRectangle) {
    // The tighter side decides: 1920x1080 allows 1080 * 4 / 3 = 1440 columns, and half of the 480
    // left over is 240. Odd remainders round down, so 1001 - 960 = 41 gives 20. For 1x1 the height
    // would round to 0 but is kept at 1, while an output of 0x0 gives an empty picture.
    const AreaCase cases[] = {
        {960, 720, 0, 0, 960, 720},       // the opening window
        {1280, 1024, 0, 32, 1280, 960},   // taller than 4:3
        {1920, 1080, 240, 0, 1440, 1080}, // wider than 4:3
        {1200, 600, 200, 0, 800, 600},
        {1000, 1000, 0, 125, 1000, 750},
        {1001, 720, 20, 0, 960, 720},
        {300, 240, 0, 7, 300, 225},
        {1, 1, 0, 0, 1, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.OutputWidth) + "x" + std::to_string(c.OutputHeight));
        const PictureArea area = PictureRect(c.OutputWidth, c.OutputHeight);
        EXPECT_EQ(area.X, c.X);
        EXPECT_EQ(area.Y, c.Y);
        EXPECT_EQ(area.Width, c.Width);
        EXPECT_EQ(area.Height, c.Height);
        // Whatever the rounding does, the picture must not reach past the output's edges.
        EXPECT_LE(area.X + area.Width, c.OutputWidth);
        EXPECT_LE(area.Y + area.Height, c.OutputHeight);
    }
}

// A Limit of 0 means no limit on the enlarged size.
struct UpscaleCase {
    int Width, Height, FrameWidth, FrameHeight, Limit;
    int X, Y;
};

TEST(SdlPicture, WholeFactorEnlargementIsNeverSmallerThanThePicture) {
    // Each factor is the quotient rounded up: 800 / 320 = 2.5 gives 3, and 225 / 200 gives 2. The
    // limit comes on top: 3840 / 320 = 12, but 2048 holds only 6 times 320 columns and 10 times
    // 200 rows, so there the limit wins over covering the picture.
    const UpscaleCase cases[] = {
        {960, 720, 320, 200, 0, 3, 4}, // 3 columns each, 3.6 rows: rows shrink from 4
        {1280, 960, 320, 200, 0, 4, 5},
        {800, 600, 320, 200, 0, 3, 3},
        {960, 720, 640, 400, 0, 2, 2}, // the text screen
        {320, 240, 320, 200, 0, 1, 2},
        {300, 225, 320, 200, 0, 1, 2},       // smaller than the frame: shrunk as it is
        {3840, 2880, 320, 200, 2048, 6, 10}, // the renderer's largest texture
    };
    for (const UpscaleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const UpscaleFactors k =
            PictureUpscale({0, 0, c.Width, c.Height}, c.FrameWidth, c.FrameHeight, c.Limit);
        EXPECT_EQ(k.X, c.X);
        EXPECT_EQ(k.Y, c.Y);
    }
}

} // namespace
