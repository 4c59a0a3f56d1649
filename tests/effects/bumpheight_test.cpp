// The bumpheight effect, which turns a picture's luminance into a bump map
// (slopes in red and green, the height in blue): drawn on a hidden GL context
// into a 128 x 64 frame buffer object and read back, and its missing-variable
// stop through the real player.
#include "effects/bumpheight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "tests/effects/effect_fixture.h"
#include "tests/gfx/image_files.h"
#include "tests/support/demo_dir.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using effect_test::Rgba;

constexpr int kWidth = effect_test::EffectFixture::kWidth;
constexpr int kHeight = effect_test::EffectFixture::kHeight;
constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;

// A flat-coloured PNG of width x height.
std::vector<unsigned char> flatPng(int width, int height, const Rgba& c) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                 static_cast<unsigned char>(c.b), 255});
    return test_images::encodeRgbaPng(width, height, rgba);
}

class BumpHeightRender : public effect_test::EffectFixture {
protected:
    // An effect active 0 to 10 s writing `textureOut` into outNames.
    std::unique_ptr<Effect> makeWithOut(const char* kind, const char* file, const std::string& script,
                                        std::vector<std::string> outNames) {
        return make(kind, file, script, 0.0f, 10.0f, {}, std::move(outNames));
    }
};

std::string bumpScript(const std::string& textureIn) {
    return textureIn + "\n";
}

// (0.5, 0.5, luminance, 0) over the whole viewport for a flat input,
// whether it comes from a texture or from the screen.
TEST_F(BumpHeightRender, OfAFlatPictureIsItsLuminance) {
    const Rgba colours[] = {{200, 50, 100}, {0, 0, 0}, {255, 255, 255}, {10, 240, 30}};
    struct Source {
        const char* name;
        std::string declaration;
    };
    const Source sources[] = {
        {"texture", "texture textureIn = textureLoad(\"flat_in.png\", \"flatIn\");"},
        {"screenByName", "string textureIn = \"screen\";"},
        {"emptyMeansScreen", "string textureIn;"},
    };
    for (const Source& source : sources) {
        for (const Rgba& colour : colours) {
            SCOPED_TRACE(std::string(source.name) + " " + testing::PrintToString(colour));
            deleteAllTextures();
            createSharedTextures();
            textureCreate(false, 0, "bumpOut", 0, nullptr, GL_RGBA);
            dir.write("flat_in.png", flatPng(8, 8, colour));
            fill(colour);
            auto effect = makeWithOut("bumpheight", "bump.fx", bumpScript(source.declaration), {"bumpOut"});
            effect->render(1.0f, 0.02f);
            const auto frame = readFrame();
            const int luminance = static_cast<int>(std::lround(0.299 * colour.r + 0.587 * colour.g + 0.114 * colour.b));
            int mismatches = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const Rgba p = at(frame, x, y);
                    if (std::abs(p.r - 128) > 1 || std::abs(p.g - 128) > 1 || std::abs(p.b - luminance) > 1 || p.a != 0)
                        if (++mismatches == 1) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << p;
                }
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(readTexture("bumpOut"), frame);
        }
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// A luminance step gives a band of full slope four output pixels either side
// of it, and 0.5 elsewhere. The pictures are as large as the render size, so
// the step lies exactly between two pixel columns (rows).
TEST_F(BumpHeightRender, SlopesAreSampledFourOutputPixelsAway) {
    struct Case {
        const char* name;
        bool vertical;     // a step between columns (else between rows)
        bool brightFirst;  // bright left (bottom), dark right (top)
        int outputWidth;   // output size: the sampling distance is 4 of its pixels
        int outputHeight;
        int bandFirst, bandLast;  // columns (rows) at full slope
        int bandValue;            // red (green) there
    };
    const Case cases[] = {
        // 4 / 256 of 128 columns = 2 columns either side of the step at 64.
        {"risingToTheRight", true, false, 256, 128, 62, 65, 0},
        {"fallingToTheRight", true, true, 256, 128, 62, 65, 255},
        {"widerOutputNarrowerBand", true, false, 512, 128, 63, 64, 0},
        // 4 / 128 of 64 rows = 2 rows either side of the step at 32.
        {"fallingUpwards", false, true, 256, 128, 30, 33, 255},
        {"risingUpwards", false, false, 256, 128, 30, 33, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteAllTextures();
        createSharedTextures();
        g_renderGeometry.outputWidth = c.outputWidth;
        g_renderGeometry.outputHeight = c.outputHeight;
        // PNG rows top first become texture rows bottom first: file row y is frame row y.
        std::vector<unsigned char> rgba;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool first = c.vertical ? x < kWidth / 2 : y < kHeight / 2;
                const unsigned char v = first == c.brightFirst ? 255 : 0;
                rgba.insert(rgba.end(), {v, v, v, 255});
            }
        }
        dir.write("step.png", test_images::encodeRgbaPng(kWidth, kHeight, rgba));
        auto effect = make("bumpheight", "bump.fx", bumpScript("texture textureIn = textureLoad(\"step.png\");"));
        effect->render(1.0f, 0.02f);
        const auto frame = readFrame();
        const int across = c.vertical ? kWidth : kHeight;
        for (int i = 0; i < across; ++i) {
            const Rgba p = c.vertical ? at(frame, i, kHeight / 2) : at(frame, kWidth / 2, i);
            const int slope = c.vertical ? p.r : p.g;
            const int other = c.vertical ? p.g : p.r;
            const bool inBand = i >= c.bandFirst && i <= c.bandLast;
            EXPECT_NEAR(slope, inBand ? c.bandValue : 128, 1) << "at " << i << ": " << p;
            EXPECT_NEAR(other, 128, 1) << "at " << i << ": " << p;
            const bool bright = (i < across / 2) == c.brightFirst;
            EXPECT_EQ(p.b, bright ? 255 : 0) << "at " << i << ": " << p;
        }
    }
}

TEST_F(BumpHeightRender, OfAnUnknownTextureIsFlatBlack) {
    fill({255, 255, 255});
    auto effect = make("bumpheight", "bump.fx", bumpScript("string textureIn = \"nothing\";"));
    effect->render(1.0f, 0.02f);
    const Rgba p = at(readFrame(), kCentreX, kCentreY);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_EQ(p.b, 0);
}

TEST_F(BumpHeightRender, StopsWithoutTextureIn) {
    auto effect = make("bumpheight", "bump.fx", "float unrelated;\n");
    effect->render(1.0f, 0.02f);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
    EXPECT_EQ(messages[0].text, "Missing variable  \n texture textureIn\n\n from\n bump.fx\n\n");
}

// [SECTION] Through the player

TEST(BumpHeightPlayer, MissingTextureInEndsTheDemo) {
    testing_support::TempDir dir;
    testing_support::writeTestDemo(dir, "name=bump.fx start=0 end=10\n");
    dir.write("bump.fx", "code = bumpheight\nfloat unrelated;\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Missing variable  \n texture textureIn\n\n from\n bump.fx\n\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
