// SPDX-License-Identifier: GPL-3.0-or-later
// One go: the stored position put into the engine, the opening book, the
// mate solver and the iterative deepening as the game runs them, with an
// info line after every completed iteration and a bestmove at the end. The
// iterations are the game's; when to start one and when to stop is this
// front end's own rule, which spends a clock the way a match needs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "display/screen.h"
#include "engine/engine.h"
#include "rules/board.h"
#include "services/services.h"
#include "uci/uci.h"

UciSession TheUciSession;

namespace {

// The evaluation's material scale has a pawn at 200; UCI's centipawns have
// it at 100.
constexpr double UnitsPerCentipawn = 2.0;
// Milliseconds of the remaining time kept back from every allowance.
constexpr int64_t MoveOverheadMs = 100;
// Without movestogo the clock is spread over this many moves to come.
constexpr int64_t MovesToComeWithoutCount = 15;
// The mate solver's share of the allowance before the search; and its time
// when the go gives no clock.
constexpr double MateSolverShare = 0.25;
constexpr double MateSolverUnclockedSeconds = 1.0;
// With a single legal move the search only looks for a sound score.
constexpr double SingleMoveShare = 0.1;
// Lines are collected up to this many plies.
constexpr int16_t MostLinePlies = 64;
// currmove lines once the search has run this long.
constexpr int64_t CurrentMoveAfterMs = 1000;
// The deepest iteration the move selection runs, in plies.
constexpr int DeepestPlies = 21;

using Clock = std::chrono::steady_clock;

uint64_t AllNodes() {
    return TheSearchThread.NodeCalls + TheSearchThread.MateSolverNodeCalls;
}

uint64_t NodesSoFar() {
    return AllNodes() - TheUciSession.NodesBefore;
}

Clock::duration SinceGo() {
    return Clock::now() - TheUciSession.GoStart;
}

int64_t MillisecondsSinceGo() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SinceGo()).count();
}

double SecondsSinceGo() {
    return std::chrono::duration<double>(SinceGo()).count();
}

// "e2e4", "e7e8q" for the side to move in G: the computer always promotes
// to a queen, and so does the player in the lines the search examines.
std::string ProtocolMove(const Move& move) {
    std::string text = MoveName(move);
    const int16_t piece = Cell(move.FromCol, move.FromRow);
    if ((piece == -Pawn && move.ToRow == 1) || (piece == Pawn && move.ToRow == 8)) text += 'q';
    return text;
}

bool SameMove(const Move& a, const Move& b) {
    return a.FromCol == b.FromCol && a.FromRow == b.FromRow && a.ToCol == b.ToCol &&
           a.ToRow == b.ToRow;
}

bool SideToMoveHas(const Move& move) {
    int16_t end = static_cast<int16_t>(MoveStackSize - 300);
    const int16_t first = end;
    GenerateSideToMoveMoves(end);
    for (int16_t i = first; i < end; ++i)
        if (SameMove(G.MoveStack[i], move)) return true;
    return false;
}

bool SideToMoveHasNoMove() {
    int16_t end = static_cast<int16_t>(MoveStackSize - 300);
    const int16_t first = end;
    GenerateSideToMoveMoves(end);
    return end == first;
}

bool SideToMoveInCheck() {
    return (G.SideToMove > 0 ? PlayerInCheck() : ComputerInCheck()) != 0;
}

// Nothing but the kings and at most one knight or bishop: no mate can come.
bool DeadDrawByMaterial() {
    int others = 0;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int code = std::abs(Cell(col, row));
            if (code == Pawn || code == Rook || code == Queen) return false;
            if (code == Knight || code == Bishop) ++others;
        }
    }
    return others <= 1;
}

// A line of the search as the protocol writes it, played out from the root
// on the board and taken back: legal move by legal move (the search only
// plays legal moves; a line is cut where that would not hold), and what the
// position at its end is.
struct ProtocolLine {
    std::vector<std::string> Moves;
    bool EndsInMate = false;
    bool DrawnAfterFirst = false;
};

