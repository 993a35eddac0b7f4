// SPDX-License-Identifier: GPL-3.0-or-later
// The key texts a backend hands the game: one character for ordinary keys,
// character 0 followed by the PC scan-code character for extended keys.
// The backends produce them, the game compares against them, and the tests
// script them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KeyText {
inline const std::string Enter = "\r";
inline const std::string Esc = "\x1b";
inline const std::string Backspace = "\b";
inline const std::string Tab = "\t";
inline const std::string Space = " ";
inline const std::string Home = std::string("\0G", 2);
inline const std::string Up = std::string("\0H", 2);
inline const std::string PageUp = std::string("\0I", 2);
inline const std::string Left = std::string("\0K", 2);
inline const std::string Right = std::string("\0M", 2);
inline const std::string End = std::string("\0O", 2);
inline const std::string Down = std::string("\0P", 2);
inline const std::string PageDown = std::string("\0Q", 2);
inline const std::string Insert = std::string("\0R", 2);
inline const std::string Delete = std::string("\0S", 2);
} // namespace KeyText

// The key texts of typed text (UTF-8): one key per character. Characters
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
