// The engine's name and its options.
#include <algorithm>
#include <cctype>

#include "uci/uci.h"

// Starts with the defaults from uci.h. UciIdentification repeats them as text, so a change to one
// needs the same change in the other.
UciOptions TheUciOptions;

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

} // namespace

std::vector<std::string> UciIdentification() {
    return {"id name MORVELIN 6.8",
            "id author the MORVELIN developers",
            "option name OwnBook type check default true",
            "option name BookFile type string default avaukset.rnd",
            "option name MateSolver type check default true",
            "uciok"};
}

std::string SetUciOption(const std::string& name, const std::string& value) {
    // Option names are not case sensitive.
    const std::string option = Lower(name);
    if (option == "ownbook" || option == "matesolver") {
        bool& target = option == "ownbook" ? TheUciOptions.OwnBook : TheUciOptions.MateSolver;
        if (!ReadCheck(value, target))
            return "info string " + name + " takes true or false, not '" + value + "'";
        return "";
    }
    if (option == "bookfile") {
        // UCI sends an empty string as "<empty>". With an empty name BookMoveFound leaves the book
        // phase without looking for a file.
        TheUciOptions.BookFile = value == "<empty>" ? "" : value;
        return "";
    }
    return "info string no option named '" + name + "'";
}
