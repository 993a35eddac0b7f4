// SPDX-License-Identifier: GPL-3.0-or-later
// The root candidates of one iteration searched side by side on several
// threads, with the one-core search's result.
//
// The one-core root searches candidate k with a bound made from the best
// value of candidates 1 .. k-1. Below the root a value depends on the bound
// (a node that stops early returns a value past its bound, and its parent
// scales it by 0.97), so a result is the one-core result only when it comes
// from the one-core bound. The reply node at the top of a candidate's search
// searches each of its moves with bounds of its own making; the root's bound
// only decides after which move it stops (the first whose best passes the
// bound). So each candidate is searched with the bound the best known when
// it starts gives, lowered as the best rises, and its reply node notes its
// best and its counts after every move (ReplyTrace). The best only rises, so
// that bound is never tighter than the one-core bound, and walking the
// results in the candidates' order gives each candidate's one-core value and
// counts from its trace, and the next one's bound. A candidate whose trace
// does not reach that far (a stopped search) is searched again.
//
// The game's thread takes part like any helper and is the only one that
// reads the keys and the clock; the helpers stop when it says so. Each
// helper searches its own copy of the root position (its WorkingState); the
// evaluation tables in G are only read.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/root_search.h"
#include "engine/trial_move.h"
#include "rules/board.h"

namespace {

enum class TaskState : uint8_t { Waiting, Running, Done };

struct Candidate {
    TaskState State = TaskState::Waiting;
    bool Cut = false; // its search was stopped before it had its own end
    int16_t Gain = 0;
    RootTrial Trial{};
    ReplyTrace Trace;
    // The whole search's counts, the root move included, and the start's.
    uint64_t NodeCalls = 0, CallsBefore = 0;
    double Positions = 0, PositionsBefore = 0;
};

// One iteration's split, shared by the threads under Lock.
struct Split {
    std::mutex Lock;
    std::condition_variable Changed;
    uint64_t Generation = 0; // one per split run
    bool Quit = false;       // the helpers end

    // The root position and its candidates (entries 1 .. Candidates of the
    // move stack), for the helpers to copy.
    std::unique_ptr<WorkingState> Root = std::make_unique<WorkingState>();
    int16_t Candidates = 0;
    int16_t Depth = 0;
    std::vector<Candidate> Tasks = std::vector<Candidate>(TracedMoves + 1);

    int16_t NextStart = 0; // the next candidate no one has started
    int16_t Walked = 0;    // candidates 1 .. Walked have their one-core result
    int16_t Best = 0, BestIndex = 0;
    bool Over = false;                 // walked to the end, or a forced win: nothing more to start
    int Running = 0;                   // searches under way
    std::atomic<bool> Stop{false};     // the helpers stop at their next poll
    std::atomic<bool> UserStop{false}; // the game's thread was interrupted

