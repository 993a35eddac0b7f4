// SPDX-License-Identifier: GPL-3.0-or-later
// morvelin-make-book end to end, with a scripted UCI engine whose scores
// are set per search.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "support/scratch_directory.h"

namespace {

// Answers every search from a table of "moves|searched move" (- for none)
// to "score-kind value best-move"; before the exact score it says a bound
// that the tool must not take for the result. Every search is logged.
const char* const ScriptedEngine = R"(#!/bin/bash
declare -A answers=(
    ["-|-"]="cp 30 e2e4"
    ["-|d2d4"]="cp 0 d2d4"
    ["e2e4|-"]="cp -30 e7e5"
    ["e2e4|h7h6"]="cp -61 h7h6"
    ["e2e4e7e5|-"]="cp 35 g1f3"
    ["e2e4e7e5g1f3|-"]="cp -20 b8c6"
    ["e2e4e7e5g1f3|d8e7"]="cp -50 d8e7"
    ["e2e4e7e5g1f3|g8f6"]="cp -15 g8f6"
    ["d2d4|-"]="mate 2 g8f6"
    ["d2d4|d7d5"]="cp 100 d7d5"
)
moves=-
while read -r line; do
    case $line in
    uci) echo "id name Scripted 1"; echo uciok ;;
    isready) echo readyok ;;
    "position startpos moves "*) moves=${line#position startpos moves }; moves=${moves// /} ;;
    "position startpos") moves=- ;;
    go*)
        only=-
        [[ $line == *searchmoves* ]] && only=${line##* }
        echo "$moves|$only" >>searches.log
        read -r kind value best <<<"${answers[$moves|$only]}"
        echo "info depth 1 score cp 5000 lowerbound nodes 1 pv $best"
        echo "info depth 1 score $kind $value nodes 9 pv $best"
        echo "bestmove $best" ;;
    quit) exit 0 ;;
    esac
done
)";

// Says its name but cannot search.
const char* const EngineThatCannotSearch = R"(#!/bin/bash
while read -r line; do
    case $line in
    uci) echo "id name Scripted 1"; echo uciok ;;
    isready) echo readyok ;;
    go*) exit 1 ;;
    quit) exit 0 ;;
    esac
done
)";

const char* const Lines = "[Opening \"open\"]\n1. e4 e5 2. Nf3 Nc6 *\n"
                          "[Opening \"Carr\"]\n1. e4 h6 2. d4 *\n"
                          "[Opening \"early queen\"]\n1. e4 e5 2. Nf3 Qe7 3. Bc4 *\n"
                          "[Opening \"Petrov\"]\n1. e4 e5 2. Nf3 Nf6 *\n"
                          "[Opening \"queen's pawn\"]\n1. d4 d5 2. c4 *\n"
                          "[Opening \"king's pawn\"]\n1. e4 e5 *\n";

void WriteScript(const std::string& path, const char* text) {
    WriteFile(path, text);
    chmod(path.c_str(), 0755);
}

int MakeBook(const std::string& engine) {
    const std::string command = std::string(MORVELIN_MAKE_BOOK) + " --eco lines.pgn --engine ./" +
                                engine +
                                " --output book.rnd --cache cache.txt --depth 20 --max-loss 30"
                                " --jobs 2 2>tool.log";
    return std::system(command.c_str());
}

std::set<std::string> Searches() {
    std::set<std::string> searches;
    std::istringstream log(FileText("searches.log"));
    for (std::string row; std::getline(log, row);)
        searches.insert(row);
    return searches;
}

std::string Record(std::string text) {
    text.resize(80, ' ');
    return text;
}

TEST(MakeBookTest, EveryMoveOfAKeptLineIsWithinTheMarginOfTheBest) {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Enter("morvelin-make-book"));
    WriteFile("lines.pgn", Lines);
    WriteScript("engine", ScriptedEngine);
    ASSERT_EQ(MakeBook("engine"), 0) << FileText("tool.log");

    // 1.d4 loses exactly 30 and stays. 1...h6 loses 31 against 1...e5: the
    // Carr line is cut to 1.e4, which the open game continues. After 2.Nf3
    // the engine's best, 2...Nc6, scores below 2...Nf6 searched alone; that
    // is the best, 2...Nc6 loses 5 and stays, 2...Qe7 loses 35 and is cut.
    // 1...d5 throws away a mate: that line keeps only 1.d4, which nothing
    // continues. 1.e4 e5 is continued.
    EXPECT_EQ(FileText("book.rnd"),
              Record("e2e4e7e5g1f3g8f6") + Record("e2e4e7e5g1f3b8c6") + Record("d2d4"))
        << FileText("tool.log");
    // The best moves are not searched again, and nothing behind a cut is.
    EXPECT_EQ(Searches(),
              (std::set<std::string>{"-|-", "-|d2d4", "e2e4|-", "e2e4|h7h6", "e2e4e7e5|-",
                                     "e2e4e7e5g1f3|-", "e2e4e7e5g1f3|d8e7", "e2e4e7e5g1f3|g8f6",
                                     "d2d4|-", "d2d4|d7d5"}));

    // A second run takes every answer from the cache.
    const std::string first = FileText("book.rnd");
    std::filesystem::remove("book.rnd");
    std::filesystem::remove("searches.log");
    WriteScript("offline", EngineThatCannotSearch);
    ASSERT_EQ(MakeBook("offline"), 0) << FileText("tool.log");
    EXPECT_EQ(FileText("book.rnd"), first);
    EXPECT_FALSE(std::filesystem::exists("searches.log"));
}

} // namespace
