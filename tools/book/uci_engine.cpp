// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/uci_engine.h"

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "book/book_records.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::cerr << why << "\n";
    std::exit(1);
}

void Send(UciEngine& engine, const std::string& command) {
    std::fputs((command + "\n").c_str(), engine.In);
    // The stream is buffered: without the flush the command could stay here while the caller waits
    // for its answer.
    std::fflush(engine.In);
}

bool ReadLine(UciEngine& engine, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(engine.Out)) != EOF && c != '\n')
        line += static_cast<char>(c);
    // A last line without a newline still counts; false means the output ended with nothing left
    // to return.
    return c != EOF || !line.empty();
}

// Discards lines until one begins with the answer, picking up the engine's name on the way, which
// is how StartUciEngine fills it in. If the output ends first, the tool exits.
void WaitFor(UciEngine& engine, const std::string& answer) {
    std::string line;
    while (ReadLine(engine, line)) {
        if (line.rfind("id name ", 0) == 0) engine.Name = line.substr(8);
        if (line.rfind(answer, 0) == 0) return;
    }
    Fail("the engine ended unexpectedly");
}

} // namespace

UciEngine StartUciEngine(const std::string& path, int hashMegabytes) {
    int toEngine[2];
    int fromEngine[2];
    // Close-on-exec, so that no engine holds another's pipes open and each
    // sees the end of its input when the tool stops.
    if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0)
        Fail("cannot make a pipe to the engine");
    const pid_t pid = fork();
    if (pid < 0) Fail("cannot start the engine");
    if (pid == 0) {
        // The duplicates do not inherit close-on-exec, so descriptors 0 and 1 survive execl while
        // the original pipe ends close.
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        std::perror(path.c_str());
        // Unlike exit, _exit does not flush stdio buffers copied from the parent. The parent
        // notices the failed start when WaitFor reaches the end of output.
        _exit(127);
    }
    close(toEngine[0]);
    // If the parent kept this write end open, it would never see end of file after the engine
    // ends.
    close(fromEngine[1]);
    UciEngine engine;
    engine.Pid = pid;
    engine.In = fdopen(toEngine[1], "w");
    engine.Out = fdopen(fromEngine[0], "r");
    Send(engine, "uci");
    WaitFor(engine, "uciok");
    Send(engine, "setoption name Threads value 1");
    Send(engine, "setoption name Hash value " + std::to_string(hashMegabytes));
    return engine;
}

void StopUciEngine(UciEngine& engine) {
    Send(engine, "quit");
    std::fclose(engine.In);
    std::fclose(engine.Out);
    // Reaps the child, which has been told to quit and has lost its input by now.
    waitpid(engine.Pid, nullptr, 0);
    // Pid is -1 again, which marks the engine as not running.
    engine = UciEngine{};
}

EngineAnswer SearchPosition(UciEngine& engine, const std::string& moveText,
                            const std::string& onlyMove, int depth) {
    std::string position = "position startpos";
    if (!moveText.empty()) {
        position += " moves";
        // "e2e4e7e5" is sent as "moves e2e4 e7e5".
        for (size_t i = 0; i + 4 <= moveText.size(); i += 4)
            position.append(" ").append(moveText, i, 4);
    }
    Send(engine, "ucinewgame");
    Send(engine, "isready");
    WaitFor(engine, "readyok");
    Send(engine, position);
    Send(engine, "go depth " + std::to_string(depth) +
                     (onlyMove.empty() ? "" : " searchmoves " + onlyMove));
    // The last exact score is that of the deepest completed iteration.
    EngineAnswer answer{0, ""};
    bool scored = false;
    std::string line;
    while (ReadLine(engine, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "bestmove") {
            words >> answer.BestMove;
            // An answer needs an exact score seen earlier and, in a restricted search, the very
            // move asked for.
            if (!scored || answer.BestMove == "(none)" ||
                (!onlyMove.empty() && answer.BestMove != onlyMove))
                Fail("the engine found no move in \"" + position + "\"" +
                     (onlyMove.empty() ? "" : " among " + onlyMove));
            return answer;
        }
        if (word != "info") continue;
        int value = 0;
        std::string kind;
        bool exact = true;
        bool found = false;
        while (words >> word) {
            if (word == "score") {
                words >> kind >> value;
                found = true;
            } else if (word == "lowerbound" || word == "upperbound") {
                exact = false;
            } else if (word == "pv") {
                // Only moves follow pv, so the score fields have been read by now.
                break;
            }
        }
        // Bounds are not scores, so the previous exact one stands.
        if (!found || !exact) continue;
        // "mate 3" gives 31997 and "mate -3" gives -31997.
        answer.Score = kind == "mate" ? ScoreOfMate(value) : value;
        scored = true;
    }
    Fail("the engine ended unexpectedly");
}
