// SPDX-License-Identifier: GPL-3.0-or-later
// The invariants of a finished run, checked on the game state G and on the
// files the run left in the current directory.
#include "support/game_invariants.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rules/board.h"

// Judges a finished run in three ways: from the board in G, from the text of lastgame.txt alone,
// and by playing the recorded moves again through the game's own move generator. The checkers
// return a string of faults, empty when there are none, so one run can report several. The text
// check covers the form of the lines and the move numbers, while the replay covers legality, turn
// order and the final position. The replay plays on G itself and overwrites the finished game, so
// BoardFaults and the copy of the final board must come before it. ReplayedMoves adds up over
// replays and is not reset here.
int ReplayedMoves = 0;

namespace {

// Two plies share a number, and the text is padded to five characters as in the record: ply 1 and
// 2 both give "1.   ", ply 19 gives "10.  ". The padding matters, because countPly compares it
// with the number as captured, spaces included.
std::string NumberText(int ply) {
    return (std::to_string((ply + 1) / 2) + ".   ").substr(0, 5);
}

const std::vector<std::string>& DiagramHead() {
    static const std::vector<std::string> lines = {"           c=Computer      p=Player",
                                                   "           P=PAWN N=KNIGHT B=BISHOP",
                                                   "           R=ROOK Q=QUEEN  K=KING"};
    return lines;
}

// The cells of a diagram block starting at lines[at], in the stored
// orientation, and whether its letter line says the player is black.
bool ReadDiagram(const std::vector<std::string>& lines, size_t at, BoardCopy& board,
                 int16_t& playerIsBlack) {
    // A diagram takes 22 lines: three of legend, the column letters, the top border, eight rows
    // with borders between and below them, and the letters again. One cut short by the end of the
    // record is refused before any of its rows is read.
    if (at + 21 >= lines.size() || lines[at] != DiagramHead()[0]) return false;
    playerIsBlack = lines[at + 3].find("H   G") != std::string::npos ? 1 : 0;
    // The player's side is at the bottom whichever colour it has, so the top text row is stored
    // row 8 and the row labels can be ignored.
    for (int r = 0; r < 8; ++r) {
        const std::string& text = lines[at + 5 + 2 * r];
        const int row = 8 - r;
        for (int col = 1; col <= 8; ++col) {
            // The row text has nine spaces and a bar before the first cell, and a cell with its
            // bar is four wide. Column 1 therefore starts at character 10 and column 8 at 38, with
            // the owner's letter first and the piece's letter second.
            const size_t cell = 10 + 4 * static_cast<size_t>(col - 1);
            if (cell + 1 >= text.size()) return false;
            static const std::string Letters = "PNBRQK";
            const size_t kind = Letters.find(text[cell + 1]);
            int16_t value = 0;
            if (text[cell] == 'p' || text[cell] == 'c') {
                if (kind == std::string::npos) return false;
                // The order of Letters is the order of the piece codes, so "pN" gives 2 and "cN"
                // gives -2.
                value = static_cast<int16_t>(kind + 1);
                if (text[cell] == 'c') value = static_cast<int16_t>(-value);
            }
            board[(col - 1) * 8 + row - 1] = value;
        }
    }
    return true;
}

// Diagrams show pieces only, so a board with en passant marks would differ from its own diagram.
// The board is taken by value, and the caller's copy keeps its marks.
BoardCopy WithoutMarks(BoardCopy board) {
    for (int16_t& cell : board) {
        if (cell == EnPassantMark || cell == -EnPassantMark) cell = EmptySquare;
    }
    return board;
}

// The side change of Backspace on the replayed position.
void TurnReplayedBoard() {
    // The board is stored from the player's side, so a change of sides turns it by half a circle
    // and then reverses the signs. A player's knight on (2,1) becomes the computer's on (7,8).
    G.PlayerIsBlack = G.PlayerIsBlack == 1 ? 0 : 1;
    for (int col = 1; col <= 8; ++col) {
        // Only rows 1 to 4 are walked, since each swap also settles the partner square in rows 5
        // to 8. Going on to row 8 would swap everything back.
        for (int row = 1; row <= 4; ++row)
            std::swap(Cell(col, row), Cell(9 - col, 9 - row));
    }
    // The half turn also mirrors the wings, so a right towards one side becomes the other party's
    // right towards the opposite side.
    for (int direction = -1; direction <= 1; ++direction)
        std::swap(CastleRightOf(-1, direction), CastleRightOf(1, -direction));
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row)
            Cell(col, row) = static_cast<int16_t>(-Cell(col, row));
    }
    // The marks have changed both place and owner, so their columns are read again from the board
    // once it is turned and negated. With no mark on the row the column keeps its old value.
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
            // A diagram cannot show a mark, so a plain copy would wipe one that an en passant
            // capture still needs. The player's mark on (5,3) survives when the diagram leaves
            // that square empty and still has the player's pawn on (5,4), which is board[35].
            if (!keptMark) cell = shown;
        }
    }
    int16_t col = 0, row = 0;
    FindPlayerKing(col, row);
    FindComputerKing(col, row);
}

} // namespace