    double KeptPositions = 0;
    uint64_t KeptNodeCalls = 0;
    SplitCounts Counts;
};

Split& TheSplit() {
    static Split split;
    return split;
}

// The one-core result of a candidate from its trace, given the one-core
// bound; none when the trace stops short of it.
struct KeptResult {
    int16_t Reply;
    uint64_t NodeCalls;
    double Positions;
};
std::optional<KeptResult> OneCoreResult(const Candidate& c, int16_t bound, int16_t depth) {
    const ReplyTrace& t = c.Trace;
    if (!t.Looped) return KeptResult{c.Trial.Reply, c.NodeCalls, c.Positions};
    // A node near the horizon counts the moves it examined, plus one when
    // it ran to the end of its list.
    auto at = [&](int k, int examined) {
        return KeptResult{t.Best[k], t.NodeCalls[k] - c.CallsBefore,
                          t.Positions[k] - c.PositionsBefore + (depth < 5 ? examined : 0)};
    };
    for (int k = 0; k < t.Count; ++k)
        if (t.Best[k] > ForcedWinScore || bound < t.Best[k]) return at(k, k + 1);
    if (t.Count == t.Moves) return at(t.Count - 1, t.Count + 1);
    return std::nullopt;
}

// The next search to run, under the lock: the first candidate without its
// one-core result when it waits to be searched again, else a candidate no
// one has started. 0 when there is none.
int16_t PickTask(Split& s) {
    if (s.Over || s.Stop.load()) return 0;
    const int16_t frontier = static_cast<int16_t>(s.Walked + 1);
    if (frontier < s.NextStart && s.Tasks[frontier].State == TaskState::Waiting) return frontier;
    if (s.NextStart <= s.Candidates) return s.NextStart++;
    return 0;
}

// No more than the best of the candidates before k, under the lock: the
// best of those walked, or the value of a later finished one. A search
// with a bound no tighter than the one-core bound stops no sooner, so its
// reply is no lower and its value no higher than the one-core value (the
// random term only adds).
int KnownBestBefore(const Split& s, int16_t k) {
    int best = s.Best;
    for (int16_t j = static_cast<int16_t>(s.Walked + 1); j < k; ++j) {
        const Candidate& c = s.Tasks[j];
        if (c.State == TaskState::Done && !c.Cut) best = std::max(best, c.Gain - c.Trial.Reply);
    }
    return best;
}

// The searches under way may stop sooner: their bounds from what is now
// known of the best before them.
void TightenRunningBounds(Split& s) {
    for (int16_t k = static_cast<int16_t>(s.Walked + 1); k < s.NextStart; ++k) {
        Candidate& c = s.Tasks[k];
        if (c.State != TaskState::Running) continue;
        const int16_t bound = RootBound(c.Gain, static_cast<int16_t>(KnownBestBefore(s, k)));
        if (bound < c.Trace.Bound.load(std::memory_order_relaxed))
            c.Trace.Bound.store(bound, std::memory_order_relaxed);
    }
}

// Takes the finished results in the candidates' order, under the lock.
void Walk(Split& s) {
    while (!s.Over && s.Walked < s.Candidates) {
        const int16_t f = static_cast<int16_t>(s.Walked + 1);
        Candidate& c = s.Tasks[f];
        if (c.State != TaskState::Done) return;
        const int16_t bound = RootBound(c.Gain, s.Best);
        const std::optional<KeptResult> kept =
            bound <= c.Trial.Bound ? OneCoreResult(c, bound, s.Depth) : std::nullopt;
        if (!kept) {
            c.State = TaskState::Waiting;
            s.Counts.ThrownAwayNodeCalls += c.NodeCalls;
            if (!s.Stop) ++s.Counts.SearchedAgain;
            return;
        }
        const int16_t v = RootValue(RootTrial{c.Gain, bound, kept->Reply});
        s.KeptPositions += kept->Positions;
        s.KeptNodeCalls += kept->NodeCalls;
        s.Counts.ThrownAwayNodeCalls += c.NodeCalls - kept->NodeCalls;
        s.Walked = f;
        if (v > s.Best) {
            s.Best = v;
            s.BestIndex = f;
        }
        if (s.Best > ForcedWinScore) {
            s.Over = true;
            s.Stop = true;
        }
    }
    if (s.Walked == s.Candidates) s.Over = true;
}

// Searches candidate f on this thread's working state and files its result,
// taking the lock again on return.
void RunTask(Split& s, std::unique_lock<std::mutex>& lock, int16_t f) {
    Candidate& c = s.Tasks[f];
    ++s.Counts.Searches;
    c.State = TaskState::Running;
    c.Trace.Bound.store(RootBound(c.Gain, static_cast<int16_t>(KnownBestBefore(s, f))),
                        std::memory_order_relaxed);
    ++s.Running;
    lock.unlock();

    WorkingState& w = Working();
    const int16_t interruptBefore = w.InterruptFlag;
    c.PositionsBefore = w.PositionCount;
    c.CallsBefore = TheSearchThread.NodeCalls;
    TheSearchThread.InSplitTask = true;
    const RootTrial trial = TraceRootCandidate(f, s.Candidates, s.Depth, c.Trace);
    TheSearchThread.InSplitTask = false;
    const bool cut = w.InterruptFlag == 1;
    w.InterruptFlag = interruptBefore;
    c.Positions = w.PositionCount - c.PositionsBefore;
    c.NodeCalls = TheSearchThread.NodeCalls - c.CallsBefore;
    w.PositionCount = c.PositionsBefore;
    TheSearchThread.NodeCalls = c.CallsBefore;

    lock.lock();
    --s.Running;
    c.Trial = trial;
    c.Cut = cut;
    if (s.Over || s.Stop) {
        // The split has its result.
        c.State = TaskState::Waiting;
        s.Counts.ThrownAwayNodeCalls += c.NodeCalls;
    } else {
        c.State = TaskState::Done;
        Walk(s);
        TightenRunningBounds(s);
    }
    s.Changed.notify_all();
}

void HelperThread() {
    Split& s = TheSplit();
    const auto own = std::make_unique<WorkingState>();
    ThreadWorkingState = own.get();
    TheSearchThread.IsHelper = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(s.Lock);
    for (;;) {
        s.Changed.wait(lock, [&] { return s.Quit || (s.Generation != seen && !s.Over); });
        if (s.Quit) return;
        seen = s.Generation;
        // The root position: the board, the rights, the marks, the king
        // caches and the candidates.
        static_cast<Position&>(*own) = *s.Root;
        for (int16_t f = 1; f <= s.Candidates; ++f)
            own->MoveStack[f] = s.Root->MoveStack[f];
        own->InterruptFlag = 0;
        own->PositionCount = 0;
        while (s.Generation == seen) {
            const int16_t f = PickTask(s);
            if (f != 0) {
                RunTask(s, lock, f);
            } else if (s.Over || s.Stop) {
                break;
            } else {
                s.Changed.wait(lock);
            }
        }
    }
}

// The helper threads, started when the count is set and ended with the
// program (or the next change of count).
struct HelperPool {
    std::vector<std::thread> Threads;
    int Count = 1;

