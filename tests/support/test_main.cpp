// Every test executable runs against the headless backend, opened once.
#include <gtest/gtest.h>

#include "platform/platform.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!PlatformOpen("morvelin tests")) return 1;
    const int result = RUN_ALL_TESTS();
    PlatformClose();
    return result;
}
