// The twist effect: the three bending formulas as pieces (bounded by their
// amplitude, the silent shapes, an unknown mode), the smoothed spectrum
// they read, the shared ring index and tint; then renders on a hidden GL
// context (the tube lit in the ring, the composite replacing the frame), the
// missing-variable stops, and the bundled peak scene through the player
// (the same frames on two runs, and a golden frame).
#include "effects/twist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "effects/accumulation_ring.h"
#include "gfx/render_target.h"
#include "platform/music.h"
#include "script/builtins.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"

namespace {

using lit_mesh_test::Declarations;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rest points of the generated tube.
std::vector<Vec3> tubeRestPoints() {
    Mesh tube;
    buildBoxTube(tube, 48, 2.0f, 1.0f, 4, 4, {1.0f, 1.0f, 1.0f});
    std::vector<Vec3> points;
    for (const MeshVertex& vertex : tube.vertices) points.push_back(vertex.basePosition);
    return points;
}

// A spectrum that has settled on `level` in every bin.
SmoothedSpectrum settledSpectrum(float level) {
    SmoothedSpectrum spectrum;
    std::vector<float> raw(kSpectrumValues, level);
    for (int i = 0; i < 2000; ++i) spectrum.update(raw.data());
    return spectrum;
}

// [SECTION] Pieces

TEST(TwistSpectrum, FiltersFourTapsAndFollowsAStepByTwoAndAHalfPercent) {
    SmoothedSpectrum spectrum;
    std::vector<float> raw(kSpectrumValues, 0.0f);
    raw[10] = 6.0f;
    spectrum.update(raw.data());
    // Bin 10 reaches F_7 (weight 1/6), F_8 and F_9 (1/3) and F_10 (1/6).
    EXPECT_FLOAT_EQ(spectrum.filtered(7), 1.0f);
    EXPECT_FLOAT_EQ(spectrum.filtered(8), 2.0f);
    EXPECT_FLOAT_EQ(spectrum.filtered(9), 2.0f);
    EXPECT_FLOAT_EQ(spectrum.filtered(10), 1.0f);
    EXPECT_EQ(spectrum.filtered(11), 0.0f);
    EXPECT_FLOAT_EQ(spectrum.filteredSum(1024), 6.0f);

    // A step from 0 to 1: each update closes 2.5 % of what is left.
    spectrum.reset();
    std::fill(raw.begin(), raw.end(), 1.0f);
    float expected = 0.0f;
    for (int update = 0; update < 40; ++update) {
        spectrum.update(raw.data());
        expected += (1.0f - expected) * 0.025f;
        ASSERT_NEAR(spectrum.smoothed(100), expected, 1e-6f) << update;
    }
    EXPECT_NEAR(spectrum.smoothed(0), 1.0f - std::pow(0.975f, 40.0f), 1e-5f);
    // Beyond the filtered bins nothing moves.
    EXPECT_EQ(spectrum.smoothed(kFilteredValues), 0.0f);
    EXPECT_EQ(spectrum.smoothed(kSpectrumValues - 1), 0.0f);
}

TEST(TwistSpectrum, BrokenValuesCountAsSilenceOrTheCap) {
    SmoothedSpectrum spectrum;
    std::vector<float> raw(kSpectrumValues, kNaN);
    raw[4] = std::numeric_limits<float>::infinity();
    raw[8] = 1e30f;
    spectrum.update(raw.data());
    EXPECT_EQ(spectrum.raw(0), 0.0f);
    EXPECT_EQ(spectrum.raw(4), 0.0f);
    EXPECT_EQ(spectrum.raw(8), kMaxSpectrumMagnitude);
    for (int i = 0; i < kSpectrumValues; ++i) ASSERT_TRUE(std::isfinite(spectrum.smoothed(i))) << i;
}

TEST(TwistSpectrum, WithoutMusicTheSpectrumIsSilent) {
    platform::setDemoMusic(nullptr);
    SmoothedSpectrum spectrum;
    std::vector<float> raw(kSpectrumValues, 1.0f);
    spectrum.update(raw.data());
    spectrum.fetch();
    for (int i = 0; i < kSpectrumValues; ++i) ASSERT_EQ(spectrum.raw(i), 0.0f) << i;
    EXPECT_NEAR(spectrum.smoothed(5), 0.025f * 0.975f, 1e-6f);
}

TEST(TwistSpectrum, BinsAreTruncatedAndLimited) {
    const struct {
        float position;
        int bin;
    } cases[] = {{0.0f, 0},  {3.99f, 3},      {1024.0f, 1024}, {-0.5f, 0},
                 {-1e9f, 0}, {5000.0f, 2047}, {kNaN, 0},       {std::numeric_limits<float>::infinity(), 2047}};
    for (const auto& c : cases) EXPECT_EQ(spectrumBin(c.position), c.bin) << c.position;
}

TEST(TwistShape, SilenceGivesThePlainShapes) {
    const SmoothedSpectrum silent;
    const float t = 1.7f;
    for (const Vec3& rest : tubeRestPoints()) {
        Vec3 q;
        // Mode 0: only the turn by 0.6 y + t, then the turn about y.
        ASSERT_TRUE(twistShape(0, rest, t, silent, q));
        Vec3 expected{1.5f * rest.x, 0.3f * rest.y, 0.1f * rest.z};
        rotateAxis(expected, 0, 0.6f * rest.y + t);
        rotateAxis(expected, 1, 0.6f * expected.x);
        ASSERT_NEAR(q.x, expected.x, 1e-6f);
        ASSERT_NEAR(q.y, expected.y, 1e-6f);
        ASSERT_NEAR(q.z, expected.z, 1e-6f);
        // Mode 2: the cross-section keeps its size (factor 1) and x its place.
        ASSERT_TRUE(twistShape(2, rest, t, silent, q));
        EXPECT_FLOAT_EQ(q.x, 2.5f * rest.x);
        ASSERT_NEAR(std::hypot(q.y, q.z), std::hypot(0.2f * rest.y, 0.1f * rest.z), 1e-6f);
    }
}

TEST(TwistShape, LoudMusicSwellsModeTwoAndTurnsModeZero) {
    const SmoothedSpectrum loud = settledSpectrum(0.05f);
    const SmoothedSpectrum silent;
    const Vec3 rest{0.5f, 0.5f, 0.5f};  // the end of the tube reads bin 1024
    Vec3 quiet, swollen;
    twistShape(2, rest, 0.0f, silent, quiet);
    twistShape(2, rest, 0.0f, loud, swollen);
    EXPECT_NEAR(std::hypot(swollen.y, swollen.z), std::hypot(quiet.y, quiet.z) * 6.0f, 1e-3f);  // 1 + 100 * 0.05
    twistShape(0, rest, 0.0f, silent, quiet);
    twistShape(0, rest, 0.0f, loud, swollen);
    EXPECT_GT(length(swollen - quiet), 0.01f);
}

// Turns keep lengths, so each formula stays within its scale: mode 0 the
// rest point scaled, mode 1 that times 18 and the wave factor, mode 2 that
// times the swell.
TEST(TwistShape, BentTubeStaysWithinTheFormulasAmplitude) {
    const std::vector<Vec3> rest = tubeRestPoints();
    struct Case {
        int mode;
        float level;  // settled spectrum
    };
    const Case cases[] = {{0, 0.0f}, {0, 1.0f}, {1, 0.0f}, {1, 1.0f}, {2, 0.0f}, {2, 0.02f}, {2, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        const SmoothedSpectrum spectrum = settledSpectrum(c.level);
        for (float t : {0.0f, 0.37f, 5.0f, 1000.0f}) {
            for (const Vec3& p : rest) {
                Vec3 q;
                ASSERT_TRUE(twistShape(c.mode, p, t, spectrum, q));
                float bound = 0.0f;
                if (c.mode == 0) bound = length(Vec3{1.5f * p.x, 0.3f * p.y, 0.1f * p.z});
                if (c.mode == 1) bound = 18.0f * 1.25f * length(Vec3{1.5f * p.x, 0.3f * p.y, 0.1f * p.z});
                if (c.mode == 2) bound = (1.0f + 100.0f * c.level) * length(Vec3{2.5f * p.x, 0.2f * p.y, 0.1f * p.z});
                ASSERT_LE(length(q), bound * 1.0001f + 1e-6f) << p.x << " " << p.y << " " << p.z << " t " << t;
            }
        }
    }
    for (float x : {-1.0f, 0.0f, 0.3f, 7.0f})
        for (float t : {0.0f, 2.0f, 9.0f}) {
            EXPECT_GE(tubeWaveFactor(x, t), 0.25f);
            EXPECT_LE(tubeWaveFactor(x, t), 1.25f);
        }
}

TEST(TwistShape, OtherModesLeaveThePointAlone) {
    const SmoothedSpectrum silent;
    for (int mode : {-1, 3, 1000}) {
        Vec3 q{7.0f, 8.0f, 9.0f};
        EXPECT_FALSE(twistShape(mode, {0.1f, 0.2f, 0.3f}, 1.0f, silent, q));
        EXPECT_EQ(q.x, 7.0f);
    }
}

TEST(AccumulationRing, IndexWrapsAtTheRingAndFromAnywhereOutside) {
    const struct {
        int index, size, next;
    } cases[] = {
        {-1, 4, 0}, {0, 4, 1}, {3, 4, 0}, {7, 2, 0}, {-50, 3, 0}, {0, 1, 0}, {std::numeric_limits<int>::max(), 3, 0}};
    for (const auto& c : cases) {
        int index = c.index;
        EXPECT_EQ(advanceRingIndex(index, c.size), c.next) << c.index << " of " << c.size;
        EXPECT_EQ(index, c.next);
    }
}

TEST(AccumulationRing, TintRunsFromFirstToLastSlotAndARingOfOneTakesTheFirst) {
    const RingTint tint{{1.0f, 0.5f, 0.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.5f}};
    const Vec4 first = ringSlotColour(tint, 0, 4);
    const Vec4 last = ringSlotColour(tint, 3, 4);
    const Vec4 middle = ringSlotColour(tint, 1, 3);
    EXPECT_EQ(first.x, 1.0f);
    EXPECT_EQ(last.z, 1.0f);
    EXPECT_FLOAT_EQ(middle.x, 0.5f);
    EXPECT_FLOAT_EQ(middle.z, 0.5f);
    const Vec4 only = ringSlotColour(tint, 0, 1);
    EXPECT_EQ(only.x, 1.0f);
    EXPECT_EQ(only.z, 0.0f);
    EXPECT_FALSE(std::isnan(only.w));
    EXPECT_FLOAT_EQ(averageRingTint(4).first.w, 0.25f);
}

// [SECTION] Renders

// The tube seen side on from (0, 0, 3), mode 2, made thick so that it
// covers the middle rows.
Declarations twistDeclarations(int accumNum, int accumTimes, int use16, int mode = 2) {
    Declarations d{
        {"accumNum", "int accumNum = " + std::to_string(accumNum) + ";"},
        {"accumTimes", "int accumTimes = " + std::to_string(accumTimes) + ";"},
        {"use16", "int use16 = " + std::to_string(use16) + ";"},
        {"backColor", "vec3 backColor = vec3(0, 0.5, 0);"},
    };
    d.append(lit_mesh_test::cameraDeclarations());
    d.set("mode", "int mode = " + std::to_string(mode) + ";");
    d.set("specLow", "float specLow;");
    d.set("specHigh", "float specHigh;");
    d.append(lit_mesh_test::twistDeclarations());
    d.append(lit_mesh_test::phongDeclarations());
    d.append(lit_mesh_test::placementDeclarations());
    d.set("meshSca", "vec3 meshSca = vec3(1, 6, 12);");
    return d;
}

class TwistRender : public effect_test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        // As the player: the composite's weights then come from the tint alone.
        drawIntoDefaultFramebuffer();
        lit_mesh_test::writeFlatPictures(dir);
        platform::setDemoMusic(nullptr);
        twistSpectrum().reset();
    }
    void TearDown() override {
        bindFrame();
        EffectFixture::TearDown();
    }
    std::unique_ptr<Effect> makeTwist(const Declarations& d, const std::string& omit = "") {
        return make("twist", "twist.fx", d.script(omit));
    }
    static std::vector<unsigned char> readWindow() {
        bindDefaultFramebuffer();
        return readFrame();
    }
};

