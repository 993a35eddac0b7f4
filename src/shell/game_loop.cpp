// SPDX-License-Identifier: GPL-3.0-or-later
// Program start, the loop over games with its run-time error trap, the key
// dispatch of one game, and the sequence that follows the board setup editor.
#include "shell/game_loop.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

#include "display/screen.h"
#include "engine/engine.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"
#include "setup/setup.h"

namespace {

// One game from the new-game set-up to the confirmed new game. Everything
// that can fail while a game runs fails in here, under the trap.
void PlayOneGame(const std::string& commandLine) {
    G.PlayerColourBase = 20;
    NewGameSetup(G.FirstGame);
    // A saved game can leave both sides in one colour group; the pieces would
    // then be indistinguishable.
    if (G.PlayerColourBase == G.ComputerColourBase) {
        G.PlayerColourBase = 20;
        G.ComputerColourBase = 0;
    }
    G.PlayerClock = 0;
    G.ComputerClock = 0;
    G.ClockStart = TimeOfDay();
    if (G.PlyCount <= 0) {
        WriteStartBlock(commandLine);
    } else {
        WriteContinueLine();
        WriteBoardDiagram();
    }
    StartPgnRecord(G.PlyCount > 0);
    GameLoop();
    FullReset();
}

// The error screen ends the program: it throws ProgramEnd.
void ShowRunTimeError(int16_t number) {
    EndScreen(EndCode::RunTimeError, number);
}

void DispatchKey(const std::string& key) {
    if (key == KeyText::Esc) {
        EndScreen(EndCode::QuitRequest);
    } else if (key == KeyText::Backspace) {
        // Typed ahead before the computer answered, a change of sides would
        // hand the computer the side that has just moved: that side would
        // move twice, and after a check it could take the king.
        if (G.SideToMove > 0) SwapSides();
    } else if (key == KeyText::Enter) {
        EnterMove();
    } else if (key == KeyText::Home) {
        if (G.PlyCount > 0) {
            EndScreen(EndCode::NewGameRequest);
        } else {
            ShowLatestMove();
        }
    } else if (key == KeyText::Up) {
        MoveCursor(0, 1);
    } else if (key == KeyText::Down) {
        MoveCursor(0, -1);
    } else if (key == KeyText::Right) {
        MoveCursor(1, 0);
    } else if (key == KeyText::Left) {
        MoveCursor(-1, 0);
    } else if (key == KeyText::PageUp) {
        SetupSequence();
    } else if (key.empty()) {
        ComputerTurn();
        // The poll is busy by design, but a game left waiting for the player
        // must not keep a core spinning.
        if (G.SideToMove > 0 && G.NewGameRequested != 1) {
            ShowWaitingFor(Waiting::PlayerToMove);
            IdleWait();
        }
    } else {
        ShowLatestMove();
    }
}

} // namespace

int RunProgram(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    try {
        OpenDisplay();
        SetGamePalette(3);
        // Two copies in one directory would resume the same game and each
        // overwrite what the other saved: the second one leaves at once.
        const GameDirectoryLock lock;
        if (lock.InUseByAnother()) DirectoryInUseScreen();
        RemoveInterruptedSaves();
        FullReset();
        G.FirstGame = 1;
        for (;;) {
            // Whatever escapes a game ends on the error screen with a number,
            // never in a crash.
            try {
                PlayOneGame(commandLine);
            } catch (const ProgramEnd&) {
                throw;
            } catch (const RunTimeFailure& failure) {
                ShowRunTimeError(failure.Number);
            } catch (const std::bad_alloc&) {
                ShowRunTimeError(7);
            } catch (const std::length_error&) {
                ShowRunTimeError(14);
            } catch (const std::system_error& error) {
                const std::error_category& category = error.code().category();
                const bool fromErrno =
                    category == std::generic_category() || category == std::system_category();
                ShowRunTimeError(fromErrno ? FailureNumberFromErrno(error.code().value()) : 57);
            } catch (const std::exception&) {
                ShowRunTimeError(57);
            } catch (...) {
                ShowRunTimeError(57);
            }
        }
    } catch (const ProgramEnd&) {
        return 0;
    }
}

void FullReset() {
    G = GameState{};
}

void GameLoop() {
    do {
        std::string key = KeyNoWait();
        G.PromotionPiece = 0;
        if (!G.PendingKey.empty()) {
            key = G.PendingKey;
            G.PendingKey.clear();
        }
        DispatchKey(key);
    } while (G.NewGameRequested != 1);
}

void SaveGameInPlay() {
    // A save sets the version's mode text, as when the game is left; the
    // game played on keeps its mode (the mate being solved).
    const std::string mode = G.ModeText;
    SaveGame(ResumableGameFlag);
    G.ModeText = mode;
    WritePgnRecord();
}

bool GameIsBeingLeft() {
    return G.NewGameRequested == 1 || !G.PendingKey.empty();
}

void SetupSequence() {
    SaveGame(ResumableGameFlag);
    WriteSetupLine();
    if (!BoardSetupEditor()) EndScreen(EndCode::OtherFormat);
    RecordPgnPositionSetUp();

    G.CursorCol = 5;
    G.CursorRow = 4;
    G.SelectedCol = 0;
    G.SelectedRow = 0;
    MoveCursor(1, 1);

    DrawPanels();
    DrawStatusIndicator(StatusMode::PlayerToMove);
    DrawLevelBar(0);
    for (int16_t col = 1; col <= 8; ++col) {
        for (int16_t row = 1; row <= 8; ++row)
            DrawSquare(col, row);
    }
    DiscardKeys();

    G.MoveListEnd = 1;
    GeneratePlayerMoves(G.MoveListEnd);
    if (G.MoveListEnd == 1) EndScreen(EndCode::GameOver);

    ResetClocks();
    PrepareEvaluation();
    WriteBoardDiagram();
    WriteContinueLine();
    const std::string note =
        InSolveMode() ? "S++/" + std::to_string(G.MateMoveLimit) : std::string(NormalPlayNote);
    RecordMove("", "", "", "", note, NeutralTextColour());
    if (!GameIsBeingLeft()) SaveGameInPlay();
}