    void Resize(int count) {
        End();
        Count = count;
        for (int i = 1; i < count; ++i)
            Threads.emplace_back(HelperThread);
    }
    void End() {
        Split& s = TheSplit();
        {
            const std::lock_guard<std::mutex> guard(s.Lock);
            s.Quit = true;
        }
        s.Changed.notify_all();
        for (std::thread& thread : Threads)
            thread.join();
        Threads.clear();
        const std::lock_guard<std::mutex> guard(s.Lock);
        s.Quit = false;
    }
    ~HelperPool() { End(); }
};

HelperPool& ThePool() {
    TheSplit(); // made first, so that it outlives the helpers
    static HelperPool pool;
    return pool;
}

// How often the game's thread, when it has no candidate to search, looks at
// the keys and the clock.
constexpr auto WaitSlice = std::chrono::milliseconds(1);

} // namespace

void SetSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count != ThePool().Count) ThePool().Resize(count);
}

int SearchThreadCount() {
    return ThePool().Count;
}

const SplitCounts& SplitSearchCounts() {
    return TheSplit().Counts;
}

void ResetSplitSearchCounts() {
    TheSplit().Counts = SplitCounts{};
}

bool HelperInterruptCheck() {
    if (!TheSearchThread.IsHelper) return false;
    if (TheSplit().Stop.load(std::memory_order_relaxed)) Working().InterruptFlag = 1;
    return true;
}

bool OwnSplitTaskAbandoned() {
    const Split& s = TheSplit();
    return TheSearchThread.InSplitTask && s.Stop.load(std::memory_order_relaxed) &&
           !s.UserStop.load(std::memory_order_relaxed);
}

void StopSplitHelpers() {
    Split& s = TheSplit();
    s.UserStop = true;
    s.Stop = true;
}

void SplitRootIteration(int16_t n, int16_t depth, int16_t& bestIndex, int16_t& bestScore,
                        float& lastProgress) {
    Split& s = TheSplit();
    std::unique_lock<std::mutex> lock(s.Lock);
    static_cast<Position&>(*s.Root) = G;
    for (int16_t f = 1; f <= n; ++f) {
        s.Root->MoveStack[f] = G.MoveStack[f];
        Candidate& c = s.Tasks[f];
        c.State = TaskState::Waiting;
        c.Gain = RootGain(f, n);
    }
    s.Candidates = n;
    s.Depth = depth;
    s.NextStart = 1;
    s.Walked = 0;
    s.Best = bestScore;
    s.BestIndex = bestIndex;
    s.Over = false;
    s.Running = 0;
    s.Stop = false;
    s.UserStop = false;
    s.KeptPositions = 0;
    s.KeptNodeCalls = 0;
    ++s.Generation;
    s.Changed.notify_all();

    for (;;) {
        ShowRootProgressIfDue(depth, static_cast<int16_t>(n - s.Walked), n, lastProgress);
        const int16_t f = PickTask(s);
        if (f != 0) {
            RunTask(s, lock, f);
            continue;
        }
        // The helpers read the evaluation tables in G, which the game's
        // thread may change once the split has returned: wait for their
        // searches, which stop at their next poll.
        if ((s.Over || s.Stop) && s.Running == 0) break;
        s.Changed.wait_for(lock, WaitSlice);
        if (!s.Over && !s.Stop) {
            lock.unlock();
            CheckForInterrupt();
            lock.lock();
        }
    }

    // Results past a forced win or an interruption are not used.
    for (int16_t f = static_cast<int16_t>(s.Walked + 1); f <= n; ++f)
        if (s.Tasks[f].State == TaskState::Done)
            s.Counts.ThrownAwayNodeCalls += s.Tasks[f].NodeCalls;
    bestIndex = s.BestIndex;
    bestScore = s.Best;
    if (s.Walked == 0) {
        // Stopped before the first candidate finished: what it had found.
        const Candidate& first = s.Tasks[1];
        bestIndex = 1;
        bestScore = static_cast<int16_t>(first.Gain - first.Trial.Reply);
    }
    G.PositionCount += s.KeptPositions;
    TheSearchThread.NodeCalls += s.KeptNodeCalls;
    ++s.Counts.Iterations;
    // An interruption is the game's own; a forced win only stopped the
    // helpers.
    G.InterruptFlag = s.UserStop ? 1 : 0;
    s.Over = true;
}

int GameSearchThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    if (const char* text = std::getenv("MORVELIN_THREADS")) {
        char* end = nullptr;
        const long asked = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && asked >= 1)
            return static_cast<int>(std::min(asked, 256L));
    }
    return std::clamp(cores, 1, GameThreadLimit);
}
