// SPDX-License-Identifier: GPL-3.0-or-later
// The computer player as a UCI engine: the command parser, the position a
// `go` searches, the thinking-time allowance, and the search with its info
// and bestmove lines. The program morvelin-uci (apps/morvelin_uci.cpp) owns
// the input thread and the stop signal; everything here runs on one thread
// at a time, and nothing here writes a file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a `go` asks for. Times in milliseconds; -1 when not given.
struct UciGoLimits {
    int64_t WhiteTime = -1, BlackTime = -1;
    int64_t WhiteIncrement = 0, BlackIncrement = 0;
    int32_t MovesToGo = 0;
    int64_t MoveTime = -1;
    int32_t Depth = 0; // plies; 0 = no limit
    int64_t Nodes = 0; // 0 = no limit
    int32_t Mate = 0;  // moves; 0 = not a mate search
    bool Infinite = false;
    bool Ponder = false;
    // The root moves the search is restricted to, as typed; empty for all.
    std::vector<std::string> SearchMoves;
    // A limit given with a value that makes no sense, ignored as an absent
    // one would be: what the engine says about it.
    std::vector<std::string> Ignored;
};

enum class UciCommandKind {
    None, // empty, or no command word the engine knows
    Uci,
    IsReady,
    SetOption,
    UciNewGame,
    Position,
    Go,
    Stop,
    PonderHit,
    Quit,
    Debug, // taken, and changes nothing: the engine says the same either way
};

struct UciCommand {
    UciCommandKind Kind = UciCommandKind::None;
    // setoption: the name and value as typed (inner blanks kept).
    std::string OptionName, OptionValue;
    // position: startpos, or the FEN's fields joined by single blanks
    // (empty when neither was given), then the moves as typed.
    bool StartPos = false;
    std::string Fen;
    std::vector<std::string> Moves;
    UciGoLimits Go;
};

// Reads one input line. Tokens before the first command word and tokens
// the command does not know are skipped, as the protocol asks.
UciCommand ParseUciCommand(const std::string& line);

// --- Options ---
// The book installed beside the program: the package's shared data, or the
// source tree's book for a program run from its build directory.
std::string UciDefaultBookFile();
struct UciOptions {
    bool OwnBook = true;
    std::string BookFile = UciDefaultBookFile();
    bool MateSolver = true;
    bool Ponder = false;
};
extern UciOptions TheUciOptions;
// The uci command's answer: id lines, the options, uciok.
std::vector<std::string> UciIdentification();
// Applies setoption; returns an "info string" line for a name or value the
// engine does not take, otherwise an empty text.
std::string SetUciOption(const std::string& name, const std::string& value);

// --- Position ---
// Replaces the position the next go searches, working it out on G. On a
// malformed FEN or an illegal move the previous position stays and error
// says what is wrong.
bool SetUciPosition(bool startPos, const std::string& fen, const std::vector<std::string>& moves,
                    std::string& error);
void ResetUciPosition(); // the initial position, no moves
bool UciWhiteToMove();   // in the stored position
// Puts the stored position into G for a search: the computer to move, out
// of the book unless the moves start from the initial position and OwnBook
// is on. Every go starts from here, so one go never leaves anything behind
// for the next.
void LoadUciPosition();

// --- Time ---
// The allowance for one move in seconds: no iteration is started that is
// not expected to end within it, and the search stops at it. Below 0 when
// the go gives no clock (depth, nodes, mate or infinite alone).
double UciMoveAllowance(const UciGoLimits& limits, bool whiteToMove);

// --- Search ---
// The engine's state over a session of commands, besides its options and
// the stored position. ucinewgame changes only the stored position: all of
// this survives it.
struct UciSession {
    // Where protocol lines go (UciWriteLine): standard output, or a test's
    // stream; set by whoever runs the engine.
    std::FILE* Output = stdout;
    // The go's start, set by the input thread (BeginUciGo) before the search
    // thread starts; what the info lines' time counts from.
    std::chrono::steady_clock::time_point GoStart;
    // A go ponder not yet released: set by the input thread at the go and
    // cleared by it at ponderhit while the search thread reads it.
    std::atomic<bool> Pondering{false};
    // The search thread's counts as its go started (RunUciSearch): the info
    // lines count what came after. The nodes are those of the results the
    // search keeps, the same as on one thread; what the threads threw away
    // is told apart.
    uint64_t NodesBefore = 0;
    uint64_t ThrownAwayBefore = 0;
    // The iteration running, in plies (for the currmove lines).
    int16_t Plies = 1;
    // The book file the engine last said it has not found, so that it says
    // so once per file.
    std::string ToldAbsentBook;
};
extern UciSession TheUciSession;
// Every line is written with one call and flushed.
void UciWriteLine(const std::string& line);
// The input thread's part of a go, before the search thread starts: notes
// the go's start, and returns the milliseconds after it at which the search
// must stop (-1 for no such time; when pondering, from ponderhit on).
int64_t BeginUciGo(const UciGoLimits& limits);
// ponderhit: the search goes on as the timed search it would have been,
// its time counted from the go. False when nothing was pondering.
bool UciPonderHit();
// Searches the current position as the go asks and writes its info lines
// and the bestmove line. Stops early when the platform's key poll answers
// Space (the program's stop signal). go infinite and go ponder send no
// bestmove before stop (or ponderhit).
void RunUciSearch(const UciGoLimits& limits);