std::string BoardFaults() {
    std::ostringstream faults;
    // The playing squares lie inside a frame two cells wide, and a changed frame cell means
    // something wrote outside the board.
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
                // An unknown code is reported once and kept out of the piece counts.
                continue;
            }
            // A mark is no piece. The player's belongs on row 3 and the computer's on row 6,
            // behind a pawn that moved two squares, and in the column G remembers. A remembered
            // column without a mark on the board is no fault.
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

// Drawn from the player's side with row 8 on top. Capitals are the player's pieces whatever their
// colour, small letters the computer's, and + and - are the two en passant marks.
std::string BoardPicture() {
    std::ostringstream text;
    for (int row = 8; row >= 1; --row) {
        for (int col = 1; col <= 8; ++col) {
            const int16_t v = Cell(col, row);
            static const char* const Letters = "kqrbnp.PNBRQK";
            // The code plus 6 is the index: -6 gives k, 0 gives the dot and 5 gives Q. The test
            // before it keeps the index within the string, and a code beyond the marks prints as a
            // question mark.
            text << (std::abs(v) <= King ? Letters[v + 6]
                     : std::abs(v) == 7  ? (v > 0 ? '+' : '-')
                                         : '?');
        }
        text << '\n';
    }
    return text.str();
}

// Goes through the record once, matching a line to one of the known kinds and carrying the move
// number and the end and brake states along. It does not touch G, so it can run before or after
// the replay.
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

    // The patterns settle the kind of a line and pick out its parts. They are loose about the
    // spaces between the parts, and the comparison with Zoned afterwards checks the exact columns.
    static const std::regex stamp(
        R"(^(CONTINUE:|   SETUP:|   START:|     END:|   BRAKE:)     \d\d-\d\d-\d{4}    \d\d:\d\d:\d\d$)");
    static const std::regex version(R"(^ VERSION:     (v:6\.8|Solve)$)");
    static const std::regex speed(R"(^   SPEED:      ?-?(\d+|\d*\.\d+) moves/sek\.$)");
    static const std::regex player(
        R"(^  PLAYER: {5}(\d+\. *)([a-h][1-8][-x+][a-h][1-8]) *(Knight|Bishop|Rook|Queen)?$)");
    // Group 3 is the note in brackets, group 4 the whole count of moves, group 5 only the number
    // inside it, and group 6 the promotion. Queen is the only piece accepted here, while the
    // player's pattern takes four.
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
    // The number of moves still needed to fix the count: 2 after a continuation with no move
    // before it, then 1, then 0 when numbers are checked strictly.
    int plyOpen = 0;
    auto countPly = [&](const std::string& number, const std::string& where) {
        ++ply;
        ++movesSinceStart;
        if (plyOpen > 0) {
            // A number alone does not tell which half of the pair was played, so the first half is
            // assumed: "12.  " sets ply 23.
            if (plyOpen == 2) ply = 2 * std::atoi(number.c_str()) - 1;
            // If the second move also reads 12, ply 24 fits. If it reads 13, the first move was
            // really ply 24, and one more step makes this one 25.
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
        // Nothing but the speed line may follow the end of a game, and this state is not lifted
        // again within a record.
        if (ended && line.rfind("   SPEED:", 0) != 0)
            faults << where << "written after the end line; ";
        if (braked && line.rfind("   SPEED:", 0) != 0 && line.rfind("CONTINUE:", 0) != 0)
            faults << where << "after a brake line but no continuation; ";
        // After a brake the position must be shown again at once, because ReplayFaults compares
        // that diagram with the board it has reached.
        if (braked && line.rfind("CONTINUE:", 0) == 0 &&
            (i + 1 >= lines.size() || lines[i + 1] != DiagramHead()[0]))
            faults << where << "a resumed game without its diagram; ";
        if (line.rfind("CONTINUE:", 0) == 0) {
            braked = false;
            // With moves already in the record the count simply runs on across the break.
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
            // Stops on the PARAM line, so that the START line comes round next and is checked as a
            // time stamp.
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
            // A book move must have no count and any other computer move must have one, so the two
            // being equal is the fault.
            if (book == m[4].matched) faults << where << "book annotation and count disagree; ";
            if (line !=
                Zoned({"COMPUTER:", m[1].str() + m[2].str(), m[3].str(), m[4].str(), m[6].str()}))
                faults << where << "zones; ";
        } else if (std::regex_match(line, m, comment)) {
            if (line != Zoned({" COMMENT:", m[1].str(), "", "", m[2].str()}))
                faults << where << "zones; ";
            // The pattern lets a piece name through on purpose of this test, which gives a clearer
            // fault than an unknown kind.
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
                // The labels follow the player's colour: the top row is 8 for a white player and 1
                // for a black one.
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
            // Moves to the last line of the diagram even when it is broken, so that its lines are
            // not reported again one by one.
            i += 21;
        } else {
            faults << where << "unknown kind; ";
        }
    }
    return faults.str();
}

