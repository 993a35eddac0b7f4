// SPDX-License-Identifier: GPL-3.0-or-later
// Every test executable runs against the headless backend, opened once, and
// every test starts from the state a fresh program has: the game, the
// screen, the services, the search's control and its report, whatever ran
// before it.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "rules/board.h"
#include "services/services.h"

namespace {

class FreshProgramState : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        G = GameState{};
        TheScreen = Screen{};
        TheServices = ServiceState{};
        TheServiceThread = ServiceThreadState{};
        TheSearchControl = SearchControl{};
        TheReportedLines = ReportedLines{};
        HeadlessReset();
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!PlatformOpen("morvelin tests")) return 1;
    testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
    const int result = RUN_ALL_TESTS();
    PlatformClose();
    return result;
}
