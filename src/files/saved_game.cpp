// SPDX-License-Identifier: GPL-3.0-or-later
// The saved game tilanne.bin: 16-bit little-endian words, a 186-byte fixed
// part, the position history and the opening move text. The layout is the
// stored contract between versions; only the format number tells versions
// apart.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "files/files.h"
#include "rules/board.h"

namespace {

const std::string SavedGamePath = "tilanne.bin";
constexpr size_t FixedPartBytes = 186;
// A game appends to its move text only while the book is in play, which
// stops after about twenty moves; anything beyond this is never read.
constexpr size_t MoveTextLimit = 4096;
// The history and a move text of that length, with room for skipped words.
constexpr size_t ReadLimit = 1 << 20;

void PutWord(std::vector<uint8_t>& bytes, int16_t word) {
    const auto value = static_cast<uint16_t>(word);
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

int16_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

// The order of CastleRight in the file: side -1..1, then direction -1..1.
template <typename Visit> void ForEachCastleRight(Visit visit) {
    for (int side = -1; side <= 1; ++side)
        for (int direction = -1; direction <= 1; ++direction)
            visit(side, direction);
}

// The CastleRight row of side 0 (offsets 154, 156, 158) is never used by the
// rules, not even in the packed history flags or the exchange on a change of
// sides, and files of earlier versions hold 0 there. It carries what a
// resumed game cannot tell from the rest: -1 when the computer is to move
// (the player's turn keeps 0, as a game resumed without it goes on with the
// player), and while a mate is being solved or played out, MateMoveLimit and
// SolverWidth. A game of neither kind is written exactly as before.
constexpr int SideToMoveWord = -1;
constexpr int MateMoveLimitWord = 0;
constexpr int SolverWidthWord = 1;
// The setup editor asks for at most nine moves; the widths the solver tries
// stay far below this bound.
constexpr int16_t SolverWidthLimit = 1000;

int16_t SpareWordOf(int word) {
    if (word == SideToMoveWord) return G.SideToMove < 0 ? -1 : 0;
    if (G.SolveCounter <= 0) return 0;
    return word == MateMoveLimitWord ? G.MateMoveLimit : G.SolverWidth;
}

// Everything a flag-1 file restores, read into a copy first so that a file
// SaveGame could not have written changes nothing.
struct StoredGame {
    int16_t PlayerIsBlack, PlayerColourBase, ComputerColourBase, Flag, FormatNumber;
    int16_t SolveCounter;
    int16_t Squares[9][9]; // [col][row], 1..8
    int16_t CursorCol, CursorRow, SelectedCol, SelectedRow;
    int16_t CastleRight[3][3]; // row 1 (side 0): the spare words
    int16_t GamePhase, PlayerMarkCol, ComputerMarkCol, PlyCount, LastCaptured;
    int16_t LastComputerMove[4];
    int16_t HistoryCount;
};

void ReadFixedPart(const std::vector<uint8_t>& bytes, StoredGame& s) {
    size_t at = 0;
    auto next = [&]() {
        const int16_t word = WordAt(bytes, at);
        at += 2;
        return word;
    };
    s.PlayerIsBlack = next();
    s.PlayerColourBase = next();
    s.ComputerColourBase = next();
    s.Flag = next();
    s.FormatNumber = next();
    s.SolveCounter = next();
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            s.Squares[col][row] = next();
    s.CursorCol = next();
    s.CursorRow = next();
    s.SelectedCol = next();
    s.SelectedRow = next();
    ForEachCastleRight(
        [&](int side, int direction) { s.CastleRight[side + 1][direction + 1] = next(); });
    s.GamePhase = next();
    s.PlayerMarkCol = next();
    s.ComputerMarkCol = next();
    s.PlyCount = next();
    s.LastCaptured = next();
    for (int16_t& word : s.LastComputerMove)
        word = next();
    s.HistoryCount = next();
}

int16_t Spare(const StoredGame& s, int word) {
    return s.CastleRight[1][word + 1];
}

bool ColourBasesUsable(const StoredGame& s) {
    auto group = [](int16_t base) { return base >= 0 && base <= 120 && base % 20 == 0; };
    return s.PlayerIsBlack >= 0 && s.PlayerIsBlack <= 1 && group(s.PlayerColourBase) &&
           group(s.ComputerColourBase) && s.PlayerColourBase != s.ComputerColourBase;
}

bool InRange(int16_t value, int low, int high) {
    return value >= low && value <= high;
}

// Whether the stored position is one the game can have reached and the rules
// can play on: piece codes only, one king a side, no pawn on a back row,
// en-passant marks only where a double step leaves them and in the column
// their variable names, and squares and counters within their ranges.
bool PositionUsable(const StoredGame& s) {
    int playerKings = 0;
    int computerKings = 0;
    int playerMarks = 0;
    int computerMarks = 0;
    for (int col = 1; col <= 8; ++col) {
        for (int row = 1; row <= 8; ++row) {
            const int16_t code = s.Squares[col][row];
            if (!InRange(code, -EnPassantMark, EnPassantMark)) return false;
            if (std::abs(code) == Pawn && (row == 1 || row == 8)) return false;
            if (code == King) ++playerKings;
            if (code == -King) ++computerKings;
            if (code == EnPassantMark) {
                if (row != 3 || col != s.PlayerMarkCol) return false;
                ++playerMarks;
            }
            if (code == -EnPassantMark) {
                if (row != 6 || col != s.ComputerMarkCol) return false;
                ++computerMarks;
            }
        }
    }
    if (playerKings != 1 || computerKings != 1 || playerMarks > 1 || computerMarks > 1)
        return false;
    if (!InRange(s.PlayerMarkCol, 0, 8) || !InRange(s.ComputerMarkCol, 0, 8)) return false;
    if (!InRange(s.CursorCol, 1, 8) || !InRange(s.CursorRow, 1, 8)) return false;
    const bool noSelection = s.SelectedCol == 0 && s.SelectedRow == 0;
    if (!noSelection && !(InRange(s.SelectedCol, 1, 8) && InRange(s.SelectedRow, 1, 8)))
        return false;
    bool rightsUsable = true;
    ForEachCastleRight([&](int side, int direction) {
        if (side == 0) return;
        const int16_t right = s.CastleRight[side + 1][direction + 1];
        if (direction != 0 ? !InRange(right, 0, 1) : right != 0) rightsUsable = false;
    });
    if (!rightsUsable) return false;
    if (!InRange(Spare(s, SideToMoveWord), -1, 0) || !InRange(Spare(s, MateMoveLimitWord), 0, 9) ||
        !InRange(Spare(s, SolverWidthWord), 0, SolverWidthLimit))
        return false;
    if (!InRange(s.GamePhase, BookPhase, LopsidedEndgamePhase) || s.PlyCount < 0) return false;
    if (!InRange(s.LastCaptured, -EnPassantMark, EnPassantMark) &&
        s.LastCaptured != SelectionMarker)
        return false;
    for (int16_t word : s.LastComputerMove)
        if (!InRange(word, 0, 8)) return false;
    return InRange(s.HistoryCount, 0, HistorySize);
}

// Files of earlier versions do not store the side to move, and a game
// resumed from them goes on with the player to move unless the history says
// otherwise. A game left right after the player gave check (Esc pressed
// before the computer answered, or the window closed) would then let the
// player take the king, so a position with exactly one king in check hands
// the move to that king's side whatever the file says; both kings in check
// cannot arise and is refused. The test runs on the stored squares in the live board, inside a
// plain frame (the setup editor loads while its piece trays stand in the
// frame, and they must not count as attackers). When the position is taken
// the squares stay and the frame gets its contents back; otherwise
// everything is put back.
bool SideToMoveSettled(const StoredGame& s) {
    int16_t board[12][12];
    std::memcpy(board, G.Board, sizeof board);
    const int16_t caches[4] = {G.PlayerKingCol, G.PlayerKingRow, G.ComputerKingCol,
                               G.ComputerKingRow};
    for (int col = -1; col <= 10; ++col) {
        for (int row = -1; row <= 10; ++row) {
            const bool square = col >= 1 && col <= 8 && row >= 1 && row <= 8;
            Cell(col, row) = square ? s.Squares[col][row] : BorderCode;
            if (!square) continue;
            if (s.Squares[col][row] == King) {
                G.PlayerKingCol = static_cast<int16_t>(col);
                G.PlayerKingRow = static_cast<int16_t>(row);
            }
            if (s.Squares[col][row] == -King) {
                G.ComputerKingCol = static_cast<int16_t>(col);
                G.ComputerKingRow = static_cast<int16_t>(row);
            }
        }
    }
    const bool playerInCheck = PlayerInCheck() == 1;
    const bool computerInCheck = ComputerInCheck() == 1;
    const bool safe = !(playerInCheck && computerInCheck);
    if (safe && playerInCheck) G.SideToMove = 1;
    if (safe && computerInCheck) G.SideToMove = -1;
    if (safe) {
        for (int col = -1; col <= 10; ++col)
            for (int row = -1; row <= 10; ++row)
                if (col < 1 || col > 8 || row < 1 || row > 8)
                    Cell(col, row) = board[col + 1][row + 1];
    } else {
        std::memcpy(G.Board, board, sizeof board);
        G.PlayerKingCol = caches[0];
        G.PlayerKingRow = caches[1];
        G.ComputerKingCol = caches[2];
        G.ComputerKingRow = caches[3];
    }
    return safe;
}

// The newest history entry records the position after the last move
// together with the side then to move. When that entry describes the
// stored position, its side is the one to move: a game left right after the
// player's move (Esc typed before the computer answered, or the window
// closed) goes on with the computer's answer instead of giving the player a
// second move. The entry after the computer's move still holds the player's
// en-passant mark that the computer then let expire. 0 when the history
// does not tell.
int16_t SideRecordedInHistory(const StoredGame& s, const std::vector<uint8_t>& bytes) {
    if (s.HistoryCount < 1) return 0;
    const size_t entry = FixedPartBytes + 34 * static_cast<size_t>(s.HistoryCount - 1);
    if (entry + 34 > bytes.size()) return 0;
    Position position{};
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            position.Board[col + 1][row + 1] = s.Squares[col][row];
    std::memcpy(position.CastleRight, s.CastleRight, sizeof position.CastleRight);
    auto recorded = [&](int16_t side) {
        position.SideToMove = side;
        int16_t words[HistoryWords];
        PackPosition(position, words);
        bool same = true;
        for (int word = 0; word < HistoryWords; ++word)
            same = same && WordAt(bytes, entry + 2 * static_cast<size_t>(word)) == words[word];
        return same;
    };
    if (recorded(-1)) return -1;
    if (recorded(1)) return 1;
    int16_t& mark = position.Board[s.PlayerMarkCol + 1][3 + 1];
    if (s.PlayerMarkCol < 1 || mark != EmptySquare) return 0;
    mark = EnPassantMark;
    return recorded(1) ? 1 : 0;
}

} // namespace

int16_t FormatNumberOf(const std::string& modeText) {
    const std::string tail = modeText.size() > 3 ? modeText.substr(modeText.size() - 3) : modeText;
    // The numeric value of a text: optional blanks and sign, then digits
    // with at most one point; no number at all is 0.
    size_t at = tail.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    double sign = 1;
    if (tail[at] == '-' || tail[at] == '+') {
        if (tail[at] == '-') sign = -1;
        ++at;
    }
    double value = 0;
    double scale = 0;
    for (; at < tail.size(); ++at) {
        const char c = tail[at];
        if (c == '.' && scale == 0) {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                scale /= 10;
                value += (c - '0') * scale;
            }
        } else {
            break;
        }
    }
    return static_cast<int16_t>(NearestDouble(sign * value * 10));
}

