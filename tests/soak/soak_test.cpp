// Long random key sequences through the program's own main loop, as a
// careless or curious player would type them: games that really progress
// (mostly arrows and Enter on the player's own pieces), side changes,
// replays, new games, quits and resumes, and the setup editor with random
// edits and a mate depth. After every run the program must have ended
// through its farewell with exit code 0, the board must still be a chess
// board, the record must hold only lines of its known kinds and, played
// again by the rules, lead to the final position with legal moves only and
// no side moving twice, and the saved game must load into the position the
// next start can play (the very position left, when it was left in play).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pgn_readers.h"
#include "support/play_fixture.h"

namespace {

using namespace KeyText;

constexpr double Idle = std::numeric_limits<double>::infinity();

// A small generator of our own, so that a seed names the same keys on every
// machine and library.
struct Random {
    uint64_t State;
    uint32_t Next() {
        State += 0x9E3779B97F4A7C15ull;
        uint64_t z = State;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
};

std::string KeyName(const std::string& key) {
    if (key == Esc) return "Esc";
    if (key == Backspace) return "Backspace";
    if (key == Enter) return "Enter";
    if (key == Space) return "Space";
    if (key == Home) return "Home";
    if (key == Up) return "Up";
    if (key == Down) return "Down";
    if (key == Left) return "Left";
    if (key == Right) return "Right";
    if (key == PageUp) return "PageUp";
    if (key == PageDown) return "PageDown";
    return "'" + key + "'";
}

std::string ScriptText(const std::vector<ScriptedKey>& script) {
    std::string text;
    for (const ScriptedKey& key : script) {
        if (!text.empty()) text += ' ';
        text += KeyName(key.Key);
        if (key.AfterSeconds != Idle) {
            char after[32];
            std::snprintf(after, sizeof after, "@%.2f", key.AfterSeconds);
            text += after;
        }
    }
    return text;
}

// Ends the test executable with the failing run's description when a run
// does not come back: a hang must not pass as a slow test.
class Watchdog {
  public:
    Watchdog(std::string what, int seconds) : what_(std::move(what)) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds),
                                [this] { return finished_; })) {
                std::fprintf(stderr, "\nHANG: no return after %d s in %s\n", seconds,
                             what_.c_str());
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

  private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// --- Invariants of the board -------------------------------------------------

// Frame, kings, pawns off the back rows, marks where their columns say,
// no more pieces than a side starts with. Empty when all hold.
std::string BoardFaults() {
    std::ostringstream faults;
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            const bool frame = col < 1 || col > 8 || row < 1 || row > 8;
            if (frame && Cell(col, row) != BorderCode)
                faults << "frame cell (" << col << "," << row << ") holds " << Cell(col, row)
                       << "; ";
        }
    }
    int kings[2] = {0, 0}, pieces[2] = {0, 0}, pawns[2] = {0, 0};
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int16_t v = Cell(col, row);
            const int side = v > 0 ? 0 : 1;
            if (v == 0) continue;
            if (std::abs(v) > EnPassantMark) {
                faults << "(" << col << "," << row << ") holds " << v << "; ";
                continue;
            }
            if (std::abs(v) == EnPassantMark) {
                if (v > 0 && !(row == 3 && col == G.PlayerMarkCol))
                    faults << "player's mark on (" << col << "," << row << ") with column "
                           << G.PlayerMarkCol << "; ";
                if (v < 0 && !(row == 6 && col == G.ComputerMarkCol))
                    faults << "computer's mark on (" << col << "," << row << ") with column "
                           << G.ComputerMarkCol << "; ";
                continue;
            }
            ++pieces[side];
            if (std::abs(v) == King) ++kings[side];
            if (std::abs(v) == Pawn) {
                ++pawns[side];
                if (row == 1 || row == 8)
                    faults << "pawn " << v << " on row " << row << " column " << col << "; ";
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "player" : "computer";
        if (kings[side] != 1) faults << name << " has " << kings[side] << " kings; ";
        if (pieces[side] > 16) faults << name << " has " << pieces[side] << " pieces; ";
        if (pawns[side] > 8) faults << name << " has " << pawns[side] << " pawns; ";
    }
    return faults.str();
}

std::string BoardPicture() {
    std::ostringstream text;
    for (int row = 8; row >= 1; --row) {
        for (int col = 1; col <= 8; ++col) {
            const int16_t v = Cell(col, row);
            static const char* const Letters = "kqrbnp.PNBRQK";
            text << (std::abs(v) <= King ? Letters[v + 6]
                     : std::abs(v) == 7  ? (v > 0 ? '+' : '-')
                                         : '?');
        }
        text << '\n';
    }
    return text.str();
}

// --- The record ---------------------------------------------------------------

std::string NumberText(int ply) {
    return (std::to_string((ply + 1) / 2) + ".   ").substr(0, 5);
}

const std::vector<std::string>& DiagramHead() {
    static const std::vector<std::string> lines = {"           c=Computer      p=Player",
                                                   "           P=PAWN N=KNIGHT B=BISHOP",
                                                   "           R=ROOK Q=QUEEN  K=KING"};
    return lines;
}

