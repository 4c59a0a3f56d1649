// demotool image and demotool material, run in process.
#include "tools/inspect_image.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/message.h"
#include "tests/gfx/image_files.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

using testing_support::CommandRun;

// Forwards to the shared in-process runner, which returns the exit status and the captured stdout
// and stderr.
CommandRun run(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    return testing_support::runCommand(command, args);
}

// Formats as sixteen zero-padded lowercase hex digits, the form the command prints after "checksum
// fnv1a64": 0xabc becomes "0000000000000abc".
std::string hex(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

class InspectImage : public ::testing::Test {
protected:
    void SetUp() override { resetDataPack(); }
    void TearDown() override {
        resetDataPack();
        platform::setMessagesHeadless(false);
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
};

// 5 x 3 pixels of four channels make 60 bytes, and i * 11 wraps when narrowed to unsigned char, so
// byte 24 gets 264 - 256 = 8.
std::vector<unsigned char> sampleRgba() {
    std::vector<unsigned char> rgba(5 * 3 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 11);
    return rgba;
}

TEST(Fnv1a64, KnownValues) {
    // Hashing no bytes leaves the 64-bit FNV offset basis unchanged.
    EXPECT_EQ(fnv1a64({}), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64({'a'}), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64({'f', 'o', 'o', 'b', 'a', 'r'}), 0x85944171f73967e8ull);
}

TEST_F(InspectImage, PngReportsSizeAndChecksumOfTheDecodedPixels) {
    dir.write("pic.png", test_images::encodeRgbaPng(5, 3, sampleRgba()));
    Image expected;
    // The file is loaded with the same saturation the command is given, so the expected checksum
    // is that of the loader's output rather than that of the raw RGBA bytes.
    ASSERT_EQ(loadPng("pic.png", expected, 0.25f), PngStatus::Ok);
    const CommandRun r = run(runImageCommand, {"pic.png", "--saturation", "0.25"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "image pic.png\nformat png rgba\nsize 5 3\nchecksum fnv1a64 " + hex(fnv1a64(expected.pixels)) + "\n");
}

TEST_F(InspectImage, BumpAndDumpWriteWhatTheLoaderProduced) {
    // 7 x 4 pixels of three channels make 84 bytes.
    std::vector<unsigned char> rgb(7 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 2);
    dir.write("rock.jpg", test_images::encodeJpeg(7, 4, 3, rgb));
    Image decoded;
    ASSERT_EQ(loadJpeg("rock.jpg", decoded), JpegStatus::Ok);
    std::vector<unsigned char> bumped(decoded.pixels.size());
    // The expected checksum is that of BumpFromHeight applied to the decoded JPEG: 7 wide, 4 high,
    // 3 channels.
    BumpFromHeight(decoded.pixels.data(), bumped.data(), 7, 4, 3);

    const CommandRun r = run(runImageCommand, {"rock.jpg", "--bump", "--dump", "out.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "image rock.jpg\nformat jpeg rgb bump\nsize 7 4\nchecksum fnv1a64 " + hex(fnv1a64(bumped)) +
                         "\ndump out.png\n");
    // The dump is an RGB PNG of exactly those bytes.
    Image dumped;
    ASSERT_EQ(loadPng("out.png", dumped), PngStatus::Ok);
    // The RGB dump loads back with four channels per pixel: 7 * 4 * 4 = 112 bytes.
    ASSERT_EQ(dumped.pixels.size(), 7u * 4u * 4u);
    // Only the three colour channels of each pixel are compared with the bumped bytes, and the
    // loaded alpha is skipped.
    for (size_t i = 0; i < 7 * 4; ++i) {
        EXPECT_EQ(dumped.pixels[i * 4], bumped[i * 3]);
        EXPECT_EQ(dumped.pixels[i * 4 + 1], bumped[i * 3 + 1]);
        EXPECT_EQ(dumped.pixels[i * 4 + 2], bumped[i * 3 + 2]);
    }

    // Dumping a PNG and loading it again must give back the very same pixels, so a dump loses
    // nothing.
    const CommandRun png = run(runImageCommand, {"out.png", "--dump", "again.png"});
    EXPECT_EQ(png.status, 0) << png.err;
    Image again;
    ASSERT_EQ(loadPng("again.png", again), PngStatus::Ok);
    EXPECT_EQ(again.pixels, dumped.pixels);
}

TEST_F(InspectImage, BadArgumentsAndBadFilesFail) {
    // The eight bytes of the PNG signature followed by "broken", 14 bytes in all, so the file is
    // rejected after a valid start.
    dir.write("broken.png", std::string("\x89PNG\r\n\x1a\nbroken", 14));
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{}, "usage"},
        {{"a.png", "b.png"}, "unexpected argument b.png"},
        {{"a.png", "--saturation", "lots"}, "not a number"},
        {{"a.png", "--frobnicate"}, "unexpected argument --frobnicate"},
        {{"missing.png"}, "missing.png"},
        {{"broken.png"}, "broken.png"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(runImageCommand, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// Fields the file leaves out print as zero, and repeat mode 1 prints as GL_REPEAT, an unset mode
// as GL_CLAMP and mode 7 as the plain number.
TEST_F(InspectImage, MaterialPrintsEveryField) {
    dir.write("colour.png", test_images::encodeRgbaPng(5, 3, sampleRgba()));
    // The trailing "// shiny" must be skipped, or specular would not read as 1, 0.5, 0.25.
    dir.write("stone.mat",
              "specular = 1, 0.5, 0.25 // shiny\n"
              "specularPow = 8\n"
              "envPosMul = 2,3\n"
              "texScaleOffset = 1,1,0.5,0\n"
              "textureRepeatMode = 1\n"
              "textureEnvRepeatMode = 7\n"
              "texture = colour.png\n"
              "textureBump = gone.jpg\n");
    const CommandRun r = run(runMaterialCommand, {"stone.mat"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected =
        "material stone.mat\n"
        "specular 1.000000 0.500000 0.250000\n"
        "diffuse 0.000000 0.000000 0.000000\n"
        "ambient 0.000000 0.000000 0.000000\n"
        "specularPow 8.000000\n"
        "specularAdd 0.000000\n"
        "envAmount 0.000000\n"
        "envTexAmount 0.000000\n"
        "envPosMul 2.000000 3.000000\n"
        "bump 0.000000\n"
        "texMul 0.000000\n"
        "texAdd 0.000000\n"
        "parallaxDepth 0.000000\n"
        "parallaxBias 0.000000\n"
        "texScaleOffset 1.000000 1.000000 0.500000 0.000000\n"
        "texBumpScaleOffset 0.000000 0.000000 0.000000 0.000000\n"
        "texSpecularScaleOffset 0.000000 0.000000 0.000000 0.000000\n"
        "texEnvScaleOffset 0.000000 0.000000 0.000000 0.000000\n"
        "textureRepeatMode GL_REPEAT\n"
        "textureBumpRepeatMode GL_CLAMP\n"
        "textureSpecularRepeatMode GL_CLAMP\n"
        "textureEnvRepeatMode 7\n"
        "texture colour.png loaded 5 3\n"
        "textureBump gone.jpgBump not loaded\n"
        "textureSpecular -\n"
        "textureEnv -\n";
    EXPECT_EQ(r.out, expected);
    // A texture that fails to load is reported on stderr, but the command still succeeds with
    // status 0.
    EXPECT_NE(r.err.find("gone.jpg"), std::string::npos) << r.err;
    // A second run in the same process sees the file afresh, not what the first left behind.
    dir.write("colour.png", test_images::encodeRgbaPng(1, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    std::string second = expected;
    // 10 is the length of "loaded 5 3", so only the size changes in the expected text.
    second.replace(second.find("loaded 5 3"), 10, "loaded 1 2");
    EXPECT_EQ(run(runMaterialCommand, {"stone.mat"}).out, second);
}

TEST_F(InspectImage, MaterialFailsOnAMissingFileOrWrongArguments) {
    // No file and two files are both refused with status 1.
    EXPECT_EQ(run(runMaterialCommand, {}).status, 1);
    EXPECT_EQ(run(runMaterialCommand, {"a.mat", "b.mat"}).status, 1);
    const CommandRun r = run(runMaterialCommand, {"nowhere.mat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nowhere.mat"), std::string::npos) << r.err;
}

}  // namespace