std::vector<uint8_t> SavedGameBytes(int16_t flag) {
    std::vector<uint8_t> bytes;
    const int16_t entries = G.HistoryCount < 0             ? 0
                            : G.HistoryCount > HistorySize ? HistorySize
                                                           : G.HistoryCount;
    bytes.reserve(FixedPartBytes + 34 * static_cast<size_t>(entries) + 2 * G.MoveText.size());
    PutWord(bytes, G.PlayerIsBlack);
    PutWord(bytes, G.PlayerColourBase);
    PutWord(bytes, G.ComputerColourBase);
    PutWord(bytes, flag);
    PutWord(bytes, FormatNumberOf(NormalModeText));
    PutWord(bytes, G.SolveCounter);
    for (int col = 1; col <= 8; ++col)
        for (int row = 1; row <= 8; ++row)
            PutWord(bytes, Cell(col, row));
    PutWord(bytes, G.CursorCol);
    PutWord(bytes, G.CursorRow);
    PutWord(bytes, G.SelectedCol);
    PutWord(bytes, G.SelectedRow);
    ForEachCastleRight([&](int side, int direction) {
        PutWord(bytes, side == 0 ? SpareWordOf(direction) : CastleRightOf(side, direction));
    });
    PutWord(bytes, G.GamePhase);
    PutWord(bytes, G.PlayerMarkCol);
    PutWord(bytes, G.ComputerMarkCol);
    PutWord(bytes, G.PlyCount);
    PutWord(bytes, G.LastCaptured);
    for (int16_t word : G.LastComputerMove)
        PutWord(bytes, word);
    PutWord(bytes, entries);
    for (int entry = 1; entry <= entries; ++entry)
        for (int word = 0; word < HistoryWords; ++word)
            PutWord(bytes, G.PositionHistory[entry][word]);
    for (char c : G.MoveText)
        PutWord(bytes, static_cast<int16_t>(static_cast<uint8_t>(c)));
    return bytes;
}