// Every line of lastgame.txt is CR LF ended and of a known kind, in an
// order the program can write: a start block first, diagrams whole, move
// numbers following the plies, nothing after the end line but the speed,
// and after a brake line only the continuation of the resumed game.
std::string RecordFaults() {
    const std::string text = FileText("lastgame.txt");
    std::ostringstream faults;
    if (text.empty()) return "lastgame.txt is missing or empty";
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n")
        faults << "the record does not end with CR LF; ";
    const std::vector<std::string> lines = CrLfLines(text);
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            faults << "bare CR or LF in \"" << line << "\"; ";
    }

    static const std::regex stamp(
        R"(^(CONTINUE:|   SETUP:|   START:|     END:|   BRAKE:)     \d\d-\d\d-\d{4}    \d\d:\d\d:\d\d$)");
    static const std::regex version(R"(^ VERSION:     (v:6\.8|Solve)$)");
    static const std::regex speed(R"(^   SPEED:      ?-?(\d+|\d*\.\d+) moves/sek\.$)");
    static const std::regex player(
        R"(^  PLAYER: {5}(\d+\. *)([a-h][1-8][-x+][a-h][1-8]) *(Knight|Bishop|Rook|Queen)?$)");
    static const std::regex computer(
        R"(^COMPUTER: {5}(\d+\. *)([a-h][1-8][-x+][a-h][1-8]) +(\(from book\)|\(force using\)|\(-?\d+\)) *(of -?(\d+|\d*\.\d+) moves)? *(Queen)?$)");
    static const std::regex comment(
        R"(^ COMMENT: {5}(Turn\.| End|Norm\.|S\+\+/\d|\.\.\.\d+) *(Knight|Bishop|Rook|Queen)?$)");
    static const std::regex rowLine(
        R"(^ {9}(\|(pP |cP |pN |cN |pB |cB |pR |cR |pQ |cQ |pK |cK |   )){8}\| ([1-8])$)");
    const std::string rule = "         +---+---+---+---+---+---+---+---+";
    const std::string boardLine = "   BOARD:+---+---+---+---+---+---+---+---+";
    const std::string lettersWhite = "           A   B   C   D   E   F   G   H";
    const std::string lettersBlack = "           H   G   F   E   D   C   B   A";

    int ply = 0;
    // A game resumed before any move of this record continues a count the
    // record does not show; the first two moves fix it.
    int movesSinceStart = 0;
    int plyOpen = 0;
    auto countPly = [&](const std::string& number, const std::string& where) {
        ++ply;
        ++movesSinceStart;
        if (plyOpen > 0) {
            if (plyOpen == 2) ply = 2 * std::atoi(number.c_str()) - 1;
            if (plyOpen == 1 && number != NumberText(ply)) ++ply;
            --plyOpen;
        }
        if (number != NumberText(ply)) faults << where << "ply " << ply << "; ";
    };
    bool ended = false, braked = false;
    std::smatch m;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + " \"" + line + "\": ";
        if (i == 0 && line != " PROGRAM:     MORVELIN.EXE") faults << where << "no start block; ";
        if (ended && line.rfind("   SPEED:", 0) != 0)
            faults << where << "written after the end line; ";
        if (braked && line.rfind("   SPEED:", 0) != 0 && line.rfind("CONTINUE:", 0) != 0)
            faults << where << "after a brake line but no continuation; ";
        if (braked && line.rfind("CONTINUE:", 0) == 0 &&
            (i + 1 >= lines.size() || lines[i + 1] != DiagramHead()[0]))
            faults << where << "a resumed game without its diagram; ";
        if (line.rfind("CONTINUE:", 0) == 0) {
            braked = false;
            if (movesSinceStart == 0) plyOpen = 2;
        }

        if (line == " PROGRAM:     MORVELIN.EXE") {
            if (i != 0) faults << where << "start block inside the file; ";
            const bool block = i + 3 < lines.size() && std::regex_match(lines[i + 1], version) &&
                               lines[i + 2] == "   PARAM:     " &&
                               lines[i + 3].rfind("   START:", 0) == 0;
            if (!block) faults << where << "broken start block; ";
            ply = 0;
            movesSinceStart = 0;
            i += 2;
        } else if (std::regex_match(line, stamp)) {
            if (line.rfind("     END:", 0) == 0) ended = true;
            if (line.rfind("   BRAKE:", 0) == 0) braked = true;
        } else if (std::regex_match(line, speed)) {
            if (i == 0 || (lines[i - 1].rfind("     END:", 0) != 0 &&
                           lines[i - 1].rfind("   BRAKE:", 0) != 0))
                faults << where << "speed line not after an end or brake line; ";
        } else if (std::regex_match(line, m, player)) {
            countPly(m[1].str(), where);
            if (line != Zoned({"  PLAYER:", m[1].str() + m[2].str(), "", "", m[3].str()}))
                faults << where << "zones; ";
        } else if (std::regex_match(line, m, computer)) {
            countPly(m[1].str(), where);
            const bool book = m[3].str() == "(from book)";
            if (book == m[4].matched) faults << where << "book annotation and count disagree; ";
            if (line !=
                Zoned({"COMPUTER:", m[1].str() + m[2].str(), m[3].str(), m[4].str(), m[6].str()}))
                faults << where << "zones; ";
        } else if (std::regex_match(line, m, comment)) {
            if (line != Zoned({" COMMENT:", m[1].str(), "", "", m[2].str()}))
                faults << where << "zones; ";
            if (m[2].matched) faults << where << "a promotion on a comment; ";
        } else if (line == DiagramHead()[0]) {
            bool whole = i + 21 < lines.size();
            for (int k = 1; whole && k < 3; ++k)
                whole = lines[i + k] == DiagramHead()[k];
            const std::string letters = whole ? lines[i + 3] : "";
            whole = whole && (letters == lettersWhite || letters == lettersBlack) &&
                    lines[i + 4] == boardLine && lines[i + 20] == rule && lines[i + 21] == letters;
            int kings[2] = {0, 0};
            for (int r = 0; whole && r < 8; ++r) {
                const std::string& rowText = lines[i + 5 + 2 * r];
                whole = std::regex_match(rowText, m, rowLine);
                const int label = letters == lettersWhite ? 8 - r : r + 1;
                if (whole && m[3].str() != std::to_string(label)) whole = false;
                if (whole && r < 7) whole = lines[i + 6 + 2 * r] == rule;
                for (size_t at = rowText.find("K "); whole && at != std::string::npos;
                     at = rowText.find("K ", at + 1))
                    ++kings[rowText[at - 1] == 'p' ? 0 : 1];
            }
            if (!whole) {
                faults << where << "broken diagram; ";
            } else if (kings[0] != 1 || kings[1] != 1) {
                faults << where << "diagram with " << kings[0] << " and " << kings[1] << " kings; ";
            }
            i += 21;
        } else {
            faults << where << "unknown kind; ";
        }
    }
    return faults.str();
}

