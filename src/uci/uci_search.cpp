// One go: the stored position put into the engine, the opening book, the
// mate solver and the iterative deepening exactly as the game runs them,
// with an info line after every completed iteration and always a bestmove.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "display/screen.h"
#include "engine/engine.h"
#include "rules/board.h"
#include "services/services.h"
#include "uci/uci.h"

std::FILE* UciOutput = stdout;

namespace {

// The evaluation's material scale has a pawn at 200; UCI's centipawns have
// it at 100.
constexpr double UnitsPerCentipawn = 2.0;
// Milliseconds of the remaining time kept back from every allowance.
constexpr int64_t MoveOverheadMs = 100;

using Clock = std::chrono::steady_clock;

// The nodes counted are those of the results the search keeps, the same as
// on one thread; what the threads threw away is told apart.
struct SearchRun {
    Clock::time_point Start;
    uint64_t NodesBefore;
    uint64_t ThrownAwayBefore;
};

uint64_t NodesSince(const SearchRun& run) {
    return SearchNodeCalls - run.NodesBefore;
}

int64_t MillisecondsSince(const SearchRun& run) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - run.Start).count();
}

// "e2e4", "e7e8q": the computer always promotes to a queen.
std::string ProtocolMove(const Move& move) {
    std::string text = MoveName(move);
    if (Cell(move.FromCol, move.FromRow) == -Pawn && move.ToRow == 1) text += 'q';
    return text;
}

// A score above ForcedWinScore is a mate the search saw; each ply below the root
// discounts it by 0.97, so the ply count is read back from its size.
std::string ScoreText(int16_t score) {
    if (score > ForcedWinScore || score < -ForcedWinScore) {
        const double size = std::min(1.0, std::abs(score) / static_cast<double>(MateScore));
        const int plies =
            1 + std::max(0, static_cast<int>(std::lround(std::log(size) / std::log(0.97))));
        const int moves = score > 0 ? (plies + 1) / 2 : -std::max(1, plies / 2);
        return "mate " + std::to_string(moves);
    }
    return "cp " + std::to_string(static_cast<int>(std::lround(score / UnitsPerCentipawn)));
}

void WriteInfo(const SearchRun& run, int plies, const std::string& score, const Move& best) {
    const uint64_t nodes = NodesSince(run);
    const int64_t ms = MillisecondsSince(run);
    const uint64_t nps = ms > 0 ? nodes * 1000 / static_cast<uint64_t>(ms) : 0;
    UciWriteLine("info depth " + std::to_string(plies) + " score " + score + " nodes " +
                 std::to_string(nodes) + " nps " + std::to_string(nps) + " time " +
                 std::to_string(ms) + " pv " + ProtocolMove(best));
    if (SearchThreadCount() > 1)
        UciWriteLine(
            "info string nodes thrown away " +
            std::to_string(SplitSearchCounts().ThrownAwayNodeCalls - run.ThrownAwayBefore));
}

bool AllPositive(int16_t a, int16_t b, int16_t c, int16_t d) {
    return a > 0 && b > 0 && c > 0 && d > 0;
}

// The protocol's go infinite: the bestmove waits for stop even when the
// search has nothing more to do.
void WaitForStop() {
    while (G.InterruptFlag == 0 && !QuitRequested()) {
        if (KeyWaiting()) {
            if (KeyNoWait() == " ") return;
        } else {
            IdleWait();
        }
    }
}

bool BookMoveFound(Move& move) {
    // The game creates an absent book file; this engine writes nothing.
    std::error_code error;
    if (TheUciOptions.BookFile.empty() ||
        !std::filesystem::is_regular_file(TheUciOptions.BookFile, error)) {
        G.GamePhase = OutOfBookPhase;
        return false;
    }
    TheSearchControl.BookPath = TheUciOptions.BookFile;
    int16_t fc = 0, fr = 0, tc = 0, tr = 0;
    BookMove(fc, fr, tc, tr);
    move = {fc, fr, tc, tr};
    return AllPositive(fc, fr, tc, tr);
}

// The setup editor asks for at most nine moves; so does this engine.
int16_t MateLimit(const UciGoLimits& limits) {
    return static_cast<int16_t>(std::min(limits.Mate, 9));
}

