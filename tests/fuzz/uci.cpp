// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI command parser and everything a command sets up, on arbitrary
// input lines: a position is taken whole or not at all, and a go always
// ends with a bestmove that is legal in the position (or 0000 when there
// is no legal move). Searches are cut to one ply and never ponder, mate
// searches to a mate in one, and the quick mate attempt is left out, so
// that an input stays quick.
#include <cstring>

#include "engine/engine.h"
#include "fuzz_support.h"
#include "uci/uci.h"

namespace {

struct PositionText {
    bool StartPos = true;
    std::string Fen;
    std::vector<std::string> Moves;
};

bool HasLegalMove() {
    LoadUciPosition();
    int16_t end = 1;
    GenerateComputerMoves(end);
    return end > 1;
}

void CheckSearch(const UciGoLimits& asked, const PositionText& position) {
    UciGoLimits limits = asked;
    limits.Infinite = false;
    limits.Ponder = false;
    limits.Depth = 1;
    limits.Mate = limits.Mate > 1 ? 1 : limits.Mate;
    limits.Nodes = 0;
    if (limits.MoveTime > 10) limits.MoveTime = 10;

    char* text = nullptr;
    size_t size = 0;
    std::FILE* output = open_memstream(&text, &size);
    FuzzCheck(output != nullptr, "output stream");
    TheUciSession.Output = output;
    BeginUciGo(limits);
    RunUciSearch(limits);
    std::fclose(output);
    TheUciSession.Output = stdout;
    std::string lines(text, size);
    std::free(text);

    const size_t at = lines.rfind("bestmove ");
    FuzzCheck(at != std::string::npos && lines.back() == '\n', "a go ends with a bestmove");
    // The move, then perhaps "ponder" and the reply expected.
    const std::string bestmove = lines.substr(at + 9, lines.size() - at - 10);
    const std::string move = bestmove.substr(0, bestmove.find(' '));
    if (move == "0000") {
        FuzzCheck(!HasLegalMove(), "the null move only without a legal move");
        return;
    }
    std::vector<std::string> moves = position.Moves;
    moves.push_back(move);
    std::string error;
    FuzzCheck(SetUciPosition(position.StartPos, position.Fen, moves, error), "bestmove is legal");
    FuzzCheck(SetUciPosition(position.StartPos, position.Fen, position.Moves, error),
              "the position sets up again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzDirectory directory;
    HeadlessReset();
    OpenDisplay();
    TheUciOptions = UciOptions{};
    // Only the book the input cannot name: no file outside is read.
    TheUciOptions.BookFile.clear();
    TheUciOptions.MateSolver = false;
    ResetUciPosition();
    PositionText position;

    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int searches = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const UciCommand command = ParseUciCommand(input.substr(start, end - start));
        start = end + 1;
        switch (command.Kind) {
        case UciCommandKind::Position: {
            std::string error;
            if (SetUciPosition(command.StartPos, command.Fen, command.Moves, error)) {
                position = {command.StartPos, command.Fen, command.Moves};
            } else {
                FuzzCheck(!error.empty(), "a refused position says why");
            }
            break;
        }
        case UciCommandKind::SetOption:
            SetUciOption(command.OptionName, command.OptionValue);
            TheUciOptions.BookFile.clear();
            TheUciOptions.MateSolver = false;
            break;
        case UciCommandKind::UciNewGame:
            ResetUciPosition();
            position = PositionText{};
            break;
        case UciCommandKind::Go:
            if (++searches <= 2) CheckSearch(command.Go, position);
            break;
        default:
            break;
        }
    }
    return 0;
}
