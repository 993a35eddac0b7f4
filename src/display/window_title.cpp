// SPDX-License-Identifier: GPL-3.0-or-later
// The window title: what the game waits for, in words. The board screen
// shows it only by lamps and dimming, which a new player cannot read.
#include <string>

#include "display/screen.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

const std::string GameOverKeys = " (Esc: quit, Home: new game, Page Up: board setup)";
const std::string SetupKeys = " (Page Down: play, Esc: back)";
const std::string Name = "MORVELIN — ";

bool HasSelection() {
    return G.SelectedCol >= 1 && G.SelectedCol <= 8 && G.SelectedRow >= 1 && G.SelectedRow <= 8;
}

// Whether a side has a legal move, generated into the top of the move stack,
// where nothing lives while the game waits for a key.
bool HasLegalMove(int side) {
    int16_t end = ScratchMoveEntry;
    if (side > 0)
        GeneratePlayerMoves(end);
    else
        GenerateComputerMoves(end);
    return end != ScratchMoveEntry;
}

std::string PlayerEnd() {
    return PlayerInCheck() == 1 ? "checkmate, you lose" : "stalemate";
}

std::string ComputerEnd() {
    return ComputerInCheck() == 1 ? "checkmate, you win" : "stalemate";
}

// The side to move is asked first: after the setup editor the game ends
// because the player has no move although the computer would move next.
std::string GameOverWords() {
    if (G.SideToMove > 0) {
        if (!HasLegalMove(1)) return PlayerEnd();
        if (!HasLegalMove(-1)) return ComputerEnd();
    } else {
        if (!HasLegalMove(-1)) return ComputerEnd();
        if (!HasLegalMove(1)) return PlayerEnd();
    }
    return "game over, the position history is full";
}

std::string Words(Waiting state) {
    switch (state) {
    case Waiting::TitleScreen:
        return "press any key";
    case Waiting::PlayerToMove: {
        const std::string words = PlayerInCheck() == 1 ? "check" : "your move";
        return HasSelection() ? words + ", piece chosen: Enter on its target square" : words;
    }
    case Waiting::PlayingMove:
        return "playing your move";
    case Waiting::ComputerThinking:
        return "the computer is thinking (Space: move now)";
    case Waiting::QuitQuestion:
        return "quit? Esc again to quit, any other key to go on";
    case Waiting::NewGameQuestion:
        return "new game? Home again for a new game, any other key to go on";
    case Waiting::GameOver:
        return GameOverWords() + GameOverKeys;
    case Waiting::MovablePieces:
        return "the lit pieces can move (any key)";
    case Waiting::Destinations:
        return "the piece can go to the lit squares (any key)";
    case Waiting::Promotion:
        return "promote to? Up, Down: choose, Enter: take";
    case Waiting::BoardSetup:
        return "board setup" + SetupKeys;
    case Waiting::MateDepth:
        return "mate in how many moves? 1 to 9, 0: normal play";
    case Waiting::OtherFormatNotice:
        return "old saved game deleted (any key ends)";
    case Waiting::ErrorNotice:
        return "error (any key ends)";
    case Waiting::Farewell:
        return "thank you for playing (any key closes)";
    case Waiting::DirectoryInUse:
        return "already running in this directory (any key closes)";
    }
    return "";
}

} // namespace

std::string WaitingTitle(Waiting state) {
    return Name + Words(state);
}

namespace {

void ShowTitle(const std::string& title) {
    if (title == TheScreen.Title) return;
    TheScreen.Title = title;
    PlatformSetTitle(title);
}

} // namespace

void ShowWaitingFor(Waiting state) {
    ShowTitle(WaitingTitle(state));
}

void ShowSetupRefused(const std::string& reason) {
    ShowTitle(Name + "board setup, cannot play: " + reason + SetupKeys);
}
