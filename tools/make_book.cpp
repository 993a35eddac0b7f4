// morvelin-make-book: builds the opening book avaukset.rnd from a PGN file
// of named opening lines (the ECO classification shipped with pgn-extract).
//
// Each line's SAN moves are read with a small board of this tool's own,
// turned into four-character moves and cut to the 20 moves a record holds.
// A UCI engine judges every position of every line once (shared prefixes
// are evaluated once); a line is dropped when one of its moves loses more
// than the allowed margin against the engine's best move. The surviving
// lines are made unique, sorted in descending order and written as 80-byte
// blank-padded records.
//
// Usage: morvelin-make-book --output FILE [--eco FILE] [--engine PATH]
//                           [--depth N] [--max-loss CENTIPAWNS] [--jobs N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RecordLength = 80;
constexpr size_t MovesPerRecord = RecordLength / 4;

// --- A minimal board for reading SAN ---

// Squares 0..63, a1 = 0, h8 = 63. Pieces as FEN letters, '.' for empty.
struct Position {
    char Squares[64];
    bool WhiteToMove = true;
    bool Castle[4] = {true, true, true, true}; // white king side, white queen side, black ...
    int EnPassant = -1;                        // square a pawn skipped by a double step
};

struct BoardMove {
    int From, To;
    char Promotion; // 0 or the lower-case piece letter
};

Position StartPosition() {
    Position p;
    const char* back = "RNBQKBNR";
    for (int f = 0; f < 8; ++f) {
        p.Squares[f] = back[f];
        p.Squares[8 + f] = 'P';
        for (int r = 2; r < 6; ++r)
            p.Squares[r * 8 + f] = '.';
        p.Squares[48 + f] = 'p';
        p.Squares[56 + f] = static_cast<char>(back[f] - 'A' + 'a');
    }
    return p;
}

int FileOf(int square) {
    return square % 8;
}
int RankOf(int square) {
    return square / 8;
}
bool IsWhite(char piece) {
    return piece >= 'A' && piece <= 'Z';
}
bool IsBlack(char piece) {
    return piece >= 'a' && piece <= 'z';
}
bool Own(const Position& p, char piece) {
    return p.WhiteToMove ? IsWhite(piece) : IsBlack(piece);
}
bool Enemy(const Position& p, char piece) {
    return p.WhiteToMove ? IsBlack(piece) : IsWhite(piece);
}
char Upper(char piece) {
    return IsBlack(piece) ? static_cast<char>(piece - 'a' + 'A') : piece;
}

