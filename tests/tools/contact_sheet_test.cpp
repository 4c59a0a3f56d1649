// demotool sheet: frames shrunk into cells, row by row, on black.
#include "tools/contact_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Builds a 4-channel RGBA raster with every pixel set to the given colour and alpha 255, appended
// in row order, so a width by height frame holds width * height * 4 bytes.
tools::Raster solid(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    tools::Raster raster{width, height, 4, {}};
    for (int i = 0; i < width * height; ++i) raster.pixels.insert(raster.pixels.end(), {r, g, b, 255});
    return raster;
}

// Reads the sheet as 3 bytes per pixel at (y * width + x) * 3, so the sheet from layContactSheet
// is taken to be RGB; for example, (5, 3) on a 14-wide sheet starts at byte (3 * 14 + 5) * 3 =
// 141.
std::vector<int> pixel(const tools::Raster& sheet, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * sheet.width + x) * 3;
    return {sheet.pixels[i], sheet.pixels[i + 1], sheet.pixels[i + 2]};
}

TEST(ContactSheet, FramesFillCellsRowByRow) {
    // Three 8 x 4 frames in cells 4 wide (so 2 high), two to a row, gaps of 2.
    tools::Raster striped = solid(8, 4, 0, 0, 0);
    // Sets only the red byte (offset 0 of each 4-byte pixel) of columns 4 to 7 to 200, so the
    // frame's left half stays black and its right half turns red.
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) striped.pixels[(static_cast<size_t>(y) * 8 + x) * 4] = 200;  // right half red
    const tools::Raster sheet =
        tools::layContactSheet({solid(8, 4, 10, 20, 30), striped, solid(16, 2, 0, 90, 0)}, 2, 4);
    // Width is gap + columns * (cell + gap) = 2 + 2 * 6 = 14; three frames in two columns need two
    // rows, so height is 2 + 2 * (2 + 2) = 10.
    EXPECT_EQ(sheet.width, 2 + 2 * (4 + 2));
    EXPECT_EQ(sheet.height, 2 + 2 * (2 + 2));
    // The first cell covers x 2 to 5 and y 2 to 3, and this check and the next sample its opposite
    // corners.
    EXPECT_EQ(pixel(sheet, 2, 2), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(pixel(sheet, 5, 3), (std::vector<int>{10, 20, 30}));
    // The second cell starts at x = 2 + 6 = 8; its x 8 to 9 shows frame columns 0 to 3, and x 10
    // to 11 shows columns 4 to 7.
    EXPECT_EQ(pixel(sheet, 8, 2), (std::vector<int>{0, 0, 0}));     // the second frame's black half
    EXPECT_EQ(pixel(sheet, 11, 2), (std::vector<int>{200, 0, 0}));  // its red half
    // The second row starts at y = 2 + (2 + 2) = 6.
    EXPECT_EQ(pixel(sheet, 2, 6), (std::vector<int>{0, 90, 0}));    // a frame of another size fills its cell
    EXPECT_EQ(pixel(sheet, 0, 0), (std::vector<int>{0, 0, 0}));     // gaps stay black
    EXPECT_EQ(pixel(sheet, 7, 7), (std::vector<int>{0, 0, 0}));     // the empty last cell
    // With no frames at all, the sheet has width 0.
    EXPECT_EQ(tools::layContactSheet({}, 4, 16).width, 0);
}

TEST(ContactSheet, CommandReadsCapturedFramesInNameOrder) {
    TempDir dir;
    // Writes a 4 x 4 frame whose every pixel has red r, so each cell can be identified by its red
    // value.
    const auto write = [&](const char* name, int r) {
        testing_support::PngImage image{4, 4, {}};
        for (int i = 0; i < 16; ++i) image.rgba.insert(image.rgba.end(), {static_cast<unsigned char>(r), 0, 0, 255});
        ASSERT_TRUE(testing_support::writePng(dir.file(name), image));
    };
    write("frame_000001.png", 100);
    // The frames are written out of name order, so the order on the sheet must come from the file
    // names.
    write("frame_000000.png", 50);
    write("other.png", 250);  // not a frame
    const std::string out = dir.file("sheet.png").string();
    // One column with cells 8 wide; a 4 x 4 frame gives 8 x 8 cells.
    const auto run = testing_support::runCommand(tools::runSheetCommand,
                                                 {dir.path().string(), out, "--columns", "1", "--width", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    const testing_support::PngImage sheet = testing_support::readPng(out);
    // Only the two frame_ files are laid out: 2 rows of 8 + 2 plus the top gap give 22 rows.
    ASSERT_EQ(sheet.width, 2 + 8 + 2);
    ASSERT_EQ(sheet.height, 2 + 2 * (8 + 2));
    // Pixel (3, 3) is inside the first cell; its red byte is at (3 * 12 + 3) * 4 = 156, and the
    // value 50 shows frame_000000 came first.
    EXPECT_EQ(sheet.rgba[(3 * 12 + 3) * 4], 50);
    // Pixel (3, 13) is inside the second cell, which covers y 12 to 19, so it must show
    // frame_000001.
    EXPECT_EQ(sheet.rgba[(13 * 12 + 3) * 4], 100);

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Each case pairs bad arguments with a substring that the error output must contain.
    const Case cases[] = {
        {{dir.path().string()}, "usage"},
        {{dir.path().string(), out, "--columns", "0"}, "usage"},
        {{dir.path().string(), out, "--width", "x"}, "usage"},
        {{dir.file("nowhere").string(), out}, "nowhere"},
        {{dir.file("empty").string(), out}, "no frame_*.png"},
    };
    // Only "empty" is created, so that case finds a directory without frames, while "nowhere" does
    // not exist at all.
    std::filesystem::create_directory(dir.file("empty"));
    for (const Case& c : cases) {
        const auto failed = testing_support::runCommand(tools::runSheetCommand, c.args);
        EXPECT_EQ(failed.status, 1) << c.error;
        EXPECT_NE(failed.err.find(c.error), std::string::npos) << failed.err;
    }
}

}  // namespace
