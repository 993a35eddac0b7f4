// The root candidates of one iteration searched side by side on several
// threads, with the one-core search's result.
//
// Below the root a reply's value depends on the bound it was given (a node
// that stops early returns a value past its bound, and the parent scales it
// by 0.97 before comparing it), so a candidate's result is the one-core
// result only when it was searched with the one-core bound: the one made
// from the best value of all earlier candidates. Each candidate is searched
// with the bound the best known when it starts gives; the results are then
// walked in the candidates' order, and one whose bound turns out other than
// the one-core bound is searched again with that bound. The best changes
// only a few times an iteration, so most results are kept.
//
// The game's thread takes part like any helper and is the only one that
// reads the keys and the clock; the helpers stop when it says so. Each
// helper searches its own copy of the root position (its WorkingState); the
// evaluation tables in G are only read.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "display/screen.h"
#include "engine/engine.h"
#include "engine/root_search.h"
#include "engine/trial_move.h"
#include "rules/board.h"

namespace {

enum class TaskState : uint8_t { Waiting, Running, Done };

struct Candidate {
    TaskState State = TaskState::Waiting;
    bool Cut = false;      // its search was stopped: no result
    int16_t BestUsed = 0;  // the best its bound was made from
    RootTrial Trial{};     // its result
    double Positions = 0;  // its share of PositionCount, the root move included
    uint64_t NodeCalls = 0;
    std::atomic<bool> Abandoned{false}; // its result will not be kept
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
    std::vector<Candidate> Tasks = std::vector<Candidate>(MoveStackSize);

    int16_t NextStart = 0; // the next candidate no one has started
    int16_t Walked = 0;    // candidates 1 .. Walked have their one-core result
    int16_t Best = 0, BestIndex = 0;
    bool Over = false; // walked to the end, or a forced win: nothing more to start
    int Running = 0;   // searches under way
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

// The candidate a thread searches in a split, for its key poll; none outside.
thread_local constinit Candidate* OwnTask = nullptr;
thread_local constinit bool IsHelper = false;

// The next search to run, under the lock: the first candidate without its
// one-core result when that result can now be had (its bound is known), a
// candidate no one has started, or one whose speculative bound is already
// stale. 0 when there is none.
int16_t PickTask(Split& s) {
    if (s.Over || s.Stop.load()) return 0;
    const int16_t frontier = static_cast<int16_t>(s.Walked + 1);
    if (frontier <= s.Candidates && s.Tasks[frontier].State == TaskState::Waiting)
        return frontier;
    if (s.NextStart <= s.Candidates) return s.NextStart++;
    for (int16_t f = static_cast<int16_t>(frontier + 1); f < s.NextStart; ++f) {
        const Candidate& c = s.Tasks[f];
        if (c.State == TaskState::Waiting ||
            (c.State == TaskState::Done && c.BestUsed != s.Best && !c.Cut))
            return f;
    }
    return 0;
}

// Takes the finished results in the candidates' order while they are the
// one-core results, under the lock. A result searched with another bound is
// sent back to be searched again.
void Walk(Split& s) {
    while (!s.Over && s.Walked < s.Candidates) {
        const int16_t f = static_cast<int16_t>(s.Walked + 1);
        Candidate& c = s.Tasks[f];
        if (c.State != TaskState::Done || c.Cut) return;
        if (c.Trial.Bound != RootBound(c.Trial.Gain, s.Best)) {
            c.State = TaskState::Waiting;
            s.Counts.ThrownAwayNodeCalls += c.NodeCalls;
            ++s.Counts.SearchedAgain;
            return;
        }
        const int16_t v = RootValue(c.Trial);
        s.KeptPositions += c.Positions;
        s.KeptNodeCalls += c.NodeCalls;
        s.Walked = f;
        if (v > s.Best) {
            s.Best = v;
            s.BestIndex = f;
            // The searches under way were given bounds from the old best.
            for (int16_t k = static_cast<int16_t>(f + 1); k < s.NextStart; ++k)
                if (s.Tasks[k].State == TaskState::Running) s.Tasks[k].Abandoned = true;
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
    if (c.State == TaskState::Done) {
        s.Counts.ThrownAwayNodeCalls += c.NodeCalls;
        ++s.Counts.SearchedAgain;
    }
    ++s.Counts.Searches;
    c.State = TaskState::Running;
    c.Abandoned = false;
    c.BestUsed = s.Best;
    const int16_t best = s.Best;
    ++s.Running;
    lock.unlock();

    WorkingState& w = Working();
    const int16_t interruptBefore = w.InterruptFlag;
    const double positionsBefore = w.PositionCount;
    const uint64_t callsBefore = SearchNodeCalls;
    OwnTask = &c;
    const RootTrial trial = TryRootCandidate(f, s.Candidates, s.Depth, best);
    OwnTask = nullptr;
    const bool cut = w.InterruptFlag == 1;
    w.InterruptFlag = interruptBefore;
    const double positions = w.PositionCount - positionsBefore;
    const uint64_t calls = SearchNodeCalls - callsBefore;
    w.PositionCount = positionsBefore;
    SearchNodeCalls = callsBefore;

    lock.lock();
    --s.Running;
    c.Trial = trial;
    c.Positions = positions;
    c.NodeCalls = calls;
    if (cut && !s.Stop && c.Abandoned) {
        // Given up for a stale bound: search it again later.
        c.State = TaskState::Waiting;
        s.Counts.ThrownAwayNodeCalls += calls;
        ++s.Counts.SearchedAgain;
    } else {
        c.State = TaskState::Done;
        c.Cut = cut;
        if (cut) s.Counts.ThrownAwayNodeCalls += calls;
        Walk(s);
    }
    s.Changed.notify_all();
}

void HelperThread() {
    Split& s = TheSplit();
    const auto own = std::make_unique<WorkingState>();
    ThreadWorkingState = own.get();
    IsHelper = true;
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
    if (!IsHelper) return false;
    if (TheSplit().Stop.load(std::memory_order_relaxed) ||
        (OwnTask != nullptr && OwnTask->Abandoned.load(std::memory_order_relaxed)))
        Working().InterruptFlag = 1;
    return true;
}

bool OwnSplitTaskAbandoned() {
    return OwnTask != nullptr && (OwnTask->Abandoned.load(std::memory_order_relaxed) ||
                                  TheSplit().Stop.load(std::memory_order_relaxed));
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
    for (int16_t f = 1; f <= n; ++f)
        s.Root->MoveStack[f] = G.MoveStack[f];
    s.Candidates = n;
    s.Depth = depth;
    for (int16_t f = 1; f <= n; ++f) {
        Candidate& c = s.Tasks[f];
        c.State = TaskState::Waiting;
        c.Cut = false;
        c.Abandoned = false;
    }
    s.NextStart = 2;
    s.Walked = 1;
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
        if (s.Tasks[f].State == TaskState::Done && !s.Tasks[f].Cut)
            s.Counts.ThrownAwayNodeCalls += s.Tasks[f].NodeCalls;
    bestIndex = s.BestIndex;
    bestScore = s.Best;
    G.PositionCount += s.KeptPositions;
    SearchNodeCalls += s.KeptNodeCalls;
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
        if (end != text && *end == '\0' && asked >= 1) return static_cast<int>(std::min(asked, 256L));
    }
    return std::clamp(cores, 1, GameThreadLimit);
}