const int KnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                               {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
const int RookRays[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BishopRays[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

int Offset(int square, int df, int dr) {
    const int f = FileOf(square) + df;
    const int r = RankOf(square) + dr;
    return f < 0 || f > 7 || r < 0 || r > 7 ? -1 : r * 8 + f;
}

// Whether a piece of the given colour attacks the square.
bool Attacked(const Position& p, int square, bool byWhite) {
    auto is = [&](int s, char whitePiece) {
        return s >= 0 &&
               p.Squares[s] == (byWhite ? whitePiece : static_cast<char>(whitePiece - 'A' + 'a'));
    };
    const int pawnRank = byWhite ? -1 : 1;
    if (is(Offset(square, -1, pawnRank), 'P') || is(Offset(square, 1, pawnRank), 'P')) return true;
    for (const auto& s : KnightSteps)
        if (is(Offset(square, s[0], s[1]), 'N')) return true;
    for (const auto& s : KingSteps)
        if (is(Offset(square, s[0], s[1]), 'K')) return true;
    for (int kind = 0; kind < 2; ++kind) {
        const auto& rays = kind == 0 ? RookRays : BishopRays;
        const char slider = kind == 0 ? 'R' : 'B';
        for (const auto& ray : rays) {
            for (int s = Offset(square, ray[0], ray[1]); s >= 0; s = Offset(s, ray[0], ray[1])) {
                if (p.Squares[s] == '.') continue;
                if (is(s, slider) || is(s, 'Q')) return true;
                break;
            }
        }
    }
    return false;
}

int KingSquare(const Position& p, bool white) {
    for (int s = 0; s < 64; ++s)
        if (p.Squares[s] == (white ? 'K' : 'k')) return s;
    return -1;
}

Position Apply(const Position& p, const BoardMove& m) {
    Position n = p;
    const char piece = p.Squares[m.From];
    n.Squares[m.To] = piece;
    n.Squares[m.From] = '.';
    if (Upper(piece) == 'P' && m.To == p.EnPassant)
        n.Squares[m.To + (p.WhiteToMove ? -8 : 8)] = '.';
    if (m.Promotion != 0)
        n.Squares[m.To] = p.WhiteToMove ? static_cast<char>(m.Promotion - 'a' + 'A') : m.Promotion;
    if (Upper(piece) == 'K' && std::abs(m.To - m.From) == 2) {
        const int rank = RankOf(m.From) * 8;
        const bool kingSide = m.To > m.From;
        const int rookFrom = rank + (kingSide ? 7 : 0);
        const int rookTo = rank + (kingSide ? 5 : 3);
        n.Squares[rookTo] = n.Squares[rookFrom];
        n.Squares[rookFrom] = '.';
    }
    n.EnPassant = Upper(piece) == 'P' && std::abs(m.To - m.From) == 16 ? (m.From + m.To) / 2 : -1;
    const int corners[4] = {7, 0, 63, 56};
    for (int i = 0; i < 4; ++i)
        if (m.From == corners[i] || m.To == corners[i]) n.Castle[i] = false;
    if (m.From == 4) n.Castle[0] = n.Castle[1] = false;
    if (m.From == 60) n.Castle[2] = n.Castle[3] = false;
    n.WhiteToMove = !p.WhiteToMove;
    return n;
}

std::vector<BoardMove> LegalMoves(const Position& p) {
    std::vector<BoardMove> pseudo;
    const int forward = p.WhiteToMove ? 1 : -1;
    const int startRank = p.WhiteToMove ? 1 : 6;
    const int lastRank = p.WhiteToMove ? 7 : 0;
    auto addPawn = [&](int from, int to) {
        if (RankOf(to) == lastRank) {
            for (char promotion : {'q', 'r', 'b', 'n'})
                pseudo.push_back({from, to, promotion});
        } else {
            pseudo.push_back({from, to, 0});
        }
    };
    for (int from = 0; from < 64; ++from) {
        const char piece = p.Squares[from];
        if (!Own(p, piece)) continue;
        switch (Upper(piece)) {
        case 'P': {
            const int one = Offset(from, 0, forward);
            if (one >= 0 && p.Squares[one] == '.') {
                addPawn(from, one);
                const int two = Offset(from, 0, 2 * forward);
                if (RankOf(from) == startRank && p.Squares[two] == '.') addPawn(from, two);
            }
            for (int df : {-1, 1}) {
                const int to = Offset(from, df, forward);
                if (to >= 0 && (Enemy(p, p.Squares[to]) || to == p.EnPassant)) addPawn(from, to);
            }
            break;
        }
        case 'N':
        case 'K': {
            const auto& steps = Upper(piece) == 'N' ? KnightSteps : KingSteps;
            for (const auto& s : steps) {
                const int to = Offset(from, s[0], s[1]);
                if (to >= 0 && !Own(p, p.Squares[to])) pseudo.push_back({from, to, 0});
            }
            break;
        }
        default: {
            const char kind = Upper(piece);
            for (int set = 0; set < 2; ++set) {
                if ((set == 0 && kind == 'B') || (set == 1 && kind == 'R')) continue;
                const auto& rays = set == 0 ? RookRays : BishopRays;
                for (const auto& ray : rays) {
                    for (int to = Offset(from, ray[0], ray[1]); to >= 0;
                         to = Offset(to, ray[0], ray[1])) {
                        if (Own(p, p.Squares[to])) break;
                        pseudo.push_back({from, to, 0});
                        if (p.Squares[to] != '.') break;
                    }
                }
            }
        }
        }
    }
    // Castling: rights kept, squares between empty, king not crossing an
    // attacked square.
    const int home = p.WhiteToMove ? 4 : 60;
    const int rights = p.WhiteToMove ? 0 : 2;
    const bool enemyWhite = !p.WhiteToMove;
    if (p.Squares[home] == (p.WhiteToMove ? 'K' : 'k') && !Attacked(p, home, enemyWhite)) {
        if (p.Castle[rights] && p.Squares[home + 1] == '.' && p.Squares[home + 2] == '.' &&
            !Attacked(p, home + 1, enemyWhite) && !Attacked(p, home + 2, enemyWhite))
            pseudo.push_back({home, home + 2, 0});
        if (p.Castle[rights + 1] && p.Squares[home - 1] == '.' && p.Squares[home - 2] == '.' &&
            p.Squares[home - 3] == '.' && !Attacked(p, home - 1, enemyWhite) &&
            !Attacked(p, home - 2, enemyWhite))
            pseudo.push_back({home, home - 2, 0});
    }
    std::vector<BoardMove> legal;
    for (const BoardMove& m : pseudo) {
        const Position n = Apply(p, m);
        const int king = KingSquare(n, p.WhiteToMove);
        if (king >= 0 && !Attacked(n, king, enemyWhite)) legal.push_back(m);
    }
    return legal;
}

std::string SquareText(int square) {
    return {static_cast<char>('a' + FileOf(square)), static_cast<char>('1' + RankOf(square))};
}

// The move a SAN token names in the position; false when it names none or
// more than one.
bool ReadSan(const Position& p, std::string san, BoardMove& move) {
    while (!san.empty() && std::strchr("+#!?", san.back()) != nullptr)
        san.pop_back();
    std::replace(san.begin(), san.end(), '0', 'O');
    const std::vector<BoardMove> legal = LegalMoves(p);
    const int home = p.WhiteToMove ? 4 : 60;
    if (san == "O-O" || san == "O-O-O") {
        const int to = san == "O-O" ? home + 2 : home - 2;
        for (const BoardMove& m : legal)
            if (m.From == home && m.To == to && Upper(p.Squares[home]) == 'K') {
                move = m;
                return true;
            }
        return false;
    }
    char promotion = 0;
    const size_t equals = san.find('=');
    if (equals != std::string::npos) {
        if (equals + 1 >= san.size()) return false;
        promotion = static_cast<char>(san[equals + 1] - 'A' + 'a');
        san.erase(equals);
    }
    char kind = 'P';
    if (!san.empty() && std::strchr("KQRBN", san[0]) != nullptr) {
        kind = san[0];
        san.erase(0, 1);
    }
    if (san.size() < 2) return false;
    const int toFile = san[san.size() - 2] - 'a';
    const int toRank = san[san.size() - 1] - '1';
    if (toFile < 0 || toFile > 7 || toRank < 0 || toRank > 7) return false;
    san.erase(san.size() - 2);
    int fromFile = -1;
    int fromRank = -1;
    for (char c : san) {
        if (c >= 'a' && c <= 'h')
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8')
            fromRank = c - '1';
        else if (c != 'x')
            return false;
    }
    int found = 0;
    for (const BoardMove& m : legal) {
        if (Upper(p.Squares[m.From]) != kind || m.To != toRank * 8 + toFile) continue;
        if (fromFile >= 0 && FileOf(m.From) != fromFile) continue;
        if (fromRank >= 0 && RankOf(m.From) != fromRank) continue;
        if (m.Promotion != (kind == 'P' ? promotion : 0)) continue;
        move = m;
        ++found;
    }
    return found == 1;
}

// --- PGN reading ---

struct Line {
    std::string Name;
    std::vector<std::string> Moves; // four-character moves
};

bool IsResult(const std::string& token) {
    return token == "*" || token == "1-0" || token == "0-1" || token == "1/2-1/2";
}

// Reads every game of the file; a game whose moves cannot be read is
// reported and cut before the first unreadable move.
std::vector<Line> ReadLines(const std::string& path, int& unreadable) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        std::exit(1);
    }
    std::vector<Line> lines;
    Line current;
    Position position = StartPosition();
    bool broken = false;
    std::string text;
    std::string row;
    int depth = 0;
    while (std::getline(in, row)) {
        if (depth == 0 && !row.empty() && row[0] == '[') {
            const size_t quote = row.find('"');
            if (row.rfind("[Opening", 0) == 0 && quote != std::string::npos)
                current.Name = row.substr(quote + 1, row.rfind('"') - quote - 1);
            if (row.rfind("[Variation", 0) == 0 && quote != std::string::npos)
                current.Name += ", " + row.substr(quote + 1, row.rfind('"') - quote - 1);
            continue;
        }
        std::string plain;
        for (char c : row) {
            if (c == '{')
                ++depth;
            else if (c == '}')
                depth = std::max(0, depth - 1);
            else if (depth == 0)
                plain += c;
        }
        std::istringstream tokens(plain);
        std::string token;
        while (tokens >> token) {
            if (IsResult(token)) {
                if (!current.Moves.empty()) lines.push_back(current);
                current = Line{};
                position = StartPosition();
                broken = false;
                continue;
            }
            const size_t dot = token.find_last_of('.');
            if (dot != std::string::npos) token.erase(0, dot + 1);
            if (token.empty() || token[0] == '$' || broken) continue;
            BoardMove move{};
            if (!ReadSan(position, token, move)) {
                std::cerr << "unreadable move " << token << " in " << current.Name << "\n";
                ++unreadable;
                broken = true;
                continue;
            }
            // A record carries no promotion sign; the book stops before one.
            if (move.Promotion != 0) broken = true;
            if (broken) continue;
            current.Moves.push_back(SquareText(move.From) + SquareText(move.To));
            position = Apply(position, move);
        }
    }
    return lines;
}

// --- The judging engine, one process per worker ---

struct Engine {
    pid_t Pid = -1;
    FILE* In = nullptr;  // to the engine
    FILE* Out = nullptr; // from the engine
};

Engine StartEngine(const std::string& path) {
    int toEngine[2];
    int fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        close(toEngine[0]);
        close(toEngine[1]);
        close(fromEngine[0]);
        close(fromEngine[1]);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        std::perror(path.c_str());
        _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    Engine engine;
    engine.Pid = pid;
    engine.In = fdopen(toEngine[1], "w");
    engine.Out = fdopen(fromEngine[0], "r");
    return engine;
}

void Send(Engine& engine, const std::string& command) {
    std::fputs((command + "\n").c_str(), engine.In);
    std::fflush(engine.In);
}

bool ReadLine(Engine& engine, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(engine.Out)) != EOF && c != '\n')
        line += static_cast<char>(c);
    return c != EOF || !line.empty();
}

