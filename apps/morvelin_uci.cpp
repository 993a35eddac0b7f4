// SPDX-License-Identifier: GPL-3.0-or-later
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

// The input thread's hold on the search; none of it is cleared by
// ucinewgame, which only waits for the search to end.
struct SearchHold {
    // The go's search thread, joined before any command that needs it ended.
    std::thread Search;
    // The go's start and the stop after it (-1: none), kept for ponderhit.
    uint64_t GoStartMs = 0;
    int64_t StopAfterMs = -1;
};
SearchHold Hold;

void StopAtTheAllowance() {
    if (Hold.StopAfterMs >= 0)
        UciBackendStopAt(Hold.GoStartMs + static_cast<uint64_t>(Hold.StopAfterMs));
}

void StopSearch() {
    if (!Hold.Search.joinable()) return;
    UciBackendRequestStop();
    Hold.Search.join();
}

void StartSearch(const UciGoLimits& limits) {
    UciBackendClearStop();
    for (const std::string& ignored : limits.Ignored)
        UciWriteLine("info string " + ignored + "; the limit is ignored");
    Hold.GoStartMs = PlatformMilliseconds();
    Hold.StopAfterMs = BeginUciGo(limits);
    if (!limits.Ponder) StopAtTheAllowance();
    Hold.Search = std::thread(RunUciSearch, limits);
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
            if (UciPonderHit()) StopAtTheAllowance();
            break;
        case UciCommandKind::Debug:
        case UciCommandKind::None:
            break;
        }
    }
    // The input has ended: nobody is left to read a bestmove, so whatever
    // the search was asked for, it ends now, and so does the engine.
    StopSearch();
    PlatformClose();
    return 0;
}
