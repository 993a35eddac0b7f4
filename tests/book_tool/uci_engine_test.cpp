// SPDX-License-Identifier: GPL-3.0-or-later
// The engine processes the book tool starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "book/uci_engine.h"
#include "support/scratch_directory.h"

namespace {

// Names itself by the number of files it has open, counted by the shell's
// own glob: a command substitution would briefly hold a pipe of its own.
const char* const CountingEngine = R"(#!/bin/bash
fds=(/proc/$$/fd/*)
open=${#fds[@]}
while read -r line; do
    case $line in
    uci) echo "id name $open"; echo uciok ;;
    quit) exit 0 ;;
    esac
done
)";

// An engine that held another's pipes would keep that one from seeing the
// end of its input when the tool stops, and it would search on.
TEST(UciEngineTest, AnEngineHoldsNoPipeOfAnother) {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Enter("morvelin-uci-engine"));
    WriteFile("engine", CountingEngine);
    chmod("engine", 0755);
    UciEngine first = StartUciEngine("./engine", 16);
    UciEngine second = StartUciEngine("./engine", 16);
    EXPECT_FALSE(first.Name.empty());
    EXPECT_EQ(second.Name, first.Name) << "open files of the first engine and the second";
    StopUciEngine(second);
    StopUciEngine(first);
}

} // namespace