// Rebuilds the game on G from the record and reports where it breaks the rules or ends elsewhere
// than finalBoard. The caller must copy whatever it still needs from G first, because setting up
// positions and applying moves replaces it.
std::string ReplayFaults(const BoardCopy& finalBoard) {
    const std::vector<std::string> lines = RecordLines();
    std::ostringstream faults;
    // True while the board on G can be followed. An illegal move clears it, and moves are then
    // skipped until a start block or a diagram gives a position again, so one bad move does not
    // bring a string of false faults.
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
            SetUpPosition(InitialFen, 0);
            known = true;
            colourToMove = 0;
            computerToMove = false;
            movesSinceStart = 0;
        } else if (line.rfind("CONTINUE:", 0) == 0 && i + 1 < lines.size() &&
                   lines[i + 1] == DiagramHead()[0]) {
            // A resumed game: the position the game had reached.
            if (!ReadDiagram(lines, i + 1, diagram, black)) continue;
            // With moves behind it the diagram is a check and not a source: the replayed board
            // must already equal it, and the colour to move carries over the break.
            if (known && movesSinceStart > 0 &&
                (WithoutMarks(CopyBoard()) != diagram || black != G.PlayerIsBlack))
                faults << where << "the resumed game is not the position of the record:\n"
                       << BoardPicture() << "; ";
            // A game resumed before any move of this record shows where it
            // stands; the record has no earlier moves to follow.
            if (!known || movesSinceStart == 0) {
                colourToMove = -1;
                // The initial position clears what is left of an earlier replay before the
                // diagram's pieces are laid over it.
                SetUpPosition(InitialFen, 0);
                G.PlayerIsBlack = black;
                PutDiagramBoard(diagram);
                known = true;
            }
            computerToMove = false;
            // Skips the 22 lines of the diagram after the continuation line, which would otherwise
            // be taken for one left by the setup editor.
            i += 22;
        } else if (line == DiagramHead()[0]) {
            // The position the setup editor left.
            if (!ReadDiagram(lines, i, diagram, black)) continue;
            if (!known) SetUpPosition(InitialFen, 0);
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
            // The player as White and the computer against a black player both give 0, the other
            // two cases 1.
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
            // The record names squares as on a real board, but a black player's board is stored
            // turned round. For him e7 is (4,2) and e5 is (4,4).
            auto stored = [](int value) {
                return static_cast<int16_t>(G.PlayerIsBlack == 1 ? 9 - value : value);
            };
            const Move played{stored(m[2].str()[0] - 'a' + 1), stored(m[3].str()[0] - '0'),
                              stored(m[5].str()[0] - 'a' + 1), stored(m[6].str()[0] - '0')};
            G.SideToMove = byPlayer ? 1 : -1;
            // The mover's own mark has had its use before the mover plays.
            const int16_t ownMarkCol = byPlayer ? G.PlayerMarkCol : G.ComputerMarkCol;
            // A mark lives for one reply only. If it stayed, the generator would start from a
            // board the game no longer had. The range test comes first, so that a column outside
            // the board is not used as an index.
            if (ownMarkCol >= 1 && ownMarkCol <= 8 &&
                Cell(ownMarkCol, byPlayer ? 3 : 6) == EnPassantMark * G.SideToMove)
                Cell(ownMarkCol, byPlayer ? 3 : 6) = EmptySquare;
            // The move list starts at index 1, and the generator leaves end one past the last
            // move.
            int16_t end = 1;
            if (byPlayer) {
                GeneratePlayerMoves(end);
            } else {
                GenerateComputerMoves(end);
            }
            bool listed = false;
            for (int k = 1; k < end; ++k) {
                const Move& legal = G.MoveStack[k];
                // Only the squares are compared; the promotion piece is checked separately below.
                listed =
                    listed || (legal.FromCol == played.FromCol && legal.FromRow == played.FromRow &&
                               legal.ToCol == played.ToCol && legal.ToRow == played.ToRow);
            }
            if (!listed) {
                faults << where << "not a legal move in\n" << BoardPicture() << "; ";
                known = false;
                continue;
            }
            // Both squares are read before ApplyMove, which changes them.
            const int16_t mover = Cell(played.FromCol, played.FromRow);
            const int16_t target = Cell(played.ToCol, played.ToRow);
            // Moving onto the opponent's mark is a capture for a pawn only. A knight landing there
            // takes nothing and is written with a plain dash.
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
            // Asked after the move is on the board, and about the side that did not move.
            const bool check = byPlayer ? ComputerInCheck() == 1 : PlayerInCheck() == 1;
            // Check goes before capture, so a capture that gives check is written with + and not
            // with x.
            const char separator = check ? '+' : capture ? 'x' : '-';
            if (m[4].str()[0] != separator)
                faults << where << "separator should be " << separator << "; ";
        }
    }
    // Marks are dropped on both sides, so only the pieces are compared. If the replay lost the
    // position, the illegal move has already been reported and this comparison would mean nothing.
    if (known && WithoutMarks(CopyBoard()) != WithoutMarks(finalBoard))
        faults << "the record leads to\n"
               << BoardPicture() << "but the game ended with another position; ";
    return faults.str();
}