// --- The record replayed by the rules --------------------------------------------

// The cells of a diagram block starting at lines[at], in the stored
// orientation, and whether its letter line says the player is black.
bool ReadDiagram(const std::vector<std::string>& lines, size_t at, BoardCopy& board,
                 int16_t& playerIsBlack) {
    if (at + 21 >= lines.size() || lines[at] != DiagramHead()[0]) return false;
    playerIsBlack = lines[at + 3].find("H   G") != std::string::npos ? 1 : 0;
    for (int r = 0; r < 8; ++r) {
        const std::string& text = lines[at + 5 + 2 * r];
        const int row = 8 - r;
        for (int col = 1; col <= 8; ++col) {
            const size_t cell = 10 + 4 * static_cast<size_t>(col - 1);
            if (cell + 1 >= text.size()) return false;
            static const std::string Letters = "PNBRQK";
            const size_t kind = Letters.find(text[cell + 1]);
            int16_t value = 0;
            if (text[cell] == 'p' || text[cell] == 'c') {
                if (kind == std::string::npos) return false;
                value = static_cast<int16_t>(kind + 1);
                if (text[cell] == 'c') value = static_cast<int16_t>(-value);
            }
            board[(col - 1) * 8 + row - 1] = value;
        }
    }
    return true;
}

BoardCopy WithoutMarks(BoardCopy board) {
    for (int16_t& cell : board) {
        if (cell == EnPassantMark || cell == -EnPassantMark) cell = EmptySquare;
    }
    return board;
}

// The side change of Backspace on the replayed position.
void TurnReplayedBoard() {
    G.PlayerIsBlack = G.PlayerIsBlack == 1 ? 0 : 1;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 4; ++row)
            std::swap(Cell(col, row), Cell(9 - col, 9 - row));
    }
    for (int direction = -1; direction <= 1; ++direction)
        std::swap(CastleRightOf(-1, direction), CastleRightOf(1, -direction));
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row)
            Cell(col, row) = static_cast<int16_t>(-Cell(col, row));
    }
    for (int16_t col = 1; col <= 8; ++col) {
        if (Cell(col, 3) == EnPassantMark) G.PlayerMarkCol = col;
        if (Cell(col, 6) == -EnPassantMark) G.ComputerMarkCol = col;
    }
}

// A position the editor left: the pieces of the diagram; castling rights
// and marks as far as the replay knows them and the pieces still allow.
void PutDiagramBoard(const BoardCopy& board) {
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            int16_t& cell = Cell(col, row);
            const int16_t shown = board[(col - 1) * 8 + row - 1];
            // A mark stays only with the pawn that made it in front of it.
            const bool keptMark =
                shown == 0 && ((cell == EnPassantMark && row == 3 && Cell(col, 4) == Pawn &&
                                board[(col - 1) * 8 + 3] == Pawn) ||
                               (cell == -EnPassantMark && row == 6 && Cell(col, 5) == -Pawn &&
                                board[(col - 1) * 8 + 4] == -Pawn));
            if (!keptMark) cell = shown;
        }
    }
    int16_t col = 0, row = 0;
    FindPlayerKing(col, row);
    FindComputerKing(col, row);
}

// Plays the moves of the record again by the rules: every move must be one
// of the legal moves of its side, with the right separator and promotion
// name; a resumed game must show the position the record had reached; and
// the last position must be the one on the board. Uses G.
int ReplayedMoves = 0;

