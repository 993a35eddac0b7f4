// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-make-book: builds the opening book avaukset.rnd from a PGN file
// of named opening lines (the ECO classification shipped with pgn-extract).
//
// The lines are read with the game's own rules and cut to the 20 moves a
// record holds. A UCI engine judges every move of every line from the
// position before it: one search over every move, and one for each other
// move the lines play there, searched alone from the same position to the
// same depth; the best is the highest of these scores. A move that loses
// more than the allowed margin against the best ends its line there, and
// the positions behind it are never searched. Every search is kept in a cache file, so a second run
// costs nothing but the searches that changed.
//
// Usage: morvelin-make-book --output FILE [--eco FILE] [--engine PATH]
//                           [--depth N] [--max-loss CENTIPAWNS] [--jobs N]
//                           [--cache FILE]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book/book_records.h"
#include "book/opening_lines.h"
#include "book/uci_engine.h"

namespace {

constexpr int HashMegabytes = 16;

struct Options {
    std::string Eco = "/usr/share/pgn-extract/eco.pgn";
    std::string EnginePath = "/usr/games/stockfish";
    std::string Output;
    std::string Cache;
    int Depth = 20;
    int MaxLoss = 30;
    int Jobs = 6;
};

[[noreturn]] void Usage(const std::string& why) {
    std::cerr << why
              << "\nusage: morvelin-make-book --output FILE [--eco FILE] [--engine PATH]"
                 " [--depth N] [--max-loss CENTIPAWNS] [--jobs N] [--cache FILE]\n";
    std::exit(2);
}

int Number(const std::string& option, const std::string& text, int least) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < least || value > 1000)
        Usage(option + " needs a number from " + std::to_string(least) + " to 1000");
    return static_cast<int>(value);
}

Options ReadOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) Usage(a + " needs a value");
        const std::string value = argv[++i];
        if (a == "--eco")
            o.Eco = value;
        else if (a == "--engine")
            o.EnginePath = value;
        else if (a == "--output")
            o.Output = value;
        else if (a == "--cache")
            o.Cache = value;
        else if (a == "--depth")
            o.Depth = Number(a, value, 1);
        else if (a == "--max-loss")
            o.MaxLoss = Number(a, value, 0);
        else if (a == "--jobs")
            o.Jobs = Number(a, value, 1);
        else
            Usage("unknown option " + a);
    }
    if (o.Output.empty()) Usage("--output is required");
    return o;
}

// --- Searches and their cache ---

// A search is named by the engine, the depth, the moves that lead to the
// position and the one move searched ("-" for all of them).
std::string SearchKey(const std::string& engine, int depth, const std::string& moveText,
                      const std::string& onlyMove) {
    return engine + "\t" + std::to_string(depth) + "\t" + (moveText.empty() ? "-" : moveText) +
           "\t" + (onlyMove.empty() ? "-" : onlyMove);
}

// Cache lines: the key, the score and the best move, tab-separated.
std::map<std::string, EngineAnswer> ReadCache(const std::string& path) {
    std::map<std::string, EngineAnswer> cache;
    std::ifstream in(path);
    for (std::string row; std::getline(in, row);) {
        const size_t best = row.rfind('\t');
        const size_t score = best == std::string::npos ? best : row.rfind('\t', best - 1);
        if (score == std::string::npos || score == 0) continue;
        const std::string scoreText = row.substr(score + 1, best - score - 1);
        char* end = nullptr;
        const long value = std::strtol(scoreText.c_str(), &end, 10);
        if (scoreText.empty() || *end != '\0') continue;
        cache[row.substr(0, score)] = {static_cast<int>(value), row.substr(best + 1)};
    }
    return cache;
}

// --- The tree of positions the lines pass through ---

struct JudgedPosition {
    std::vector<std::string> NextMoves; // the moves the lines play here
    int BestScore = 0;                  // of the search over every move
    std::map<std::string, int> Scores;  // of the next moves, as they come in
    int Waiting = 0;                    // next moves still being searched alone
};

struct Verdict {
    int Score; // the move's score for the side that plays it
    int Loss;
};

struct Job {
    std::string MoveText; // the position
    std::string OnlyMove; // empty: the search over every move
};

struct Judging {
    const Options* Settings;
    std::string EngineName;
    std::map<std::string, JudgedPosition> Positions; // by the moves that lead there
    std::map<std::string, Verdict> Verdicts;         // by the moves up to and with the move
    std::map<std::string, EngineAnswer> Cache;
    std::ofstream CacheOut;
    std::deque<Job> Queue;
    int Running = 0;
    int Searched = 0;
    int FromCache = 0;
    std::mutex Lock;
    std::condition_variable Changed;
};

// Once every next move of a position has its score, each is measured
// against the best of them all: a move searched alone can score above the
// search over every move, and then it is the best known. The positions
// that sound moves lead to are judged in turn.
void SettlePosition(Judging& j, const std::string& before) {
    const JudgedPosition& position = j.Positions[before];
    int best = position.BestScore;
    for (const auto& [move, score] : position.Scores)
        best = std::max(best, score);
    for (const auto& [move, score] : position.Scores) {
        const std::string after = before + move;
        j.Verdicts[after] = {score, MoveLoss(best, score)};
        if (MoveLoss(best, score) > j.Settings->MaxLoss) continue;
        if (!j.Positions[after].NextMoves.empty()) j.Queue.push_back({after, ""});
    }
}