void WaitFor(Engine& engine, const std::string& answer) {
    std::string line;
    while (ReadLine(engine, line))
        if (line.rfind(answer, 0) == 0) return;
    std::cerr << "the engine ended unexpectedly\n";
    std::exit(1);
}

constexpr int MateScore = 30000;

// Score in centipawns for the side to move after the given moves.
int Evaluate(Engine& engine, const std::vector<std::string>& moves, size_t count, int depth) {
    std::string command = "position startpos";
    if (count > 0) {
        command += " moves";
        for (size_t i = 0; i < count; ++i)
            command += " " + moves[i];
    }
    // A fresh hash for every position keeps the result independent of which
    // worker met which position first.
    Send(engine, "ucinewgame");
    Send(engine, "isready");
    WaitFor(engine, "readyok");
    Send(engine, command);
    Send(engine, "go depth " + std::to_string(depth));
    int score = 0;
    std::string line;
    while (ReadLine(engine, line)) {
        if (line.rfind("bestmove", 0) == 0) return score;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word != "score") continue;
            std::string kind;
            int value = 0;
            words >> kind >> value;
            if (kind == "cp") score = value;
            if (kind == "mate") score = value > 0 ? MateScore - value : -MateScore - value;
        }
    }
    std::cerr << "the engine ended unexpectedly\n";
    std::exit(1);
}

