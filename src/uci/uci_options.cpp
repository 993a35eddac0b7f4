// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's name and its options.
#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/engine.h"

#include "uci/uci.h"

// Starts with the defaults from uci.h. UciIdentification repeats them as text, so a change to one
// needs the same change in the other.
UciOptions TheUciOptions;

std::string UciDefaultBookFile() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        error ? std::filesystem::path(MORVELIN_INSTALLED_BOOK)
              : (program.parent_path() / MORVELIN_INSTALLED_BOOK).lexically_normal();
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
    if (std::filesystem::is_regular_file(MORVELIN_SOURCE_BOOK, error)) return MORVELIN_SOURCE_BOOK;
    return installed.string();
}

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// On any other word result stays untouched, so a refused value leaves the option as it was.
bool ReadCheck(const std::string& value, bool& result) {
    const std::string v = Lower(value);
    if (v != "true" && v != "false") return false;
    result = v == "true";
    return true;
}

// The Threads option's largest value: the machine's cores.
int MostThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

std::vector<std::string> UciIdentification() {
    return {"id name MORVELIN 6.8",
            "id author the MORVELIN developers",
            "option name OwnBook type check default true",
            "option name BookFile type string default " + UciDefaultBookFile(),
            "option name MateSolver type check default true",
            "option name Ponder type check default false",
            "option name Threads type spin default 1 min 1 max " + std::to_string(MostThreads()),
            "uciok"};
}

std::string SetUciOption(const std::string& name, const std::string& value) {
    // Option names are not case sensitive.
    const std::string option = Lower(name);
    if (option == "ownbook" || option == "matesolver" || option == "ponder") {
        bool& target = option == "ownbook"      ? TheUciOptions.OwnBook
                       : option == "matesolver" ? TheUciOptions.MateSolver
                                                : TheUciOptions.Ponder;
        if (!ReadCheck(value, target))
            return "info string " + name + " takes true or false, not '" + value + "'";
        return "";
    }
    if (option == "threads") {
        size_t used = 0;
        int count = 0;
        try {
            count = std::stoi(value, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != value.size() || count < 1 || count > MostThreads())
            return "info string Threads takes a number from 1 to " + std::to_string(MostThreads()) +
                   ", not '" + value + "'";
        SetSearchThreads(count);
        return "";
    }
    if (option == "bookfile") {
        TheUciOptions.BookFile = value == "<empty>" ? "" : value;
        return "";
    }
    return "info string no option named '" + name + "'";
}
