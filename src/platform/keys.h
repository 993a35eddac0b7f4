// The key texts a backend hands the game: one character for ordinary keys,
// character 0 followed by the PC scan-code character for extended keys.
// The backends produce them, the game compares against them, and the tests
// script them.
#pragma once

#include <string>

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