std::string ReplayFaults(const BoardCopy& finalBoard) {
    const std::vector<std::string> lines = RecordLines();
    std::ostringstream faults;
    bool known = false;
    int colourToMove = -1; // 0 White, 1 Black, -1 not known
    bool computerToMove = false;
    int movesSinceStart = 0;
    static const std::regex move(
        R"(^(  PLAYER:|COMPUTER:) {5}\d+\. *([a-h])([1-8])([-x+])([a-h])([1-8]).*?(Knight|Bishop|Rook|Queen)?$)");
    std::smatch m;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + " \"" + line + "\": ";
        BoardCopy diagram{};
        int16_t black = 0;
        if (line == " PROGRAM:     MORVELIN.EXE") {
            SetUpPosition(StartFen, 0);
            known = true;
            colourToMove = 0;
            computerToMove = false;
            movesSinceStart = 0;
        } else if (line.rfind("CONTINUE:", 0) == 0 && i + 1 < lines.size() &&
                   lines[i + 1] == DiagramHead()[0]) {
            // A resumed game: the position the game had reached.
            if (!ReadDiagram(lines, i + 1, diagram, black)) continue;
            if (known && movesSinceStart > 0 &&
                (WithoutMarks(CopyBoard()) != diagram || black != G.PlayerIsBlack))
                faults << where << "the resumed game is not the position of the record:\n"
                       << BoardPicture() << "; ";
            // A game resumed before any move of this record shows where it
            // stands; the record has no earlier moves to follow.
            if (!known || movesSinceStart == 0) {
                colourToMove = -1;
                SetUpPosition(StartFen, 0);
                G.PlayerIsBlack = black;
                PutDiagramBoard(diagram);
                known = true;
            }
            computerToMove = false;
            i += 22;
        } else if (line == DiagramHead()[0]) {
            // The position the setup editor left.
            if (!ReadDiagram(lines, i, diagram, black)) continue;
            if (!known) SetUpPosition(StartFen, 0);
            G.PlayerIsBlack = black;
            PutDiagramBoard(diagram);
            known = true;
            // Left with Page Down the computer moves first, with Esc the side
            // that was to move; the record does not tell which.
            colourToMove = -1;
            computerToMove = true;
            i += 21;
        } else if (line.rfind(" COMMENT:     Turn.", 0) == 0) {
            if (known) TurnReplayedBoard();
            // A Backspace typed before the computer took its turn hands it
            // the colour that has just moved; the loop allows that.
            if (computerToMove) colourToMove = -1;
            computerToMove = true;
        } else if (known && std::regex_match(line, m, move)) {
            const bool byPlayer = m[1].str() == "  PLAYER:";
            const int colour = byPlayer == (G.PlayerIsBlack == 0) ? 0 : 1;
            if (colourToMove >= 0 && colour != colourToMove) {
                faults << where << (colour == 0 ? "White" : "Black")
                       << " moves twice in a row, after:";
                for (size_t k = i >= 4 ? i - 4 : 0; k < i; ++k)
                    faults << "\n" << lines[k];
                faults << "; ";
            }
            colourToMove = 1 - colour;
            computerToMove = byPlayer;
            auto stored = [](int value) {
                return static_cast<int16_t>(G.PlayerIsBlack == 1 ? 9 - value : value);
            };
            const Move played{stored(m[2].str()[0] - 'a' + 1), stored(m[3].str()[0] - '0'),
                              stored(m[5].str()[0] - 'a' + 1), stored(m[6].str()[0] - '0')};
            G.SideToMove = byPlayer ? 1 : -1;
            // The mover's own mark has had its use before the mover plays.
            const int16_t ownMarkCol = byPlayer ? G.PlayerMarkCol : G.ComputerMarkCol;
            if (ownMarkCol >= 1 && ownMarkCol <= 8 &&
                Cell(ownMarkCol, byPlayer ? 3 : 6) == EnPassantMark * G.SideToMove)
                Cell(ownMarkCol, byPlayer ? 3 : 6) = EmptySquare;
            int16_t end = 1;
            if (byPlayer) {
                GeneratePlayerMoves(end);
            } else {
                GenerateComputerMoves(end);
            }
            bool listed = false;
            for (int k = 1; k < end; ++k) {
                const Move& legal = G.MoveStack[k];
                listed =
                    listed || (legal.FromCol == played.FromCol && legal.FromRow == played.FromRow &&
                               legal.ToCol == played.ToCol && legal.ToRow == played.ToRow);
            }
            if (!listed) {
                faults << where << "not a legal move in\n" << BoardPicture() << "; ";
                known = false;
                continue;
            }
            const int16_t mover = Cell(played.FromCol, played.FromRow);
            const int16_t target = Cell(played.ToCol, played.ToRow);
            const bool capture =
                (std::abs(target) >= Pawn && std::abs(target) <= King) ||
                (target == -EnPassantMark * G.SideToMove && mover == Pawn * G.SideToMove);
            const bool promotes =
                std::abs(mover) == Pawn && (played.ToRow == 8 || played.ToRow == 1);
            static const std::string Names[] = {"Knight", "Bishop", "Rook", "Queen"};
            int16_t piece = Queen;
            for (int16_t k = 0; k < 4; ++k) {
                if (m[7].str() == Names[k]) piece = static_cast<int16_t>(Knight + k);
            }
            if (promotes != m[7].matched)
                faults << where
                       << (promotes ? "promotion without its piece; "
                                    : "a piece name without a promotion; ");
            ApplyMove(played, piece);
            ++ReplayedMoves;
            ++movesSinceStart;
            const bool check = byPlayer ? ComputerInCheck() == 1 : PlayerInCheck() == 1;
            const char separator = check ? '+' : capture ? 'x' : '-';
            if (m[4].str()[0] != separator)
                faults << where << "separator should be " << separator << "; ";
        }
    }
    if (known && WithoutMarks(CopyBoard()) != WithoutMarks(finalBoard))
        faults << "the record leads to\n"
               << BoardPicture() << "but the game ended with another position; ";
    return faults.str();
}

// --- Runs -----------------------------------------------------------------------

int RunScript(const std::vector<ScriptedKey>& script) {
    HeadlessScriptKeys(script);
    char name[] = "morvelin";
    char* argv[] = {name, nullptr};
    return RunProgram(1, argv);
}

