// SPDX-License-Identifier: GPL-3.0-or-later
// The whole initial board screen against a stored image. Set
// MORVELIN_REGENERATE_GOLDEN=1 to write the image afresh after a deliberate
// change of the look.
#include <cstdlib>
#include <string>

#include "display_fixture.h"

namespace {

// Built from the source directory, not the working directory, so a regenerated image lands in the
// source tree.
const std::string GoldenPath =
    std::string(MORVELIN_SOURCE_DIR) + "/tests/display/golden/initial_board.png";

TEST_F(DisplayTest, InitialBoardScreenMatchesGoldenImage) {
    DrawInitialBoardScreen();
    const char* regenerate = std::getenv("MORVELIN_REGENERATE_GOLDEN");
    // Only the exact value 1 writes the image. The test then goes on to read it back, so a
    // regenerating run also checks writing and reading.
    if (regenerate != nullptr && std::string(regenerate) == "1") {
        ASSERT_TRUE(HeadlessWritePng(GoldenPath, &TheScreen.Pixels[0][0], ScreenWidth, ScreenHeight,
                                     TheScreen.Palette));
    }
    std::vector<uint8_t> pixels, palette;
    int width = 0, height = 0;
    ASSERT_TRUE(HeadlessReadPng(GoldenPath, pixels, width, height, palette)) << GoldenPath;
    ASSERT_EQ(width, ScreenWidth);
    ASSERT_EQ(height, ScreenHeight);
    int firstDifference = -1;
    // Stops at the first difference. The index counts row by row, so 3210 is reported as x 10, y
    // 10.
    for (int i = 0; i < ScreenWidth * ScreenHeight && firstDifference < 0; ++i)
        if (pixels[static_cast<size_t>(i)] != (&TheScreen.Pixels[0][0])[i]) firstDifference = i;
    EXPECT_EQ(firstDifference, -1) << "first differing pixel at x " << firstDifference % ScreenWidth
                                   << ", y " << firstDifference / ScreenWidth;
    // Entries 0 to 150 are compared, three bytes each. The size is asserted first because the loop
    // would otherwise read past the end of a shorter palette.
    ASSERT_GE(palette.size(), size_t{3 * 151});
    for (int i = 0; i <= 150; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(palette[static_cast<size_t>(3 * i + k)], TheScreen.Palette[i][k])
                << "palette entry " << i;
}

} // namespace
