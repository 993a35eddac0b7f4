// The engine's name and its options.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "uci/uci.h"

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

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ReadCheck(const std::string& value, bool& result) {
    const std::string v = Lower(value);
    if (v != "true" && v != "false") return false;
    result = v == "true";
    return true;
}

} // namespace

std::vector<std::string> UciIdentification() {
    return {"id name MORVELIN 6.8",
            "id author the MORVELIN developers",
            "option name OwnBook type check default true",
            "option name BookFile type string default " + UciDefaultBookFile(),
            "option name MateSolver type check default true",
            "option name Ponder type check default false",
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
    if (option == "bookfile") {
        TheUciOptions.BookFile = value == "<empty>" ? "" : value;
        return "";
    }
    return "info string no option named '" + name + "'";
}
