// demotool compare: the largest channel difference of two frames or two
// captures, and a failure beyond the tolerance.
#include "tools/frame_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// A 4 x 2 grey frame whose last pixel's green channel is `green`.
void writeFrame(const TempDir& dir, const std::string& name, unsigned char green, int width = 4) {
    // Every pixel is grey 90; size() - 3 is the green byte of the last RGBA pixel.
    testing_support::PngImage image{width, 2, {}};
    for (int i = 0; i < width * 2; ++i) image.rgba.insert(image.rgba.end(), {90, 90, 90, 255});
    image.rgba[image.rgba.size() - 3] = green;
    ASSERT_TRUE(testing_support::writePng(dir.file(name), image));
}

TEST(FrameCompare, FilesWithinAndBeyondTheTolerance) {
    TempDir dir;
    writeFrame(dir, "a.png", 90);
    writeFrame(dir, "one.png", 91);
    // Against a.png these frames differ by 0, 1, 3 and a size mismatch (8 x 2 against 4 x 2).
    writeFrame(dir, "three.png", 87);
    writeFrame(dir, "wide.png", 90, 8);
    struct Case {
        const char* other;
        std::vector<std::string> tolerance;
        int status;
        const char* printed;  // on stdout, or stderr when the status is 1 without a comparison
    };
    // The expected statuses are 0 within tolerance, 1 beyond it or for unreadable or mismatched
    // frames, and 2 for bad arguments.
    const Case cases[] = {
        {"a.png", {}, 0, "largest difference 0"},
        {"one.png", {}, 1, "largest difference 1 (a.png), 1 beyond tolerance 0"},
        {"one.png", {"--tolerance", "1"}, 0, "largest difference 1"},
        {"three.png", {"--tolerance", "1"}, 1, "largest difference 3"},
        {"wide.png", {}, 1, "is 4 x 2"},
        {"missing.png", {}, 1, "cannot be read"},
        {"a.png", {"--tolerance", "x"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        // a.png is always the first argument, and each case's file is compared against it.
        std::vector<std::string> args{dir.file("a.png").string(), dir.file(c.other).string()};
        args.insert(args.end(), c.tolerance.begin(), c.tolerance.end());
        const auto run = testing_support::runCommand(tools::runCompareCommand, args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The output and the error stream are searched together, because which stream carries the
        // text depends on the case.
        EXPECT_NE((run.out + run.err).find(c.printed), std::string::npos) << run.out << run.err;
    }
}

TEST(FrameCompare, CapturesFrameByFrame) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("ref"));
    std::filesystem::create_directories(dir.file("new"));
    writeFrame(dir, "ref/frame_000000.png", 90);
    writeFrame(dir, "ref/frame_000001.png", 90);
    writeFrame(dir, "new/frame_000000.png", 90);
    writeFrame(dir, "new/frame_000001.png", 92);
    const std::string ref = dir.file("ref").string();
    const std::string fresh = dir.file("new").string();
    // Each frame is compared with the frame of the same name; the second pair differs by 2, which
    // is beyond tolerance 1, so the status is 1.
    auto run = testing_support::runCommand(tools::runCompareCommand, {ref, fresh, "--tolerance", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("frame_000000.png 0\nframe_000001.png 2\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 frames, largest difference 2 (frame_000001.png)"), std::string::npos) << run.out;

    // After one frame is removed, the frame counts differ and the run fails before any comparison.
    std::filesystem::remove(dir.file("new/frame_000001.png"));
    run = testing_support::runCommand(tools::runCompareCommand, {ref, fresh});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("holds 2 frames"), std::string::npos) << run.err;
}

}  // namespace
