// The single place where a game ends and where the program ends: the
// decision screen on the dimmed board (game over, quit, new game), the
// farewell, and the text screens for a saved game of another format and for
// a run-time failure.
#include <string>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "shell/game_loop.h"

namespace {

const std::string EscKey = "\x1b";
const std::string HomeKey = std::string("\0G", 2);
const std::string PageUpKey = std::string("\0I", 2);

// The end of the message screens: the pointer to the readme, then one key.
[[noreturn]] void ReadmeAndKeyThenEnd() {
    TextScreenColour(11);
    TextScreenLine("");
    TextScreenLine("PS.Read README.TXT");
    TextScreenLine("");
    TextScreenColour(7);
    TextScreenLine("Press any key...");
    WaitKey();
    throw ProgramEnd{};
}

void EnterMessageScreen() {
    EnterTextScreen();
    TextScreenColour(14);
}

[[noreturn]] void Farewell(int16_t code) {
    EnterMessageScreen();
    TextScreenLine("Thank You for playing MORVELIN chess!");
    TextScreenColour(10);
    TextScreenLine("");
    TextScreenLine("Search out the newest version on INTERNET");
    // We publish no download address or contact; the lines stay empty.
    TextScreenLine("");
    TextScreenLine("");
    TextScreenLine("");
    TextScreenColour(7);
    // Only a game left during play is resumed at the next start.
    SaveGame(code == 0 ? 0 : 1);
    if (code == 0) {
        WriteEndLine();
    } else {
        WriteBrakeLine();
    }
    if (G.SecondsPerPosition != 0) WriteSpeedLine();
    throw ProgramEnd{};
}

// Waits without blocking for the key that decides; at game over only Esc,
// Home and Page Up decide, and every other key shows the computer's last
// move again. A quit request from outside decides as Esc does.
std::string WaitForDecision(int16_t code) {
    for (;;) {
        std::string key = KeyNoWait();
        if (key.empty()) {
            IdleWait();
            continue;
        }
        if (code != 0 || key == EscKey || key == HomeKey || key == PageUpKey) return key;
        ShowLatestMove();
    }
}

} // namespace

void EndScreen(int16_t code) {
    if (code == 3) {
        EnterMessageScreen();
        TextScreenLine("This is newer version of MORVELIN");
        TextScreenColour(12);
        TextScreenLine("");
        TextScreenLine("Old 'TILANNE.BIN' is killed !");
        ReadmeAndKeyThenEnd();
    }
    if (code == 200) {
        EnterMessageScreen();
        TextScreenLine("Error nro: " + std::to_string(RunTimeErrorNumber) + " ");
        ReadmeAndKeyThenEnd();
    }

    G.ShownTime.clear();
    UpdateClockDisplay();
    if (code == 0) {
        RecordMove("", "", "", "", " End", NeutralTextColour());
        G.SolveCounter = 0;
        DrawStatusIndicator(7);
    } else if (code == 1) {
        DrawStatusIndicator(1);
    } else {
        DrawStatusIndicator(6);
    }
    SetGamePalette(2);

    const std::string key = WaitForDecision(code);
    if (key == EscKey && (code == 0 || code == 1)) {
        Farewell(code);
    } else if (key == HomeKey && (code == 0 || code == 2)) {
        G.SolveCounter = 0;
        G.NewGameRequested = 1;
        SaveGame(code);
    } else if (key == PageUpKey && code == 0) {
        G.SolveCounter = 0;
        G.PendingKey = PageUpKey;
        SaveGame(0);
    }

    if (G.NewGameRequested == 0) {
        SetGamePalette(3);
        DrawStatusIndicator(2);
    }
}