std::string ScreenLine(int row) {
    std::string line(TheScreen.TextChars[row], TextScreenColumns);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// The state the next start will resume, as that start sets it up; MoveStack
// then holds the player's first moves. False (with the reason) when the
// saved game cannot even be set up.
bool SetUpLikeNextStart(std::string& why) {
    FullReset();
    try {
        NewGameSetup(0);
    } catch (const ProgramEnd&) {
        why = "the saved game ended the program: " + ScreenLine(0);
        return false;
    } catch (const RunTimeFailure& failure) {
        why = "the saved game failed with " + std::to_string(failure.Number);
        return false;
    }
    return true;
}

// How the player's keys are made up: weights of the key classes, the share
// of aimed moves, and how often keys are typed while the computer thinks.
struct Mix {
    int AimedMoves;     // aimed player's moves per run, at most
    int NoiseKeys;      // random keys between them, at most
    int TypeAhead;      // percent of keys given a finite time
    int SwapWeight;     // Backspace among the noise
    int SetupWeight;    // Page Up (with an editor session) among the noise
    int EndWeight;      // Esc and Home among the noise
    int ReplayWeight;   // Space, digits, letters, Page Down among the noise
    int MateDepthLimit; // highest mate depth typed in the editor
};

struct ScriptMaker {
    Random& Rng;
    const Mix& M;
    std::vector<ScriptedKey> Keys;
    int Col = 5, Row = 3; // where the cursor is believed to be

    void Add(const std::string& key, double after = Idle) { Keys.push_back({key, after}); }
    void AddMaybeEarly(const std::string& key) {
        if (Rng.Chance(M.TypeAhead)) {
            Add(key, Rng.Below(40) / 10.0);
        } else {
            Add(key);
        }
    }

    void CursorTo(int col, int row) {
        for (; Col < col; ++Col)
            Add(Right);
        for (; Col > col; --Col)
            Add(Left);
        for (; Row < row; ++Row)
            Add(Up);
        for (; Row > row; --Row)
            Add(Down);
    }

    void Arrow() {
        switch (Rng.Below(4)) {
        case 0:
            Add(Up);
            Row = Row % 8 + 1;
            break;
        case 1:
            Add(Down);
            Row = Row == 1 ? 8 : Row - 1;
            break;
        case 2:
            Add(Right);
            Col = Col % 8 + 1;
            break;
        default:
            Add(Left);
            Col = Col == 1 ? 8 : Col - 1;
            break;
        }
    }

    // The move as the player types it; a promotion gets a few presses in
    // the choice before its Enter.
    void TypeMove(const Move& move, bool promotion) {
        CursorTo(move.FromCol, move.FromRow);
        Add(Enter);
        CursorTo(move.ToCol, move.ToRow);
        Add(Enter);
        if (promotion) {
            for (int n = Rng.Below(4); n > 0; --n)
                Add(Rng.Chance(50) ? Up : Down);
            Add(Rng.Chance(30) ? Left : Enter);
            Add(Enter);
        }
        // What follows arrives while the computer thinks, often enough.
        for (int n = Rng.Below(3); n > 0; --n)
            AddMaybeEarly(Rng.Chance(30) ? Space : Rng.Chance(50) ? Enter : Up);
    }

    // Random edits in the setup editor, then a way out.
    void EditorSession() {
        Add(PageUp);
        for (int edits = Rng.Below(7); edits > 0; --edits) {
            for (int n = Rng.Below(6); n > 0; --n) {
                static const std::string* const arrows[] = {&Up, &Down, &Left, &Right};
                Add(*arrows[Rng.Below(4)]);
            }
            Add(Enter);
            for (int n = Rng.Below(6); n > 0; --n) {
                static const std::string* const arrows[] = {&Up, &Down, &Left, &Right};
                Add(*arrows[Rng.Below(4)]);
            }
            Add(Enter);
            if (Rng.Chance(15)) Add(Enter);
        }
        const int way = Rng.Below(10);
        if (way < 7) {
            Add(PageDown);
            const int depth = Rng.Below(M.MateDepthLimit + 3);
            Add(depth <= M.MateDepthLimit ? std::string(1, static_cast<char>('0' + depth))
                                          : (Rng.Chance(50) ? Enter : std::string("a")));
            // A long mate search is cut short the way a player would.
            for (int n = 1 + Rng.Below(3); n > 0; --n)
                Add(Space, 1 + Rng.Below(20) / 4.0);
        } else if (way < 9) {
            Add(Esc);
        }
        Col = 6;
        Row = 5;
    }

    void Noise() {
        const int total = 100 + M.SwapWeight + M.SetupWeight + M.EndWeight + M.ReplayWeight;
        int pick = Rng.Below(total);
        if ((pick -= 60) < 0) {
            Arrow();
        } else if ((pick -= 40) < 0) {
            AddMaybeEarly(Enter);
        } else if ((pick -= M.SwapWeight) < 0) {
            AddMaybeEarly(Backspace);
        } else if ((pick -= M.SetupWeight) < 0) {
            EditorSession();
        } else if ((pick -= M.EndWeight) < 0) {
            // Esc or Home asks; what follows decides.
            Add(Rng.Chance(60) ? Esc : Home);
            static const std::string* const answers[] = {&Enter, &Up, &Home, &PageUp, &Space};
            const int answer = Rng.Below(5);
            if (*answers[answer] == PageUp) {
                EditorSession();
            } else {
                Add(*answers[answer]);
            }
        } else {
            static const std::string others[] = {Space, "7", "x", PageDown, "0", "Q"};
            AddMaybeEarly(others[Rng.Below(6)]);
        }
    }
};

class SoakTest : public PlayFixture {
  protected:
    void CopyBook() {
        std::filesystem::copy_file(
            std::filesystem::path(MORVELIN_SOURCE_DIR) / "data" / "avaukset.rnd", "avaukset.rnd",
            std::filesystem::copy_options::overwrite_existing);
    }

    // One program run with the keys of a seed; then every invariant.
    void RunChecked(const std::vector<ScriptedKey>& script, const std::string& what) {
        HeadlessReset();
        // Each run starts later in the day, so that dates and clocks move on.
        HeadlessSetClock(8 * 3600 + runs_ * 137.0, 1, 2, 2026);
        FullReset();
        int code = -1;
        const char* verbose = std::getenv("MORVELIN_SOAK_VERBOSE");
        if (verbose != nullptr && std::string(verbose) == "keys") {
            std::printf("%s keys: %s\n", what.c_str(), ScriptText(script).c_str());
            std::fflush(stdout);
        }
        const auto began = std::chrono::steady_clock::now();
        {
            Watchdog watchdog(what + "\nkeys: " + ScriptText(script), hangSeconds_);
            code = RunScript(script);
        }
        ++runs_;
        keys_ += script.size();
        if (verbose != nullptr) {
            int moves = 0;
            for (const std::string& line : RecordLines())
                moves += line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0;
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            std::printf("%s: %zu keys, ply %d, %d move lines, %.2f s\n", what.c_str(),
                        script.size(), G.PlyCount, moves, took.count());
        }
        const std::string context = what + "\nkeys: " + ScriptText(script);
        EXPECT_EQ(code, 0) << context;
        EXPECT_TRUE(TheScreen.TextMode) << context;
        EXPECT_EQ(ScreenLine(0), "Thank You for playing MORVELIN chess!") << ScreenLine(0) << "\n"
                                                                          << ScreenLine(1) << "\n"
                                                                          << context;
        const std::string board = BoardFaults();
        EXPECT_EQ(board, "") << BoardPicture() << context;
        const std::string record = RecordFaults();
        EXPECT_EQ(record, "") << context;
        // The game's PGN files as other programs read them; in the long soak
        // after the last run of a sequence, which holds all its games.
        if (pgnEveryRun_ || lastRun_) {
            EXPECT_EQ(PgnFaults(PositionFen()), "") << context;
        }
        const BoardCopy finalBoard = CopyBoard();
        const auto ended = std::make_unique<GameState>(G);
        const std::string replay = ReplayFaults(finalBoard);
        EXPECT_EQ(replay, "") << context;
        const char* dump = std::getenv("MORVELIN_SOAK_DUMP");
        if (dump != nullptr && (!record.empty() || !replay.empty()))
            std::filesystem::copy_file("lastgame.txt", dump,
                                       std::filesystem::copy_options::overwrite_existing);
        if (std::filesystem::exists("tilanne.bin")) {
            const auto size = std::filesystem::file_size("tilanne.bin");
            EXPECT_GE(size, 186u) << context;
            std::string why;
            ASSERT_TRUE(SetUpLikeNextStart(why)) << why << "\n" << context;
            EXPECT_EQ(BoardFaults(), "") << "as the next start sets it up\n"
                                         << BoardPicture() << context;
            EXPECT_GE(G.HistoryCount, 0) << context;
            EXPECT_LE(G.HistoryCount, HistorySize) << context;
            EXPECT_GE(G.CursorCol, 1) << context;
            EXPECT_LE(G.CursorCol, 8) << context;
            EXPECT_GE(G.CursorRow, 1) << context;
            EXPECT_LE(G.CursorRow, 8) << context;
            // A game left during play comes back exactly as it was left.
            std::vector<uint8_t> bytes;
            if (ReadWholeFile("tilanne.bin", bytes) && bytes.size() >= 8 && bytes[6] == 1 &&
                bytes[7] == 0) {
                EXPECT_EQ(CopyBoard(), finalBoard) << BoardPicture() << context;
                EXPECT_EQ(G.PlayerIsBlack, ended->PlayerIsBlack) << context;
                EXPECT_EQ(G.PlyCount, ended->PlyCount) << context;
                EXPECT_EQ(G.GamePhase, ended->GamePhase) << context;
                EXPECT_EQ(G.PlayerMarkCol, ended->PlayerMarkCol) << context;
                EXPECT_EQ(G.ComputerMarkCol, ended->ComputerMarkCol) << context;
                EXPECT_EQ(G.HistoryCount, ended->HistoryCount) << context;
                EXPECT_EQ(0, std::memcmp(G.CastleRight, ended->CastleRight, sizeof G.CastleRight))
                    << context;
                const int kept = std::clamp<int>(G.HistoryCount, 0, HistorySize);
                EXPECT_EQ(0, std::memcmp(G.PositionHistory[1], ended->PositionHistory[1],
                                         sizeof G.PositionHistory[1] * kept))
                    << context;
                EXPECT_EQ(G.PlayerColourBase, ended->PlayerColourBase) << context;
                EXPECT_EQ(G.ComputerColourBase, ended->ComputerColourBase) << context;
            }
        }
    }

    // A game in progress from the position, as a start will resume it.
    void SaveResumable(const std::string& fen, int16_t playerIsBlack, int16_t history = 0) {
        SetUpPosition(fen, playerIsBlack);
        G.PlyCount = 20;
        G.GamePhase = 1;
        G.HistoryCount = history;
        WriteStartBlock();
        SaveGame(1);
    }

    // Runs in a row in this directory, each one's keys made from the state
    // the previous one left, so that games are resumed and go on.
    void Soak(uint64_t seed, int runs, const Mix& mix, bool book) {
        if (book) CopyBook();
        // Explorations beyond the fixed seeds shift them all.
        const char* offset = std::getenv("MORVELIN_SOAK_SEED_OFFSET");
        if (offset != nullptr) seed += std::strtoull(offset, nullptr, 10);
        Random rng{seed};
        for (int run = 0; run < runs && !HasFatalFailure(); ++run) {
            std::string why;
            ASSERT_TRUE(SetUpLikeNextStart(why)) << why;
            ScriptMaker maker{rng, mix, {}, G.CursorCol, G.CursorRow};
            maker.Add(rng.Chance(50) ? Enter : "t"); // the title screen's key
            const int aimed = 1 + rng.Below(mix.AimedMoves);
            for (int n = 0; n < aimed; ++n) {
                // The first move is legal as typed; later ones are moves of
                // the position before the computer's replies, mostly still legal.
                if (G.MoveListEnd > 1) {
                    const Move move = G.MoveStack[1 + rng.Below(G.MoveListEnd - 1)];
                    const bool promotion =
                        Cell(move.FromCol, move.FromRow) == Pawn && move.ToRow == 8;
                    maker.TypeMove(move, promotion);
                    G.SideToMove = 1;
                    ApplyMove(move);
                    G.SideToMove = 1;
                    G.MoveListEnd = 1;
                    GeneratePlayerMoves(G.MoveListEnd);
                }
                for (int k = rng.Below(mix.NoiseKeys + 1); k > 0; --k)
                    maker.Noise();
            }
            if (rng.Chance(70)) {
                maker.Add(Esc);
                maker.Add(Esc);
            }
            std::ostringstream what;
            what << "seed " << seed << ", run " << run + 1;
            lastRun_ = run + 1 == runs;
            RunChecked(maker.Keys, what.str());
        }
    }

    int runs_ = 0;
    size_t keys_ = 0;
    int hangSeconds_ = 240;
    bool pgnEveryRun_ = true;
    bool lastRun_ = false;
};

const Mix Everyday{14, 8, 15, 2, 1, 2, 4, 3};
const Mix HandsOver{8, 6, 10, 25, 0, 1, 2, 2};
const Mix Editing{6, 5, 10, 2, 30, 2, 3, 2};
const Mix Hasty{10, 8, 60, 8, 4, 3, 6, 3};

TEST_F(SoakTest, RandomPlayResumedRunAfterRun) {
    for (uint64_t seed : {1u, 2u})
        Soak(seed, 6, Everyday, seed == 2);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, ComputerPlaysManyMovesAfterBackspaces) {
    Soak(11, 6, HandsOver, false);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, SetupEditorRandomEditsThenMateDepth) {
    Soak(21, 6, Editing, false);
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

// Positions where promotions, castling on both wings, en passant and
// mates come early, with the player on either colour.
const char* const LivelyPositions[] = {
    "4k3/PPP5/8/8/8/8/5ppp/4K3 w - - 0 1",
    "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/1p1p1p1p/p1p1p1p1/8/PPPPPPPP/4K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
};

TEST_F(SoakTest, RandomPlayFromLivelyPositions) {
    uint64_t seed = 31;
    for (const char* fen : LivelyPositions) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(fen) + (black == 1 ? ", player black" : ", player white"));
            SaveResumable(fen, black);
            Soak(seed++, 3, Everyday, false);
            std::filesystem::remove("tilanne.bin");
            std::filesystem::remove("lastgame.txt");
            std::filesystem::remove("games.pgn");
        }
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

// Endings that are soon over: by mate, or by a position history that is
// nearly full; then the keys meet the game-over screen.
TEST_F(SoakTest, RandomPlayIntoTheGameOverScreen) {
    struct Ending {
        const char* Fen;
        int16_t History;
    };
    uint64_t seed = 51;
    for (const Ending& ending : {Ending{"7k/8/8/8/8/8/8/K5R1 w - - 0 1", HistorySize - 6},
                                 Ending{"7k/8/8/8/8/8/1r6/K7 w - - 0 1", 0},
                                 Ending{"k7/2Q5/8/8/8/8/8/7K w - - 0 1", HistorySize - 3}}) {
        for (int16_t black = 0; black <= 1; ++black) {
            SCOPED_TRACE(std::string(ending.Fen) + (black == 1 ? ", player black" : ""));
            SaveResumable(ending.Fen, black, ending.History);
            Soak(seed++, 3, Everyday, false);
            std::filesystem::remove("tilanne.bin");
            std::filesystem::remove("lastgame.txt");
            std::filesystem::remove("games.pgn");
        }
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

TEST_F(SoakTest, SlowLongSoak) {
    const char* env = std::getenv("MORVELIN_SOAK_SEEDS");
    const int seeds = env != nullptr ? std::atoi(env) : 40;
    hangSeconds_ = 600;
    pgnEveryRun_ = false;
    const char* only = std::getenv("MORVELIN_SOAK_ONLY");
    for (int s = 0; s < seeds && !HasFatalFailure(); ++s) {
        if (only != nullptr && std::atoi(only) != 1000 + s) continue;
        static const Mix* const mixes[] = {&Everyday, &HandsOver, &Editing, &Hasty};
        const Mix& mix = *mixes[s % 4];
        if (s % 3 == 2)
            SaveResumable(LivelyPositions[(s / 3) % std::size(LivelyPositions)],
                          static_cast<int16_t>(s % 2));
        Soak(1000 + static_cast<uint64_t>(s), 8, mix, s % 2 == 0);
        std::filesystem::remove("tilanne.bin");
        std::filesystem::remove("lastgame.txt");
        std::filesystem::remove("games.pgn");
        std::filesystem::remove("avaukset.rnd");
    }
    std::printf("%d runs, %zu keys, %d moves replayed\n", runs_, keys_, ReplayedMoves);
}

} // namespace

namespace {

// The computer (White) has just played the first move of a mate in two,
// Bc4xf7+, so SolveCounter is 1 and its thinking time is unlimited while it
// plays the mate out. The player, Black and in check, hands his colour over
// with Backspace: the computer now plays Black (Ke7, the only move) and the
// player, White again, castles instead of mating. The computer, still Black,
// has no mate to play out, yet it thinks as if it had: without a Space it
// would search for hours.
TEST_F(SoakTest, AfterBackspaceTheSideBeingMatedThinksWithinItsTime) {
    SetUpPosition("rnbqk2r/pppp1B1p/3b3Q/4pPN1/7P/8/PPPP1PP1/RNB1K2R b KQkq - 0 9", 1);
    G.SolveCounter = 1;
    G.PlyCount = 17;
    G.GamePhase = 1;
    SaveGame(1);
    HeadlessReset();
    FullReset();
    // The Spaces come only when the computer takes far longer than the few
    // seconds its clocks allow it.
    ASSERT_EQ(RunScript({{"t", Idle},
                         {Backspace, Idle},
                         {Down, Idle},
                         {Down, Idle},
                         {Enter, Idle},
                         {Right, Idle},
                         {Right, Idle},
                         {Enter, Idle},
                         {Space, 60},
                         {Space, 60},
                         {Space, 60},
                         {Esc, Idle},
                         {Esc, Idle}}),
              0);
    const std::vector<std::string> lines = RecordLines();
    size_t castled = 0;
    while (castled < lines.size() && lines[castled].rfind("  PLAYER:     10.  e1-g1", 0) != 0)
        ++castled;
    ASSERT_LT(castled + 1, lines.size());
    const std::string& answer = lines[castled + 1];
    EXPECT_EQ(answer.rfind("COMPUTER:     10.  ", 0), 0u) << answer;
    EXPECT_EQ(answer.find("(force using)"), std::string::npos) << answer;
}

} // namespace

namespace {

// Esc typed at once after the player's move, before the computer has begun
// to think (or the window closed then), and Esc again: the game is saved as
// resumable, but the side to move is not in the saved game and the next
// start lets the player move again. White plays e2-e4 and then d2-d4.
TEST_F(SoakTest, BackspaceTypedBeforeTheComputerAnsweredIsIgnored) {
    ASSERT_EQ(RunScript({{"t", Idle},
                         {Down, Idle},
                         {Enter, Idle},
                         {Up, Idle},
                         {Up, Idle},
                         {Enter, Idle},
                         {Backspace, 0},
                         {Esc, Idle},
                         {Esc, Idle}}),
              0);
    EXPECT_EQ(G.PlayerIsBlack, 0);
    std::vector<std::string> moves;
    for (const std::string& line : RecordLines()) {
        EXPECT_NE(line.rfind(" COMMENT:     Turn.", 0), 0u) << line;
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0)
            moves.push_back(line);
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].rfind("COMPUTER:     1.   ", 0), 0u) << moves[1];
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

TEST_F(SoakTest, GameLeftBeforeTheComputerAnsweredGoesOnWithItsAnswer) {
    ASSERT_EQ(RunScript({{"t", Idle},
                         {Down, Idle},
                         {Enter, Idle},
                         {Up, Idle},
                         {Up, Idle},
                         {Enter, Idle},
                         {Esc, 0},
                         {Esc, 0}}),
              0);
    HeadlessReset();
    FullReset();
    ASSERT_EQ(RunScript({{"t", Idle},
                         {Left, Idle},
                         {Down, Idle},
                         {Down, Idle},
                         {Enter, Idle},
                         {Up, Idle},
                         {Up, Idle},
                         {Enter, Idle},
                         {Esc, Idle},
                         {Esc, Idle}}),
              0);
    std::vector<std::string> moves;
    for (const std::string& line : RecordLines()) {
        if (line.rfind("  PLAYER:", 0) == 0 || line.rfind("COMPUTER:", 0) == 0)
            moves.push_back(line);
    }
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[0].rfind("  PLAYER:     1.   e2-e4", 0), 0u) << moves[0];
    EXPECT_EQ(moves[1].rfind("COMPUTER:     1.   ", 0), 0u) << moves[1];
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

} // namespace

namespace {

// The position history is full and the player's next move ends the game
// inside the move; the player leaves at once with Esc at the game-over
// screen. The move must still be in the record, so that the record leads to
// the position the game ended in (the board and the saved game have it).
TEST_F(SoakTest, MoveThatEndsTheGameByAFullHistoryIsRecordedWhenThePlayerLeavesAtOnce) {
    SetUpPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0);
    G.PlyCount = 10;
    G.GamePhase = 1;
    G.HistoryCount = HistorySize;
    SaveGame(1);
    HeadlessReset();
    FullReset();
    ASSERT_EQ(RunScript({{"t", Idle},
                         {Down, Idle},
                         {Down, Idle},
                         {Enter, Idle},
                         {Up, Idle},
                         {Enter, Idle},
                         {Esc, Idle}}),
              0);
    EXPECT_EQ(Cell(5, 2), King);
    const std::vector<std::string> lines = RecordLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back().rfind("     END:", 0), 0u) << lines.back();
    bool recorded = false;
    for (const std::string& line : lines)
        recorded = recorded || line == PlayerLine("6.   e1-e2");
    EXPECT_TRUE(recorded);
    EXPECT_EQ(ReplayFaults(CopyBoard()), "");
}

} // namespace