bool MateFound(const UciGoLimits& limits, Move& move) {
    if (limits.Mate > 0) {
        // The setup editor's mate-solver mode: no time limit, the asked
        // number of moves searched in full at every width.
        G.ModeText = SolveModeText;
        G.SolveCounter = SolveModeCounter;
        G.MateMoveLimit = MateLimit(limits);
        G.SolverWidth = 0;
    } else if (!TheUciOptions.MateSolver) {
        return false;
    }
    int16_t fc = 0, fr = 0, tc = 0, tr = 0;
    MateSolver(fc, fr, tc, tr);
    move = {fc, fr, tc, tr};
    const bool found = AllPositive(fc, fr, tc, tr);
    if (limits.Mate > 0) {
        // Found or not, the search that may follow plays normally.
        G.ModeText = NormalModeText;
        G.SolveCounter = 0;
        G.MateMoveLimit = 0;
    }
    return found;
}

Move DeepeningMove(const UciGoLimits& limits, const SearchRun& run) {
    Deepening d;
    BeginDeepening(d);
    for (;;) {
        const bool more = DeepenOnce(d);
        const int plies = d.Depth / 4 + 1;
        if (d.Completed && d.BestIndex > 0)
            WriteInfo(run, plies, ScoreText(d.BestScore), G.MoveStack[d.BestIndex]);
        if (!more) break;
        if (limits.Depth > 0 && plies >= limits.Depth) break;
        if (limits.Nodes > 0 && NodesSince(run) >= static_cast<uint64_t>(limits.Nodes)) break;
    }
    return EndDeepening(d);
}

} // namespace

void UciWriteLine(const std::string& line) {
    const std::string text = line + "\n";
    std::fputs(text.c_str(), UciOutput);
    std::fflush(UciOutput);
}

double UciMoveAllowance(const UciGoLimits& limits, bool whiteToMove) {
    if (limits.MoveTime >= 0) return static_cast<double>(limits.MoveTime) / 1000.0;
    const int64_t clock = whiteToMove ? limits.WhiteTime : limits.BlackTime;
    if (clock < 0) return -1.0;
    // The pipes, the client and a busy machine take their share of the clock
    // too; the allowance is cut from what is left after it.
    const int64_t remaining = std::max<int64_t>(0, clock - MoveOverheadMs);
    const int64_t increment = whiteToMove ? limits.WhiteIncrement : limits.BlackIncrement;
    const int64_t movesLeft = limits.MovesToGo > 0 ? std::min<int64_t>(limits.MovesToGo, 30) : 30;
    const double seconds = static_cast<double>(remaining) / 1000.0;
    // Three quarters of the increment: were it all spent, the clock would
    // sink to a few increments, where a hiccup of the machine costs the game.
    const double share =
        seconds / static_cast<double>(movesLeft) + 0.75 * static_cast<double>(increment) / 1000.0;
    return std::min(share, seconds / 4.0);
}

void RunUciSearch(const UciGoLimits& limits) {
    TheSearchControl.CommentsRecorded = false;
    LoadUciPosition();
    const SearchRun run{Clock::now(), SearchNodeCalls, SplitSearchCounts().ThrownAwayNodeCalls};
    // The same position and go give the same search: the random term starts
    // from the same seed every time.
    SeedRandom(1.0f);
    G.InterruptFlag = 0;
    G.PositionCount = 0;

    int16_t end = 1;
    GenerateComputerMoves(end);
    if (end == 1) {
        UciWriteLine("bestmove 0000");
        return;
    }
    const double allowance = UciMoveAllowance(limits, G.PlayerIsBlack == 1);
    const bool timed = allowance >= 0 && !limits.Infinite;
    SearchControl& control = TheSearchControl;
    control.FixedAllowance = timed ? static_cast<float>(allowance) : UnlimitedAllowance;
    if (limits.Mate > 0 && allowance < 0) control.FixedAllowance = 0.0f;
    // The search's own iteration rule keeps to the allowance; the safety net
    // ends an iteration that runs on past twice it, or past a movetime.
    if (timed)
        ArmSearchDeadline(static_cast<float>(limits.MoveTime >= 0 ? allowance : 2.0 * allowance));
    control.NodeLimit =
        limits.Nodes > 0 ? run.NodesBefore + static_cast<uint64_t>(limits.Nodes) : 0;

    Move move{};
    bool chosen = false;
    if (G.GamePhase == BookPhase && BookMoveFound(move)) {
        UciWriteLine("info string book move");
        chosen = true;
    }
    PrepareEvaluation();
    if (!chosen && MateFound(limits, move)) {
        const int moves = limits.Mate > 0 ? MateLimit(limits) : G.MateInMoves;
        WriteInfo(run, 2 * moves - 1, "mate " + std::to_string(moves), move);
        chosen = true;
    }
    if (!chosen) move = DeepeningMove(limits, run);
    DisarmSearchDeadline();
    control.NodeLimit = 0;
    control.FixedAllowance = -1.0f;
    if (limits.Infinite) WaitForStop();
    UciWriteLine("bestmove " + ProtocolMove(move));
}