// Without use16 the sub-frame is drawn into the bound frame buffer and the
// composite replaces it: the blue that was there is gone; the back colour
// (the frame buffer keeps no alpha) and the tube show.
TEST_F(TwistRender, TheRingReplacesWhatTheFrameHeld) {
    auto effect = makeTwist(twistDeclarations(1, 1, 0));
    fill({0, 0, 200, 255});
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    EXPECT_EQ(at(frame, 2, 2).b, 0);
    EXPECT_NEAR(at(frame, 2, 2).g, 128, 1);
    EXPECT_GT(at(frame, 64, 32).r, 100);
    // The ring slot holds the sub-frame as drawn, the back colour included.
    const auto ring = readTexture("meshiAccum0");
    EXPECT_NEAR(at(ring, 2, 2).g, 128, 1);
    EXPECT_GT(at(ring, 64, 32).r, 100);
    EXPECT_EQ(twistRingIndex(), 0);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// With use16 the sum goes through the float target onto frame buffer 0:
// every pixel is the mean of the ring's slots, two of them black after the
// first render, all four drawn after the second.
TEST_F(TwistRender, Use16ComposesTheMeanOfTheRingOntoTheWindow) {
    auto effect = makeTwist(twistDeclarations(4, 2, 1));
    for (int render = 0; render < 2; ++render) {
        SCOPED_TRACE(render);
        effect->render(1.0f + static_cast<float>(render), 0.02f);
        const auto window = readWindow();
        std::vector<std::vector<unsigned char>> ring;
        for (int i = 0; i < 4; ++i) ring.push_back(readTexture(ringTextureName(i).c_str()));
        int drawnSlots = 0;
        for (const auto& slot : ring) drawnSlots += litPixels(slot) > 0;
        EXPECT_EQ(drawnSlots, 2 * (render + 1));
        // Each slot adds its colour times its alpha (GL_SRC_ALPHA) and 1/4.
        int worst = 0;
        for (size_t p = 0; p < window.size(); p += 4) {
            double sum = 0.0;
            for (const auto& slot : ring) sum += slot[p] * (slot[p + 3] / 255.0) / 4.0;
            worst = std::max(worst, std::abs(window[p] - static_cast<int>(std::lround(sum))));
        }
        EXPECT_LE(worst, 2);
        EXPECT_GT(litPixels(window), 100);
    }
}

TEST_F(TwistRender, SubFramesAndRingAreLimitedAndNoSubFrameKeepsTheRing) {
    struct Case {
        const char* name;
        int accumNum, accumTimes;
        int ringTextures, subFrames;
    };
    const Case cases[] = {
        {"noRing", 0, 1, 1, 1},
        {"hugeRing", 1000000, 1, kMaxRingTextures, 1},
        {"noSubFrame", 2, 0, 2, 0},
        {"negativeSubFrames", 2, -5, 2, 0},
        {"hugeSubFrames", 2, 1000000, 2, kMaxRingSubFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteAllTextures();
        createSharedTextures();
        auto effect = makeTwist(twistDeclarations(c.accumNum, c.accumTimes, 0));
        EXPECT_NE(findTexture(ringTextureName(c.ringTextures - 1)), nullptr);
        EXPECT_EQ(findTexture(ringTextureName(c.ringTextures)), nullptr);
        const Variable* frame = findVariable(effect->variables, "frame");
        const int before = frame->ints[0];
        effect->render(1.0f, 0.02f);
        EXPECT_EQ(frame->ints[0] - before, c.subFrames);
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// Each sub-frame steps the smoothed spectrum once; silence keeps it at 0.
TEST_F(TwistRender, EverySubFrameStepsTheSmoothedSpectrum) {
    std::vector<float> raw(kSpectrumValues, 1.0f);
    twistSpectrum().update(raw.data());
    auto effect = makeTwist(twistDeclarations(2, 3, 0));
    effect->render(1.0f, 0.02f);
    EXPECT_NEAR(twistSpectrum().smoothed(3), 0.025f * std::pow(0.975f, 3.0f), 1e-6f);
}

// A mode without a formula draws the tube as the last sub-frame left it.
TEST_F(TwistRender, AnUnknownModeKeepsTheLastShape) {
    Declarations d = twistDeclarations(1, 1, 0);
    d.set("mode", "int mode = unit(time - 2) * 5;");  // 0 before time 2, then 5
    auto effect = make("twist", "twist.fx", d.script());
    effect->render(1.0f, 0.02f);
    const auto& tube = static_cast<twist&>(*effect).tube();
    const std::vector<MeshVertex> before = tube.vertices;
    effect->render(3.0f, 0.02f);
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(tube.vertices[i].position.x, before[i].position.x) << i;
        ASSERT_EQ(tube.vertices[i].position.y, before[i].position.y) << i;
    }
}

TEST_F(TwistRender, TheSameTimeGivesTheSameFrame) {
    std::vector<unsigned char> frames[2];
    for (auto& frame : frames) {
        twistSpectrum().reset();
        auto effect = makeTwist(twistDeclarations(3, 3, 1, 0));
        effect->render(1.0f, 0.02f);
        frame = readWindow();
    }
    EXPECT_GT(litPixels(frames[0]), 0);
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(TwistRender, RestoresTheGlStateItChanges) {
    auto effect = makeTwist(twistDeclarations(2, 2, 0));
    lit_mesh_test::GlState::setUnusual(kWidth / 2, kHeight / 2);
    const auto before = lit_mesh_test::GlState::read();
    effect->render(1.0f, 0.02f);
    EXPECT_EQ(lit_mesh_test::GlState::read().describe(), before.describe());
    // Back to GL's defaults, so that the tests after this one start clean.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(TwistRender, EachMissingVariableStopsWithItsMessage) {
    const Declarations d = twistDeclarations(1, 1, 0);
    for (const std::string& name : d.names()) {
        SCOPED_TRACE(name);
        std::string type = "float";
        if (name == "accumNum" || name == "accumTimes" || name == "use16" || name == "setCamera" || name == "mode")
            type = "int";
        if (name == "textureMesh" || name == "textureMeshBumpHeight") type = "texture";
        messages.clear();
        fatalEnds = 0;
        auto effect = makeTwist(d, name);
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(type, name, "twist.fx"));
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

// The bundled peak scene with its pictures, without music (the spectrum is
// silent, so the frame depends on time alone).
void writePeakDemo(const testing_support::TempDir& dir) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    std::string error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        if (image.fileName.find("metal.jpg") != std::string::npos ||
            image.fileName.find("tiles_height") != std::string::npos)
            dir.write(image.fileName, image.bytes);
    dir.write("tovrik/fx/twist/peak.fx", testing_support::readFile(source / "demo/tovrik/fx/twist/peak.fx"));
    testing_support::writeTestDemo(dir, "name=tovrik/fx/twist/peak.fx start=196 end=228\n");
}

TEST(TwistPlayer, PeakSceneMatchesTheGoldenFrameOnEveryRun) {
    testing_support::TempDir dir;
    writePeakDemo(dir);
    const auto run = testing_support::runPlayer(
        dir.path(), "--capture " + dir.file("frames").string() + " --capture-rate 4 --from 206 --to 207");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000002.png"), "twist", 4));
    std::vector<std::vector<unsigned char>> first;
    for (int i = 0; i < 4; ++i)
        first.push_back(testing_support::readPng(dir.file("frames/frame_00000" + std::to_string(i) + ".png")).rgba);
    std::filesystem::remove_all(dir.file("frames"));
    ASSERT_EQ(testing_support::runPlayer(
                  dir.path(), "--capture " + dir.file("frames").string() + " --capture-rate 4 --from 206 --to 207")
                  .status,
              0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(testing_support::readPng(dir.file("frames/frame_00000" + std::to_string(i) + ".png")).rgba, first[i])
            << i;
}

TEST(TwistPlayer, AMissingVariableEndsTheDemo) {
    testing_support::TempDir dir;
    testing_support::writeTestDemo(dir, "name=twist.fx start=0 end=10\n");
    lit_mesh_test::writeFlatPictures(dir);
    dir.write("twist.fx", "code = twist\n" + twistDeclarations(2, 2, 1).script("mode"));
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: " + lit_mesh_test::missingVariableText("int", "mode", "twist.fx")),
              std::string::npos)
        << run.output;
}

}  // namespace