struct Options {
    std::string Eco = "/usr/share/pgn-extract/eco.pgn";
    std::string EnginePath = "/usr/games/stockfish";
    std::string Output;
    int Depth = 16;
    int MaxLoss = 75;
    int Jobs = 0;
};

Options ReadOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--eco")
            o.Eco = value();
        else if (a == "--engine")
            o.EnginePath = value();
        else if (a == "--output")
            o.Output = value();
        else if (a == "--depth")
            o.Depth = std::atoi(value().c_str());
        else if (a == "--max-loss")
            o.MaxLoss = std::atoi(value().c_str());
        else if (a == "--jobs")
            o.Jobs = std::atoi(value().c_str());
        else {
            std::cerr << "usage: morvelin-make-book --output FILE [--eco FILE] [--engine PATH]"
                         " [--depth N] [--max-loss CENTIPAWNS] [--jobs N]\n";
            std::exit(2);
        }
    }
    if (o.Output.empty()) {
        std::cerr << "--output is required\n";
        std::exit(2);
    }
    if (o.Jobs <= 0) o.Jobs = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

std::string Joined(const std::vector<std::string>& moves, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += moves[i];
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    int unreadable = 0;
    std::vector<Line> lines = ReadLines(options.Eco, unreadable);
    for (Line& line : lines)
        if (line.Moves.size() > MovesPerRecord) line.Moves.resize(MovesPerRecord);

    // Every position of every line, each once: the key is the move text
    // that leads to it.
    std::map<std::string, std::pair<const Line*, size_t>> positions;
    for (const Line& line : lines)
        for (size_t n = 0; n <= line.Moves.size(); ++n)
            positions.emplace(Joined(line.Moves, n), std::make_pair(&line, n));
    std::vector<std::pair<std::string, std::pair<const Line*, size_t>>> jobs(positions.begin(),
                                                                             positions.end());
    std::vector<int> scores(jobs.size());
    std::atomic<size_t> nextJob{0};
    std::mutex progressLock;
    size_t done = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < options.Jobs; ++w) {
        workers.emplace_back([&]() {
            Engine engine = StartEngine(options.EnginePath);
            Send(engine, "uci");
            WaitFor(engine, "uciok");
            Send(engine, "setoption name Threads value 1");
            Send(engine, "setoption name Hash value 32");
            for (size_t j; (j = nextJob++) < jobs.size();) {
                const auto& [line, count] = jobs[j].second;
                scores[j] = Evaluate(engine, line->Moves, count, options.Depth);
                std::lock_guard<std::mutex> guard(progressLock);
                if (++done % 500 == 0)
                    std::cerr << done << " of " << jobs.size() << " positions judged\n";
            }
            Send(engine, "quit");
            std::fclose(engine.In);
            std::fclose(engine.Out);
            waitpid(engine.Pid, nullptr, 0);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::map<std::string, int> score;
    for (size_t j = 0; j < jobs.size(); ++j)
        score[jobs[j].first] = scores[j];

    // A move loses what the mover's best move would have kept: the score
    // before it plus the opponent's score after it.
    std::set<std::string, std::greater<>> records;
    int dropped = 0;
    for (const Line& line : lines) {
        bool sound = true;
        for (size_t n = 0; n < line.Moves.size() && sound; ++n) {
            const int loss = score[Joined(line.Moves, n)] + score[Joined(line.Moves, n + 1)];
            if (loss > options.MaxLoss) {
                std::cerr << "dropped " << line.Name << ": " << line.Moves[n] << " after "
                          << Joined(line.Moves, n) << " loses " << loss << "\n";
                sound = false;
            }
        }
        if (!sound) {
            ++dropped;
            continue;
        }
        std::string record = Joined(line.Moves, line.Moves.size());
        record.resize(RecordLength, ' ');
        records.insert(record);
    }

    std::ofstream out(options.Output, std::ios::binary | std::ios::trunc);
    for (const std::string& record : records)
        out << record;
    out.close();
    if (!out) {
        std::cerr << "cannot write " << options.Output << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << lines.size() << " lines read (" << unreadable << " with unreadable moves), "
              << positions.size() << " positions judged at depth " << options.Depth << ", "
              << dropped << " lines dropped, " << records.size() << " records written to "
              << options.Output << " in " << seconds << " s\n";
    return 0;
}
