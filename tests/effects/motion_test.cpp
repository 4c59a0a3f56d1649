// The motion effect: velocity, colour and blur passes drawn on a hidden GL
// context into the fixture's frame buffer object and read back; the morph,
// the twist and meshes of differing vertex counts; its missing-variable
// stops; a small demo through the player; and a golden frame of the demo's
// mask scene.
//
// The golden image is tests/effects/golden/motion.png; after an intended
// change of the effect or of demo/tovrik/fx/motion/mask.fx, rewrite it by
// running this test with UPDATE_GOLDEN=1 and look at it.
#include "effects/motion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using effect_test::Rgba;
using lit_mesh_test::Declarations;

// A white square lit from the viewer on black, not moving, no blur.
Declarations motionDeclarations() {
    Declarations d{
        {"use16", "int use16;"},
        {"motionTimeStep", "float motionTimeStep = 0.1;"},
    };
    d.append(lit_mesh_test::cameraDeclarations());
    d.set("animFactor", "float animFactor = 1;");
    d.append(lit_mesh_test::twistDeclarations());
    d.append(lit_mesh_test::placementDeclarations());
    d.set("motionVelocityScale", "float motionVelocityScale = 2;");
    d.set("backColor", "vec3 backColor;");
    d.append(lit_mesh_test::phongDeclarations());
    d.set("motionBlurScale", "float motionBlurScale = 0.2;");
    return d;
}

class MotionRender : public effect_test::EffectFixture {
protected:
    // About 21 pixels a unit across, 18.5 up; the centre of the frame.
    static constexpr int kCentreX = 64;
    static constexpr int kCentreY = 32;
    static constexpr int kPixelsPerUnitX = 21;
    static constexpr int kPixelsPerUnitY = 18;

    void SetUp() override {
        EffectFixture::SetUp();
        lit_mesh_test::writeFlatPictures(dir);
        writeShapes({{0.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}});
    }

    // The open (A) and the closed (B) shape as squares around the centres.
    void writeShapes(const std::vector<Vec3>& open, const std::vector<Vec3>& closed) {
        dir.write("tovrik/meshes/naamari_meta_open.lwo", lit_mesh_test::squaresLwo(open));
        dir.write("tovrik/meshes/naamari_meta_close2.lwo", lit_mesh_test::squaresLwo(closed));
    }

    std::unique_ptr<Effect> makeMotion(const Declarations& d, const std::string& omit = "") {
        return make("motion", "motion.fx", d.script(omit));
    }

    std::vector<unsigned char> renderAt(const Declarations& d, float time) {
        auto effect = makeMotion(d);
        bindFrame();
        effect->render(time, 0.02f);
        return readFrame();
    }

    static bool lit(const std::vector<unsigned char>& frame, float x, float y) {
        return brightness(at(frame, kCentreX + static_cast<int>(x * kPixelsPerUnitX),
                             kCentreY + static_cast<int>(y * kPixelsPerUnitY))) > 300;
    }

    // Pixels of row y between a fifth and four fifths of full, and the
    // columns they lie in.
    static std::vector<int> halfLitColumns(const std::vector<unsigned char>& frame, int y, int full) {
        std::vector<int> columns;
        for (int x = 0; x < kWidth; ++x) {
            const int r = at(frame, x, y).r;
            if (r > full / 5 && r < full * 4 / 5) columns.push_back(x);
        }
        return columns;
    }
};

