// SPDX-License-Identifier: GPL-3.0-or-later
// The single place where a game ends and where the program ends: the
// decision screen on the dimmed board (game over, quit, new game), the
// farewell, and the text screens for a saved game of another format and for
// a run-time failure.
#include <cstdio>
#include <string>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "shell/game_loop.h"

namespace {

constexpr float FarewellSeconds = 5.0f;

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

[[noreturn]] void Farewell(EndCode code) {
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
    SaveGame(code == EndCode::GameOver ? GameOverFlag : ResumableGameFlag);
    if (code == EndCode::GameOver) {
        WriteEndLine();
    } else {
        WriteBrakeLine();
    }
    if (G.SecondsPerPosition != 0) WriteSpeedLine();
    // Everything is saved; the player started from a desktop sees the
    // farewell before the window goes.
    ShowWaitingFor(Waiting::Farewell);
    ShowTextScreenFor(FarewellSeconds);
    throw ProgramEnd{};
}

// Waits without blocking for the key that decides; at game over only Esc,
// Home and Page Up decide, and every other key shows the computer's last
// move again. A quit request from outside decides as Esc does.
std::string WaitForDecision(EndCode code) {
    for (;;) {
        std::string key = KeyNoWait();
        if (key.empty()) {
            IdleWait();
            continue;
        }
        if (code != EndCode::GameOver || key == KeyText::Esc || key == KeyText::Home ||
            key == KeyText::PageUp)
            return key;
        ShowLatestMove();
    }
}

} // namespace

void DirectoryInUseScreen() {
    constexpr char Notice[] = "MORVELIN is already running in this directory.";
    std::fprintf(stderr, "morvelin: %s\n", Notice);
    EnterMessageScreen();
    TextScreenLine(Notice);
    TextScreenColour(7);
    TextScreenLine("");
    TextScreenLine("The game goes on in the other window; this one closes.");
    ShowWaitingFor(Waiting::DirectoryInUse);
    ShowTextScreenFor(FarewellSeconds);
    throw ProgramEnd{};
}

void EndScreen(EndCode code, int16_t failureNumber) {
    if (code == EndCode::OtherFormat) {
        EnterMessageScreen();
        TextScreenLine("This is newer version of MORVELIN");
        TextScreenColour(12);
        TextScreenLine("");
        TextScreenLine("Old 'TILANNE.BIN' is killed !");
        ShowWaitingFor(Waiting::OtherFormatNotice);
        ReadmeAndKeyThenEnd();
    }
    if (code == EndCode::RunTimeError) {
        EnterMessageScreen();
        TextScreenLine("Error nro: " + std::to_string(failureNumber) + " ");
        ShowWaitingFor(Waiting::ErrorNotice);
        ReadmeAndKeyThenEnd();
    }

    G.ShownTime.clear();
    UpdateClockDisplay();
    if (code == EndCode::GameOver) {
        RecordMove("", "", "", "", " End", NeutralTextColour());
        // The game in both PGN files before the saved game stops resuming it.
        EndPgnGame();
        SaveGame(GameOverFlag);
        G.SolveCounter = 0;
        DrawStatusIndicator(StatusMode::GameOver);
        ShowWaitingFor(Waiting::GameOver);
    } else if (code == EndCode::QuitRequest) {
        DrawStatusIndicator(StatusMode::QuitRequest);
        ShowWaitingFor(Waiting::QuitQuestion);
    } else {
        DrawStatusIndicator(StatusMode::NewGameRequest);
        ShowWaitingFor(Waiting::NewGameQuestion);
    }
    SetGamePalette(2);

    const std::string key = WaitForDecision(code);
    const bool gameOver = code == EndCode::GameOver;
    if (key == KeyText::Esc && (gameOver || code == EndCode::QuitRequest)) {
        Farewell(code);
    } else if (key == KeyText::Home && (gameOver || code == EndCode::NewGameRequest)) {
        G.SolveCounter = 0;
        G.NewGameRequested = 1;
        // games.pgn first: should the append fail, the game is still the
        // saved one and resumes at the next start.
        KeepPgnGame();
        SaveGame(static_cast<int16_t>(code));
    } else if (key == KeyText::PageUp && gameOver) {
        G.SolveCounter = 0;
        G.PendingKey = KeyText::PageUp;
        SaveGame(GameOverFlag);
    }

    if (G.NewGameRequested == 0) {
        SetGamePalette(3);
        DrawStatusIndicator(StatusMode::PlayerToMove);
    }
}