void Answered(Judging& j, const Job& job, const EngineAnswer& answer) {
    JudgedPosition& position = j.Positions[job.MoveText];
    if (!job.OnlyMove.empty()) {
        position.Scores[job.OnlyMove] = answer.Score;
        if (--position.Waiting == 0) SettlePosition(j, job.MoveText);
        return;
    }
    position.BestScore = answer.Score;
    for (const std::string& move : position.NextMoves) {
        if (move == answer.BestMove) {
            position.Scores[move] = answer.Score;
        } else {
            j.Queue.push_back({job.MoveText, move});
            ++position.Waiting;
        }
    }
    if (position.Waiting == 0) SettlePosition(j, job.MoveText);
}

void Work(Judging& j) {
    UciEngine engine;
    std::unique_lock<std::mutex> guard(j.Lock);
    for (;;) {
        j.Changed.wait(guard, [&] { return !j.Queue.empty() || j.Running == 0; });
        if (j.Queue.empty()) break;
        const Job job = j.Queue.front();
        j.Queue.pop_front();
        ++j.Running;
        const std::string key =
            SearchKey(j.EngineName, j.Settings->Depth, job.MoveText, job.OnlyMove);
        EngineAnswer answer;
        const auto cached = j.Cache.find(key);
        if (cached != j.Cache.end()) {
            answer = cached->second;
            ++j.FromCache;
        } else {
            guard.unlock();
            if (engine.Pid < 0) engine = StartUciEngine(j.Settings->EnginePath, HashMegabytes);
            answer = SearchPosition(engine, job.MoveText, job.OnlyMove, j.Settings->Depth);
            guard.lock();
            j.Cache[key] = answer;
            if (j.CacheOut.is_open())
                j.CacheOut << key << "\t" << answer.Score << "\t" << answer.BestMove << std::endl;
            if (++j.Searched % 100 == 0)
                std::cerr << j.Searched << " searches, " << j.Queue.size() << " waiting\n";
        }
        Answered(j, job, answer);
        --j.Running;
        j.Changed.notify_all();
    }
    guard.unlock();
    if (engine.Pid >= 0) StopUciEngine(engine);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    std::ifstream eco(options.Eco);
    if (!eco) {
        std::cerr << "cannot read " << options.Eco << "\n";
        return 1;
    }
    int unreadable = 0;
    const std::vector<OpeningLine> lines = ReadOpeningLines(eco, unreadable);

    Judging j;
    j.Settings = &options;
    {
        UciEngine probe = StartUciEngine(options.EnginePath, HashMegabytes);
        j.EngineName = probe.Name + " hash " + std::to_string(HashMegabytes);
        StopUciEngine(probe);
    }
    for (const OpeningLine& line : lines) {
        for (size_t n = 0; n < line.Moves.size(); ++n) {
            std::vector<std::string>& next = j.Positions[JoinedMoves(line.Moves, n)].NextMoves;
            if (std::find(next.begin(), next.end(), line.Moves[n]) == next.end())
                next.push_back(line.Moves[n]);
        }
    }
    if (!options.Cache.empty()) {
        j.Cache = ReadCache(options.Cache);
        j.CacheOut.open(options.Cache, std::ios::app);
        if (!j.CacheOut) std::cerr << "cannot write the cache " << options.Cache << "\n";
    }
    if (!j.Positions[""].NextMoves.empty()) j.Queue.push_back({"", ""});
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(options.Jobs));
    for (int w = 0; w < options.Jobs; ++w)
        workers.emplace_back(Work, std::ref(j));
    for (std::thread& worker : workers)
        worker.join();

    std::vector<std::vector<std::string>> kept;
    int cut = 0;
    for (const OpeningLine& line : lines) {
        kept.push_back(
            SoundStart(line.Moves, [&](const std::string& before, const std::string& move) {
                const Verdict& verdict = j.Verdicts.at(before + move);
                if (verdict.Loss <= options.MaxLoss) return true;
                std::cerr << "cut " << line.Name << ": " << move << " after "
                          << (before.empty() ? "the start" : before) << " loses " << verdict.Loss
                          << "\n";
                return false;
            }));
        if (kept.back().size() < line.Moves.size()) ++cut;
    }
    const std::vector<std::string> records = BookRecords(kept);

    std::ofstream out(options.Output, std::ios::binary | std::ios::trunc);
    for (const std::string& record : records)
        out << record;
    out.close();
    if (!out) {
        std::cerr << "cannot write " << options.Output << "\n";
        return 1;
    }

    // Where the records end, from White's side: the score of the last move
    // for the side that played it.
    std::vector<int> ends;
    for (const std::string& record : records) {
        const std::string text = record.substr(0, record.find(' '));
        const int score = j.Verdicts.at(text).Score;
        ends.push_back((text.size() / 4) % 2 == 1 ? score : -score);
    }
    std::sort(ends.begin(), ends.end());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << lines.size() << " lines read (" << unreadable << " with unreadable moves), "
              << j.Verdicts.size() << " moves judged at depth " << options.Depth << " ("
              << j.Searched << " searches, " << j.FromCache << " from the cache), " << cut
              << " lines cut at a move losing more than " << options.MaxLoss << " centipawns, "
              << records.size() << " records written to " << options.Output << " in " << seconds
              << " s\n";
    if (!ends.empty())
        std::cerr << "scores where the records end, for White: lowest " << ends.front()
                  << ", median " << ends[ends.size() / 2] << ", highest " << ends.back() << "\n";
    return 0;
}
