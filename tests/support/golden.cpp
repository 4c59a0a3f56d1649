/*
 * Compares a captured PNG frame with a golden PNG in the source tree, or under UPDATE_GOLDEN=1
 * copies the frame over it instead. Both files are read as RGBA and their sizes must match. A
 * pixel counts as off when any of its four channels differs by more than tolerance.
 */
#include "tests/support/golden.h"

#include <cstdlib>

#include "tests/support/png_file.h"

namespace testing_support {

bool updatingGoldens() {
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value "1" counts; an unset variable or "true" does not.
    return update && std::string(update) == "1";
}

testing::AssertionResult matchesGolden(const std::filesystem::path& frame, const std::string& goldenName, int tolerance,
                                       int strayPixels) {
    const std::filesystem::path golden =
        std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "tests/effects/golden" / (goldenName + ".png");
    // In update mode the frame is copied without being read or compared, so any frame that can be
    // copied succeeds.
    if (updatingGoldens()) {
        std::error_code failure;
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing, failure);
        if (failure) return testing::AssertionFailure() << "cannot write " << golden << ": " << failure.message();
        return testing::AssertionSuccess() << "golden picture written to " << golden;
    }
    const PngImage actual = readPng(frame);
    const PngImage expected = readPng(golden);
    // readPng gives width 0 for a missing or broken file, which is read here as no golden. A
    // broken frame then fails the size check instead.
    if (expected.width == 0) return testing::AssertionFailure() << "no golden picture at " << golden;
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure() << "frame " << actual.width << "x" << actual.height << ", golden "
                                           << expected.width << "x" << expected.height;
    int worst = 0;
    size_t worstAt = 0;
    int pixelsOff = 0;
    // Steps four bytes per pixel. worstAt keeps the byte index of the largest single-channel
    // difference over all pixels, not only the off ones.
    for (size_t pixel = 0; pixel < actual.rgba.size(); pixel += 4) {
        bool off = false;
        for (size_t i = pixel; i < pixel + 4; ++i) {
            const int difference = std::abs(actual.rgba[i] - expected.rgba[i]);
            off = off || difference > tolerance;
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
        pixelsOff += off ? 1 : 0;
    }
    if (pixelsOff <= strayPixels) return testing::AssertionSuccess();
    // Turns the byte index into a pixel, then into x and y: byte 2057 in a 256-wide frame is pixel
    // 514, at (2, 2).
    const size_t pixel = worstAt / 4;
    return testing::AssertionFailure() << pixelsOff << " pixels differ by more than " << tolerance << " (at most "
                                       << strayPixels << " may), by up to " << worst << " at pixel ("
                                       << pixel % static_cast<size_t>(actual.width) << ", "
                                       << pixel / static_cast<size_t>(actual.width) << ") of " << golden;
}

}  // namespace testing_support