ProtocolLine PlayedOut(const std::vector<Move>& line) {
    ProtocolLine result;
    std::vector<MoveUndo> undos;
    for (const Move& move : line) {
        if (!SideToMoveHas(move)) break;
        result.Moves.push_back(ProtocolMove(move));
        MoveUndo undo{};
        MakeMove(move, undo, Queen);
        undos.push_back(undo);
        if (undos.size() == 1) result.DrawnAfterFirst = DeadDrawByMaterial();
    }
    result.EndsInMate = !undos.empty() && SideToMoveHasNoMove() && SideToMoveInCheck();
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
        UnmakeMove(*undo);
    return result;
}

// A score beyond ForcedWinScore is a mate the search saw: its distance is
// that of the line, which ends in the mate. A line cut short leaves the
// size of the score, discounted by 0.97 a ply below the root.
std::string ScoreText(int16_t score, const ProtocolLine& line) {
    if (score > ForcedWinScore || score < -ForcedWinScore) {
        int plies = static_cast<int>(line.Moves.size());
        if (!line.EndsInMate) {
            const double size = std::min(1.0, std::abs(score) / static_cast<double>(MateScore));
            plies = 1 + std::max(0, static_cast<int>(std::lround(std::log(size) / std::log(0.97))));
        }
        const int moves = score > 0 ? (plies + 1) / 2 : -std::max(1, plies / 2);
        return "mate " + std::to_string(moves);
    }
    if (line.DrawnAfterFirst) return "cp 0";
    return "cp " + std::to_string(static_cast<int>(std::lround(score / UnitsPerCentipawn)));
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

void WriteInfo(int plies, int selectivePlies, const std::string& score,
               const std::vector<std::string>& line) {
    const uint64_t nodes = NodesSoFar();
    const int64_t ms = MillisecondsSinceGo();
    std::string text = "info depth " + std::to_string(plies);
    if (selectivePlies > 0) text += " seldepth " + std::to_string(std::max(plies, selectivePlies));
    text += " score " + score + " nodes " + std::to_string(nodes);
    // Speed over no measurable time says nothing.
    if (ms > 0) text += " nps " + std::to_string(nodes * 1000 / static_cast<uint64_t>(ms));
    text += " time " + std::to_string(ms);
    if (!line.empty()) text += " pv " + Joined(line);
    UciWriteLine(text);
    if (SearchThreadCount() > 1)
        UciWriteLine("info string nodes thrown away " +
                     std::to_string(SplitSearchCounts().ThrownAwayNodeCalls -
                                    TheUciSession.ThrownAwayBefore));
}

void ReportRootMove(int16_t number, const Move& move) {
    if (MillisecondsSinceGo() < CurrentMoveAfterMs) return;
    UciWriteLine("info depth " + std::to_string(TheUciSession.Plies) + " currmove " +
                 ProtocolMove(move) + " currmovenumber " + std::to_string(number));
}

bool AllPositive(int16_t a, int16_t b, int16_t c, int16_t d) {
    return a > 0 && b > 0 && c > 0 && d > 0;
}

bool Stopped() {
    return G.InterruptFlag == 1 || KeyWaiting();
}

// go infinite sends its bestmove after stop, go ponder after ponderhit or
// stop, even when the search has nothing more to do.
void WaitUntilReleased(const UciGoLimits& limits) {
    while (limits.Infinite || TheUciSession.Pondering.load()) {
        if (KeyWaiting()) return;
        IdleWait();
    }
}

bool BookMoveFound(Move& move) {
    // The game creates an absent book file; this engine writes nothing, and
    // says once that it has no book.
    std::error_code error;
    if (TheUciOptions.BookFile.empty() ||
        !std::filesystem::is_regular_file(TheUciOptions.BookFile, error)) {
        if (!TheUciOptions.BookFile.empty() &&
            TheUciSession.ToldAbsentBook != TheUciOptions.BookFile) {
            TheUciSession.ToldAbsentBook = TheUciOptions.BookFile;
            UciWriteLine("info string no opening book at '" + TheUciOptions.BookFile + "'");
        }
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

// The setup editor's mate-solver mode for one move: no time limit of its
// own, the mate in the given number of moves searched in full at every
// width. Found or not, the search that may follow plays normally.
bool SolvedIn(int16_t moves, Move& move) {
    G.ModeText = SolveModeText;
    G.SolveCounter = SolveModeCounter;
    G.MateMoveLimit = moves;
    G.SolverWidth = 0;
    int16_t fc = 0, fr = 0, tc = 0, tr = 0;
    MateSolver(fc, fr, tc, tr);
    G.ModeText = NormalModeText;
    G.SolveCounter = 0;
    G.MateMoveLimit = 0;
    if (!AllPositive(fc, fr, tc, tr)) return false;
    move = {fc, fr, tc, tr};
    return true;
}

// go mate N: a mate in one, then two, up to N, so that the mate found is the
// shortest. Its moves, or 0.
int16_t SolvedMate(const UciGoLimits& limits, Move& move) {
    for (int16_t moves = 1; moves <= MateLimit(limits); ++moves) {
        if (SolvedIn(moves, move)) return moves;
        if (Stopped()) break;
    }
    return 0;
}

// The solver's quick attempt of normal play, within its share of the time
// and the mates the depth asks for. It takes the first mate its widths lead
// to; a quicker one may need a wider search, which follows within the same
// time. The moves of the mate, or 0.
int16_t QuickMate(const UciGoLimits& limits, double allowance, Move& move) {
    if (!TheUciOptions.MateSolver) return 0;
    TheSearchControl.FixedAllowance =
        allowance >= 0 ? static_cast<float>(allowance) : UnlimitedAllowance;
    TheSearchControl.MateSolverMostMoves =
        limits.Depth > 0 ? static_cast<int16_t>((limits.Depth + 1) / 2) : 0;
    ArmSearchDeadline(static_cast<float>(allowance >= 0 ? MateSolverShare * allowance
                                                        : MateSolverUnclockedSeconds));
    int16_t fc = 0, fr = 0, tc = 0, tr = 0;
    MateSolver(fc, fr, tc, tr);
    TheSearchControl.MateSolverMostMoves = 0;
    int16_t moves = 0;
    if (AllPositive(fc, fr, tc, tr)) {
        moves = G.MateInMoves;
        move = {fc, fr, tc, tr};
    }
    for (int16_t quicker = 1; quicker < moves && G.InterruptFlag == 0; ++quicker) {
        if (SolvedIn(quicker, move)) {
            moves = quicker;
            break;
        }
    }
    DisarmSearchDeadline();
    // Its own deadline ends only the solver.
    if (TheSearchControl.DeadlineReached == 1) G.InterruptFlag = 0;
    return moves;
}

// The root moves reduced to those searchmoves names; all of them when it
// names none that is legal.
void RestrictRootMoves(Deepening& d, const std::vector<std::string>& names) {
    int16_t kept = 0;
    for (int16_t i = 1; i <= d.Candidates; ++i) {
        const std::string name = ProtocolMove(G.MoveStack[i]);
        for (const std::string& allowed : names) {
            if (allowed == name || allowed + "q" == name) {
                G.MoveStack[++kept] = G.MoveStack[i];
                break;
            }
        }
    }
    if (kept == 0) {
        UciWriteLine("info string searchmoves names no legal move; searching them all");
        return;
    }
    d.Candidates = kept;
}

std::vector<Move> CurrentRootLine() {
    Move line[MostLinePlies];
    const int16_t length = RootLine(line, MostLinePlies);
    return std::vector<Move>(line, line + length);
}

struct SearchResult {
    Move Best{};
    std::vector<Move> Line; // of the last completed iteration
};

// The time the next iteration is expected to take, from the times of those
// before it. An iteration's cost depends on whether its last ply is the
// computer's (whose captures are searched a ply deeper) or the player's, so
// the growth over two iterations predicts best; until it can be measured, a
// generous growth over one.
double NextIterationSeconds(const std::vector<double>& seconds) {
    constexpr double Measurable = 0.005, GrowthPerPly = 10.0, LeastGrowth = 2.0;
    const size_t n = seconds.size();
    const double last = seconds[n - 1];
    if (n < 3 || seconds[n - 3] < Measurable) return last * GrowthPerPly;
    return std::max(last * LeastGrowth, seconds[n - 2] * last / seconds[n - 3]);
}

SearchResult Deepened(const UciGoLimits& limits, double allowance) {
    SearchResult result;
    // The move selection's own rule would stop on its prediction; this
    // front end decides when to stop.
    TheSearchControl.FixedAllowance = UnlimitedAllowance;
    Deepening d{};
    if (!BeginDeepening(d)) {
        // A full position history: the game would be over; any legal move
        // answers.
        int16_t end = 1;
        GenerateComputerMoves(end);
        result.Best = G.MoveStack[1];
        result.Line = {result.Best};
        return result;
    }
    if (!limits.SearchMoves.empty()) RestrictRootMoves(d, limits.SearchMoves);
    const bool single = d.Candidates == 1;
    // A root split over several threads keeps no line and stops at the
    // first mate, as the game's search does.
    const bool oneThread = SearchThreadCount() == 1;
    const double target = single && allowance >= 0 ? SingleMoveShare * allowance : allowance;
    std::vector<double> iterationSeconds;
    TheSearchControl.ReportedSearch = true;
    TheSearchControl.RootMoveReporter = ReportRootMove;
    for (;;) {
        TheUciSession.Plies = static_cast<int16_t>(d.Depth < 0 ? 1 : d.Depth / 4 + 2);
        TheReportedLines.SelectiveDepth = 0;
        const double started = SecondsSinceGo();
        const bool more = DeepenOnce(d);
        if (!d.Completed) break;
        iterationSeconds.push_back(SecondsSinceGo() - started);
        const int plies = d.Depth / 4 + 1;
        if (d.BestIndex > 0) {
            result.Line =
                oneThread ? CurrentRootLine() : std::vector<Move>{G.MoveStack[d.BestIndex]};
            const ProtocolLine line = PlayedOut(result.Line);
            WriteInfo(plies, TheReportedLines.SelectiveDepth + 1, ScoreText(d.BestScore, line),
                      line.Moves);
        }
        if (oneThread && !TheSearchControl.QuickestMates && IsMateScore(d.BestScore) &&
            d.Candidates > 0) {
            // The game's search takes the first mate it sees, not the
            // quickest: the same depth again, looking on.
            TheSearchControl.QuickestMates = true;
            d.Depth = static_cast<int16_t>(d.Depth > 0 ? d.Depth - 4 : -1);
            iterationSeconds.pop_back();
            continue;
        }
        if (!more && !(single && plies < DeepestPlies)) break;
        if (limits.Depth > 0 && plies >= limits.Depth) break;
        if (limits.Nodes > 0 && NodesSoFar() >= static_cast<uint64_t>(limits.Nodes)) break;
        if (target >= 0 && !TheUciSession.Pondering.load()) {
            // Only an iteration expected to end within the allowance starts.
            const double elapsed = SecondsSinceGo();
            if (elapsed + NextIterationSeconds(iterationSeconds) > target) break;
        }
    }
    TheSearchControl.ReportedSearch = false;
    TheSearchControl.QuickestMates = false;
    TheSearchControl.RootMoveReporter = nullptr;
    result.Best = EndDeepening(d);
    if (result.Line.empty() || !SameMove(result.Line.front(), result.Best))
        result.Line = {result.Best};
    return result;
}

} // namespace

void UciWriteLine(const std::string& line) {
    const std::string text = line + "\n";
    std::fputs(text.c_str(), TheUciSession.Output);
    std::fflush(TheUciSession.Output);
}

double UciMoveAllowance(const UciGoLimits& limits, bool whiteToMove) {
    if (limits.MoveTime >= 0) return static_cast<double>(limits.MoveTime) / 1000.0;
    const int64_t clock = whiteToMove ? limits.WhiteTime : limits.BlackTime;
    if (clock < 0) return -1.0;
    // The pipes, the client and a busy machine take their share of the clock
    // too; the allowance is cut from what is left after it.
    const double seconds =
        static_cast<double>(std::max<int64_t>(0, clock - MoveOverheadMs)) / 1000.0;
    const int64_t increment = whiteToMove ? limits.WhiteIncrement : limits.BlackIncrement;
    const int64_t movesToCome = limits.MovesToGo > 0 ? limits.MovesToGo : MovesToComeWithoutCount;
    const double share =
        seconds / static_cast<double>(movesToCome) + static_cast<double>(increment) / 1000.0;
    // Never more than half of what is left, so that a long think leaves time
    // for the moves after it.
    return std::min(share, seconds / 2.0);
}

int64_t BeginUciGo(const UciGoLimits& limits) {
    TheUciSession.GoStart = Clock::now();
    TheUciSession.Pondering.store(limits.Ponder);
    const double allowance = limits.Infinite ? -1.0 : UciMoveAllowance(limits, UciWhiteToMove());
    return allowance >= 0 ? static_cast<int64_t>(std::lround(allowance * 1000.0)) : -1;
}

bool UciPonderHit() {
    return TheUciSession.Pondering.exchange(false);
}

void RunUciSearch(const UciGoLimits& limits) {
    TheSearchControl.CommentsRecorded = false;
    LoadUciPosition();
    TheUciSession.NodesBefore = AllNodes();
    TheUciSession.ThrownAwayBefore = SplitSearchCounts().ThrownAwayNodeCalls;
    TheUciSession.Plies = 1;
    // The same position and go give the same search: the random term starts
    // from the same seed every time.
    SeedRandom(1.0f);
    G.InterruptFlag = 0;
    G.PositionCount = 0;

    int16_t end = 1;
    GenerateComputerMoves(end);
    if (end == 1) {
        WaitUntilReleased(limits);
        UciWriteLine("bestmove 0000");
        return;
    }
    const double allowance =
        limits.Infinite ? -1.0 : UciMoveAllowance(limits, G.PlayerIsBlack == 1);
    TheSearchControl.NodeLimit =
        limits.Nodes > 0 ? TheUciSession.NodesBefore + static_cast<uint64_t>(limits.Nodes) : 0;

    SearchResult result;
    bool chosen = false;
    // The book and the solver know nothing of a restriction of the root
    // moves; the search alone keeps to it.
    const bool restricted = !limits.SearchMoves.empty();
    if (!restricted && G.GamePhase == BookPhase && BookMoveFound(result.Best)) {
        UciWriteLine("info string book move");
        chosen = true;
    }
    // Past the book, as when it has no move.
    if (restricted && G.GamePhase == BookPhase) G.GamePhase = OutOfBookPhase;
    PrepareEvaluation();
    if (!chosen && !restricted) {
        const int16_t mateMoves = limits.Mate > 0 ? SolvedMate(limits, result.Best)
                                                  : QuickMate(limits, allowance, result.Best);
        if (mateMoves > 0) {
            result.Line = {result.Best};
            WriteInfo(2 * mateMoves - 1, 0, "mate " + std::to_string(mateMoves),
                      PlayedOut(result.Line).Moves);
            chosen = true;
        }
    }
    if (!chosen) result = Deepened(limits, allowance);
    TheSearchControl.NodeLimit = 0;
    TheSearchControl.FixedAllowance = -1.0f;
    WaitUntilReleased(limits);
    std::string text = "bestmove " + ProtocolMove(result.Best);
    const ProtocolLine line = PlayedOut(result.Line);
    if (line.Moves.size() >= 2) text += " ponder " + line.Moves[1];
    UciWriteLine(text);
}
