// SPDX-License-Identifier: GPL-3.0-or-later
// The game record lastgame.txt: CR LF lines of fields in 14-column zones.
// The file is opened and closed for every line or block, so it is complete
// on disk after every move; the move column on the screen is drawn by the
// same procedure that writes the move line, so the two always agree.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "display/screen.h"
#include "files/files.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

const std::string RecordPath = "lastgame.txt";
constexpr size_t ZoneWidth = 14;

// Every field but the last is padded to the next zone start; a field that
// ends on a zone start (an empty one included) is followed by a whole zone.
std::string ZoneLine(std::initializer_list<std::string> fields) {
    std::string line;
    size_t left = fields.size();
    for (const std::string& field : fields) {
        line += field;
        if (--left == 0) break;
        const size_t rest = line.size() % ZoneWidth;
        line.append(ZoneWidth - rest, ' ');
    }
    return line + "\r\n";
}

std::string DatedLine(const std::string& kind) {
    return ZoneLine({kind, DateText(), TimeText()});
}

void AddLine(std::string& block, const std::string& line) {
    block += line;
    block += "\r\n";
}

std::string CellText(int16_t code) {
    static const char Letters[] = " PNBRQK";
    if (code == 0 || std::abs(code) > King) return "   ";
    std::string text = code > 0 ? "p" : "c";
    text += Letters[std::abs(code)];
    return text + " ";
}

std::string PromotionName(int16_t piece) {
    switch (std::abs(piece)) {
    case Knight:
        return "Knight";
    case Bishop:
        return "Bishop";
    case Rook:
        return "Rook";
    case Queen:
        return "Queen";
    default:
        return "";
    }
}

// The move column slides down by ten one-pixel steps, one per clock tick,
// and the new entry appears at its top.
void ScrollMoveColumn() {
    ScreenBlock column;
    SaveBlock(0, 27, 40, 189, column);
    float previous = TimeOfDay();
    for (int y = 28; y <= 37; ++y) {
        if (y > 28) previous = WaitForNextTick(previous);
        PutBlock(0, y, column, false);
        PresentNow();
    }
}

} // namespace

std::string DoubleNumberText(double value) {
    if (value == 0) return " 0";
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.16g", std::fabs(value));
    std::string text = digits;
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    // Exponent form as the double format writes it: D, sign, two digits.
    const size_t e = text.find('e');
    if (e != std::string::npos) text[e] = 'D';
    return (value < 0 ? "-" : " ") + text;
}

void RecordMove(const std::string& fromCol, const std::string& fromRow, const std::string& toCol,
                const std::string& toRow, const std::string& note, int16_t colour) {
    const std::string separator = note.empty() ? "-" : note;
    const std::string moveText = fromCol + fromRow + separator + toCol + toRow;

    ScrollMoveColumn();
    LocateText(5, 1);
    DrawShadedText(moveText, colour, colour);

    std::string side = " COMMENT:";
    std::string number;
    std::string annotation;
    std::string count;
    const bool playerLine = colour == G.PlayerColourBase + 14;
    const bool computerLine = !playerLine && colour == G.ComputerColourBase + 14;
    if (playerLine || computerLine) {
        side = playerLine ? "  PLAYER:" : "COMPUTER:";
        number = (std::to_string((G.PlyCount + 1) / 2) + ".   ").substr(0, 5);
    }
    if (computerLine) {
        if (G.GamePhase == BookPhase) {
            annotation = "(from book)";
        } else if (G.InterruptFlag != 0) {
            annotation = "(force using)";
        } else {
            annotation = "(" + std::to_string(G.MoveScore) + ")";
        }
        if (G.GamePhase > BookPhase) count = "of" + DoubleNumberText(G.PositionCount) + " moves";
    }
    const std::string promotion = PromotionName(G.PromotionPiece);
    G.PromotionPiece = 0;
    AppendTextFile(RecordPath, ZoneLine({side, number + moveText, annotation, count, promotion}));
    G.MoveScore = 0;
}

void WriteBoardDiagram() {
    const std::string letters = G.PlayerIsBlack == 0 ? "           A   B   C   D   E   F   G   H"
                                                     : "           H   G   F   E   D   C   B   A";
    const std::string rule = "         +---+---+---+---+---+---+---+---+";
    std::string block;
    AddLine(block, "           c=Computer      p=Player");
    AddLine(block, "           P=PAWN N=KNIGHT B=BISHOP");
    AddLine(block, "           R=ROOK Q=QUEEN  K=KING");
    AddLine(block, letters);
    AddLine(block, "   BOARD:+---+---+---+---+---+---+---+---+");
    for (int row = 8; row >= 1; --row) {
        std::string line(9, ' ');
        for (int col = 1; col <= 8; ++col) {
            line += '|';
            line += CellText(Cell(col, row));
        }
        line += '|';
        line += DoubleNumberText(G.PlayerIsBlack != 0 ? 9 - row : row);
        AddLine(block, line);
        if (row > 1) AddLine(block, rule);
    }
    AddLine(block, rule);
    AddLine(block, letters);
    AppendTextFile(RecordPath, block);
}

void WriteStartBlock(const std::string& commandLine) {
    std::string parameters = commandLine;
    const size_t first = parameters.find_first_not_of(' ');
    parameters.erase(0, first == std::string::npos ? parameters.size() : first);
    for (char& c : parameters)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CreateTextFile(RecordPath, ZoneLine({" PROGRAM:", "MORVELIN.EXE"}) +
                                   ZoneLine({" VERSION:", G.ModeText}) +
                                   ZoneLine({"   PARAM:", parameters}) + DatedLine("   START:"));
}

void WriteContinueLine() {
    AppendTextFile(RecordPath, DatedLine("CONTINUE:"));
}

void WriteSetupLine() {
    AppendTextFile(RecordPath, DatedLine("   SETUP:"));
}

void WriteEndLine() {
    AppendTextFile(RecordPath, DatedLine("     END:"));
}

void WriteBrakeLine() {
    AppendTextFile(RecordPath, DatedLine("   BRAKE:"));
}

void WriteSpeedLine() {
    if (G.SecondsPerPosition == 0) return;
    AppendTextFile(RecordPath, ZoneLine({"   SPEED:", DoubleNumberText(1 / G.SecondsPerPosition) +
                                                          " moves/sek."}));
}