void SaveGame(int16_t flag) {
    G.ModeText = NormalModeText;
    // Through a temporary file: a full disk or a crash mid-write leaves the
    // previous saved game whole.
    ReplaceFile(SavedGamePath, SavedGameBytes(flag));
}

SavedGameLoad LoadSavedGame() {
    CreateIfAbsent(SavedGamePath);
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadFilePrefix(SavedGamePath, ReadLimit, bytes, error)) {
        // A saved game that is there but cannot be read is not "no saved
        // game": starting afresh would overwrite it at the next save.
        if (error != 0) throw RunTimeFailure{FailureNumberFromErrno(error)};
        return SavedGameLoad::NothingTaken;
    }
    const SavedGameLoad load = LoadSavedGameFrom(bytes);
    if (load == SavedGameLoad::OtherFormat) DeleteFileIfPresent(SavedGamePath);
    return load;
}

void RemoveInterruptedSaves() {
    RemoveLeftoverTemporaryFiles(SavedGamePath);
}

SavedGameLoad LoadSavedGameFrom(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < FixedPartBytes) return SavedGameLoad::NothingTaken;

    StoredGame stored{};
    ReadFixedPart(bytes, stored);
    if (stored.FormatNumber != FormatNumberOf(G.ModeText)) return SavedGameLoad::OtherFormat;
    if (!ColourBasesUsable(stored)) return SavedGameLoad::NothingTaken;

    if (stored.Flag != ResumableGameFlag) {
        G.PlayerIsBlack = stored.PlayerIsBlack;
        G.PlayerColourBase = stored.PlayerColourBase;
        G.ComputerColourBase = stored.ComputerColourBase;
        G.SolveCounter = stored.SolveCounter;
        // A new game starts with the player on white, and each set of
        // pieces goes back to its owner's colour.
        if (G.PlayerIsBlack == 1) {
            G.PlayerIsBlack = 0;
            std::swap(G.PlayerColourBase, G.ComputerColourBase);
        }
        return SavedGameLoad::NothingTaken;
    }

    if (!PositionUsable(stored)) return SavedGameLoad::NothingTaken;
    const int16_t sideBefore = G.SideToMove;
    // Where the history tells the side, a damaged word cannot overrule it;
    // the word decides where the history cannot (after a change of sides).
    int16_t recorded = SideRecordedInHistory(stored, bytes);
    if (recorded == 0) recorded = Spare(stored, SideToMoveWord);
    if (recorded != 0) G.SideToMove = recorded;
    if (!SideToMoveSettled(stored)) {
        G.SideToMove = sideBefore;
        return SavedGameLoad::NothingTaken;
    }

    G.PlayerIsBlack = stored.PlayerIsBlack;
    G.PlayerColourBase = stored.PlayerColourBase;
    G.ComputerColourBase = stored.ComputerColourBase;
    G.SolveCounter = stored.SolveCounter;
    // The board squares and the king caches are already in place.
    G.CursorCol = stored.CursorCol;
    G.CursorRow = stored.CursorRow;
    G.SelectedCol = stored.SelectedCol;
    G.SelectedRow = stored.SelectedRow;
    ForEachCastleRight([&](int side, int direction) {
        if (side != 0) CastleRightOf(side, direction) = stored.CastleRight[side + 1][direction + 1];
    });
    if (stored.SolveCounter > 0) {
        G.MateMoveLimit = Spare(stored, MateMoveLimitWord);
        G.SolverWidth = Spare(stored, SolverWidthWord);
    }
    G.GamePhase = stored.GamePhase;
    G.PlayerMarkCol = stored.PlayerMarkCol;
    G.ComputerMarkCol = stored.ComputerMarkCol;
    G.PlyCount = stored.PlyCount;
    G.LastCaptured = stored.LastCaptured;
    std::memcpy(G.LastComputerMove, stored.LastComputerMove, sizeof G.LastComputerMove);
    G.HistoryCount = stored.HistoryCount;

    // A file that ends inside the history keeps the position but drops the
    // history, and leaves the move text and the mode as they were.
    const size_t historyEnd = FixedPartBytes + 34 * static_cast<size_t>(stored.HistoryCount);
    size_t at = FixedPartBytes;
    for (int entry = 1; entry <= stored.HistoryCount; ++entry) {
        for (int word = 0; word < HistoryWords; ++word) {
            if (at + 2 > bytes.size()) {
                G.HistoryCount = 0;
                return SavedGameLoad::PositionTaken;
            }
            G.PositionHistory[entry][word] = WordAt(bytes, at);
            at += 2;
        }
    }

    // The move text replaces the current one (Esc in the setup editor
    // loads into a running game). Only square letters and digits count,
    // which drops the "xxxx" of a set-up position.
    G.MoveText.clear();
    for (at = historyEnd; G.PlyCount > 0 && at + 2 <= bytes.size(); at += 2) {
        const int16_t code = WordAt(bytes, at);
        const bool square = (code >= '1' && code <= '8') || (code >= 'a' && code <= 'h');
        if (square && G.MoveText.size() < MoveTextLimit) G.MoveText += static_cast<char>(code);
    }
    if (G.SolveCounter >= SolveModeCounter) G.ModeText = SolveModeText;
    return SavedGameLoad::PositionTaken;
}
