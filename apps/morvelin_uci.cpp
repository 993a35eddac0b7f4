// morvelin-uci: the computer player as a UCI engine on standard input and
// output. This thread reads the commands and answers isready at once, also
// while the search runs on its own thread; stop reaches the search through
// the backend's key poll.
#include <iostream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/uci_backend.h"
#include "services/services.h"
#include "uci/uci.h"

namespace {

std::thread Search;
bool SearchIsInfinite = false;

void StopSearch() {
    if (!Search.joinable()) return;
    UciBackendRequestStop();
    Search.join();
}

void StartSearch(const UciGoLimits& limits) {
    UciBackendClearStop();
    SearchIsInfinite = limits.Infinite;
    Search = std::thread(RunUciSearch, limits);
}

void Say(const std::string& line) {
    if (!line.empty()) UciWriteLine(line);
}

} // namespace

int main() {
    if (!PlatformOpen("morvelin-uci")) return 1;
    OpenDisplay();
    ResetUciPosition();
    std::string line;
    while (std::getline(std::cin, line)) {
        const UciCommand command = ParseUciCommand(line);
        switch (command.Kind) {
        case UciCommandKind::Uci:
            for (const std::string& answer : UciIdentification())
                UciWriteLine(answer);
            break;
        case UciCommandKind::IsReady:
            UciWriteLine("readyok");
            break;
        case UciCommandKind::SetOption:
            StopSearch();
            Say(SetUciOption(command.OptionName, command.OptionValue));
            break;
        case UciCommandKind::UciNewGame:
            StopSearch();
            ResetUciPosition();
            break;
        case UciCommandKind::Position: {
            StopSearch();
            std::string error;
            if (!SetUciPosition(command.StartPos, command.Fen, command.Moves, error))
                UciWriteLine("info string position not taken, the previous one stays: " + error);
            break;
        }
        case UciCommandKind::Go:
            StopSearch();
            StartSearch(command.Go);
            break;
        case UciCommandKind::Stop:
            StopSearch();
            break;
        case UciCommandKind::Quit:
            StopSearch();
            PlatformClose();
            return 0;
        case UciCommandKind::PonderHit:
        case UciCommandKind::None:
            break;
        }
    }
    // The input has ended: a search with a limit of its own may finish.
    if (Search.joinable()) {
        if (SearchIsInfinite) UciBackendRequestStop();
        Search.join();
    }
    PlatformClose();
    return 0;
}