// Moving right, the square's trailing (left) part is smeared into the dark
// it left; its leading edge and its top and bottom stay sharp. At rest no
// pixel is smeared.
TEST_F(MotionRender, AMovingMeshLeavesABlurTrailAndAStillOneNone) {
    Declarations still = motionDeclarations();
    const auto rest = renderAt(still, 1.0f);
    const int full = at(rest, kCentreX, kCentreY).r;
    ASSERT_GT(full, 150);
    EXPECT_TRUE(halfLitColumns(rest, kCentreY, full).empty());

    Declarations moving = motionDeclarations();
    moving.set("meshPos", "vec3 meshPos = vec3(time * 2 - 2, 0, 0);");  // 0 at time 1, 0.2 units per pass
    moving.set("motionBlurScale", "float motionBlurScale = 0.1;");      // a smear of 5 of the 12 pixels
    auto effect = makeMotion(moving);
    bindFrame();
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    const std::vector<int> smeared = halfLitColumns(frame, kCentreY, full);
    EXPECT_GE(smeared.size(), 3u);
    for (int x : smeared) EXPECT_LT(x, kCentreX) << "smear on the leading side at " << x;
    // Across the motion: the top edge stays sharp.
    int halfLitRows = 0;
    for (int y = 0; y < kHeight; ++y) {
        const int r = at(frame, kCentreX + 3, y).r;
        halfLitRows += r > full / 5 && r < full * 4 / 5;
    }
    EXPECT_LE(halfLitRows, 1);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The first velocity pass has nothing to compare with: zero motion (0.5
// grey). The second one encodes motion to the right as red below 0.5.
TEST_F(MotionRender, VelocityPassesEncodeScreenMotionAroundGrey) {
    Declarations moving = motionDeclarations();
    moving.set("meshPos", "vec3 meshPos = vec3(time * 2 - 2, 0, 0);");
    auto effect = makeMotion(moving);
    bindFrame();
    effect->render(1.0f, 0.02f);
    const Rgba a = at(readTexture("motionVelocity0"), kCentreX, kCentreY);
    const Rgba b = at(readTexture("motionVelocity1"), kCentreX, kCentreY);
    const Rgba& still = a.r == 128 ? a : b;
    const Rgba& moved = a.r == 128 ? b : a;
    EXPECT_EQ(still.r, 128);
    EXPECT_EQ(still.g, 128);
    // 0.2 units at distance 3 is 0.195 in clip x; times 2 and encoded:
    // (1 - 0.39) / 2.
    EXPECT_NEAR(moved.r, 78, 3);
    EXPECT_NEAR(moved.g, 128, 1);
    EXPECT_EQ(moved.b, 0);
    // Away from the square both hold the cleared grey.
    EXPECT_EQ(at(readTexture("motionVelocity0"), 2, 2).r, 128);

    // A second frame measures from the last pass of the first: passes at
    // 1.1 and 1.2 each see the square 0.2 units on.
    bindFrame();
    effect->render(1.2f, 0.02f);
    EXPECT_NEAR(at(readTexture("motionVelocity0"), kCentreX + 6, kCentreY).r, 78, 3);
    EXPECT_NEAR(at(readTexture("motionVelocity1"), kCentreX + 6, kCentreY).r, 78, 3);
}

// animFactor 1 shows the open shape, 0 the closed one; beyond them it
// extrapolates.
TEST_F(MotionRender, AnimFactorMorphsBetweenTheShapes) {
    writeShapes({{-1.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}});
    struct Case {
        const char* animFactor;
        float litX;
    };
    const Case cases[] = {{"1", -1.0f}, {"0", 1.0f}, {"0.5", 0.0f}, {"1.5", -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animFactor);
        Declarations d = motionDeclarations();
        d.set("animFactor", std::string("float animFactor = ") + c.animFactor + ";");
        const auto frame = renderAt(d, 1.0f);
        for (float x : {-2.0f, -1.0f, 0.0f, 1.0f}) EXPECT_EQ(lit(frame, x, 0.0f), x == c.litX) << "at " << x;
    }
}

// With both amplitudes 0 the twist is nothing, whatever its frequencies and
// power (a power of 0 or below included); a quarter turn about z carries
// the square from the right to the top.
TEST_F(MotionRender, TwistTurnsAboutItsAxisAndZeroAmplitudeDrawsThePlainMorph) {
    writeShapes({{1.0f, 0.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f}});
    const auto plain = renderAt(motionDeclarations(), 1.0f);
    EXPECT_TRUE(lit(plain, 1.0f, 0.0f));
    for (const char* power : {"1", "0", "0 - 2"}) {
        SCOPED_TRACE(power);
        Declarations d = motionDeclarations();
        d.set("twistPow", std::string("float twistPow = ") + power + ";");
        d.set("twistX", "float twistX = 3;");
        d.set("twistTimeX", "float twistTimeX = 1.3;");
        d.set("twistY", "float twistY = 2;");
        d.set("twistTimeY", "float twistTimeY = 0.7;");
        EXPECT_EQ(renderAt(d, 1.0f), plain);
    }
    // sin(time * pi/2) is 1 at time 1: the angle is twistMulY.
    Declarations quarter = motionDeclarations();
    quarter.set("motionTimeStep", "float motionTimeStep;");
    quarter.set("twistTimeY", "float twistTimeY = 1.5707964;");
    quarter.set("twistMulY", "float twistMulY = 1.5707964;");
    const auto turned = renderAt(quarter, 1.0f);
    EXPECT_FALSE(lit(turned, 1.0f, 0.0f));
    EXPECT_TRUE(lit(turned, 0.0f, 1.0f));
}

// The open shape has one square more or one less than the closed one: the
// morph runs where both have the vertex; a vertex only one has stays at
// that shape's position, and nothing is read past either mesh.
TEST_F(MotionRender, ShapesOfDifferentVertexCountsMorphWhereTheyOverlap) {
    struct Case {
        const char* name;
        std::vector<Vec3> open;
        std::vector<Vec3> closed;
        std::vector<Vec2> litAt;
        std::vector<Vec2> darkAt;
    };
    const Case cases[] = {
        {"closedHasFewer",
         {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
         {{-1.0f, 1.0f, 0.0f}},
         {{-1.0f, 1.0f}, {1.0f, 0.0f}},
         {{-1.0f, 0.0f}}},
        {"closedHasMore",
         {{-1.0f, 0.0f, 0.0f}},
         {{-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
         {{-1.0f, 1.0f}},
         {{-1.0f, 0.0f}, {1.0f, 0.0f}}},
        {"closedIsEmpty", {{-1.0f, 0.0f, 0.0f}}, {}, {{-1.0f, 0.0f}}, {{1.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeShapes(c.open, c.closed);
        Declarations d = motionDeclarations();
        d.set("animFactor", "float animFactor = 0;");
        const auto frame = renderAt(d, 1.0f);
        for (const Vec2& p : c.litAt) EXPECT_TRUE(lit(frame, p.x, p.y)) << p.x << ", " << p.y;
        for (const Vec2& p : c.darkAt) EXPECT_FALSE(lit(frame, p.x, p.y)) << p.x << ", " << p.y;
    }
}

TEST_F(MotionRender, TheSameTimeGivesTheSameFrame) {
    Declarations d = motionDeclarations();
    d.set("meshPos", "vec3 meshPos = vec3(time * 2 - 2, 0, 0);");
    d.set("twistMulX", "float twistMulX = 0.4;");
    d.set("twistTimeX", "float twistTimeX = 1;");
    const auto first = renderAt(d, 1.0f);
    EXPECT_GT(litPixels(first), 100);
    EXPECT_EQ(renderAt(d, 1.0f), first);
}

// What was in the frame buffer is replaced; textureOut gets the result.
TEST_F(MotionRender, ReplacesTheFrameAndCopiesIntoTextureOut) {
    textureCreate(false, 0, "motionOut", 0, nullptr, GL_RGBA);
    Declarations d = motionDeclarations();
    d.set("backColor", "vec3 backColor = vec3(0, 0, 0.5);");
    auto effect = make("motion", "motion.fx", d.script(), 0.0f, 10.0f, {}, {"motionOut"});
    bindFrame();
    fill({255, 0, 0, 255});
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    EXPECT_EQ(at(frame, 2, 2).r, 0);
    EXPECT_NEAR(at(frame, 2, 2).b, 128, 1);
    EXPECT_EQ(readTexture("motionOut"), frame);
}

TEST_F(MotionRender, RestoresTheGlStateItChanges) {
    auto effect = makeMotion(motionDeclarations());
    bindFrame();
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    lit_mesh_test::GlState::setUnusual(kWidth, kHeight);
    const auto before = lit_mesh_test::GlState::read();
    effect->render(1.0f, 0.02f);
    const auto after = lit_mesh_test::GlState::read();
    EXPECT_EQ(after.describe(), before.describe());
    GLint framebufferAfter = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);
}

TEST_F(MotionRender, EachMissingVariableStopsWithItsMessage) {
    const Declarations d = motionDeclarations();
    for (const std::string& name : d.names()) {
        SCOPED_TRACE(name);
        std::string type = "float";
        if (name == "use16" || name == "setCamera") type = "int";
        if (name == "textureMesh" || name == "textureMeshBumpHeight") type = "texture";
        messages.clear();
        fatalEnds = 0;
        auto effect = makeMotion(d, name);
        bindFrame();
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(type, name, "motion.fx"));
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

void writeSquareDemo(const testing_support::TempDir& dir, const std::string& script) {
    testing_support::writeTestDemo(dir, "name=motion.fx start=0 end=10\n");
    lit_mesh_test::writeFlatPictures(dir);
    dir.write("tovrik/meshes/naamari_meta_open.lwo", lit_mesh_test::squaresLwo({{0.0f, 0.0f, 0.0f}}));
    dir.write("tovrik/meshes/naamari_meta_close2.lwo", lit_mesh_test::squaresLwo({{0.0f, 0.0f, 0.0f}}));
    dir.write("motion.fx", "code = motion\n" + script);
}

// A square at rest in the middle of the letterboxed picture: lit, sharp and
// symmetric about the centre; the same frame on a second run.
TEST(MotionPlayer, AStillSquareIsDrawnSharpAndCentred) {
    testing_support::TempDir dir;
    writeSquareDemo(dir, motionDeclarations().script());
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto image = testing_support::readPng(dir.file("frames/frame_000000.png"));
    ASSERT_EQ(image.width, 640);
    const auto red = [&](int x, int y) { return static_cast<int>(image.rgba[(static_cast<size_t>(y) * 640 + x) * 4]); };
    EXPECT_GT(red(320, 240), 150);
    EXPECT_EQ(red(200, 240), 0);
    int litLeft = 0, litRight = 0;
    for (int x = 0; x < 320; ++x) {
        litLeft += red(319 - x, 240) > 60;
        litRight += red(320 + x, 240) > 60;
    }
    EXPECT_NEAR(litLeft, litRight, 1);
    EXPECT_NEAR(litLeft, 31, 2);  // half of 0.6 units at 104 pixels a unit

    const auto first = image.rgba;
    std::filesystem::remove_all(dir.file("frames"));
    ASSERT_EQ(testing_support::capturePlayerFrame(dir.path(), 1.0f).status, 0);
    EXPECT_EQ(testing_support::readPng(dir.file("frames/frame_000000.png")).rgba, first);
}

TEST(MotionPlayer, AMissingVariableEndsTheDemo) {
    testing_support::TempDir dir;
    writeSquareDemo(dir, motionDeclarations().script("motionBlurScale"));
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: " +
                              lit_mesh_test::missingVariableText("float", "motionBlurScale", "motion.fx")),
              std::string::npos)
        << run.output;
}

// The breakdown scene: the golden mask twisting, its eyes shutting on a bell.
TEST(MotionPlayer, MaskSceneMatchesTheGoldenFrame) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    testing_support::TempDir dir;
    std::string error;
    dir.write("tovrik/meshes/naamari_meta_open.lwo", tools::encodeLwo2(tools::maskMesh(false), "mask", error));
    dir.write("tovrik/meshes/naamari_meta_close2.lwo", tools::encodeLwo2(tools::maskMesh(true), "mask", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        if (image.fileName == "tovrik/images/metal.jpg" || image.fileName == "tovrik/images/skin_height.png")
            dir.write(image.fileName, image.bytes);
    dir.write("tovrik/fx/motion/mask.fx", testing_support::readFile(source / "demo/tovrik/fx/motion/mask.fx"));
    testing_support::writeTestDemo(dir, "name=tovrik/fx/motion/mask.fx start=84 end=108\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 100.1f);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "motion", 4));
}

}  // namespace
