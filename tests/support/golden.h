// Golden frames: a captured frame compared with a picture kept in the
// source tree (tests/effects/golden/NAME.png). With UPDATE_GOLDEN=1 in the
// environment the comparison writes the golden picture instead (then look at
// it before committing).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

// Success when every channel of frame is within tolerance of the golden
// picture of that name, but for at most strayPixels pixels (edges that may
// round differently); with UPDATE_GOLDEN=1, writes it and succeeds (the
// caller may skip). The failure names the worst pixel and how many are off.
testing::AssertionResult matchesGolden(const std::filesystem::path& frame, const std::string& goldenName, int tolerance,
                                       int strayPixels = 0);

// True when this run rewrites golden pictures.
bool updatingGoldens();

}  // namespace testing_support
