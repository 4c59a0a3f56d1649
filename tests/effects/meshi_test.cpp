// The meshi effect: sub-frames drawn on a hidden GL context into the 8-bit
// render target, kept in the ring of "meshiAccum" textures and composed
// onto frame buffer 0 (read back from there); its limits on accumNum and
// accumTimes; its missing-variable stops; a small demo through the player;
// and a golden frame of the demo's head scene.
//
// The golden image is tests/effects/golden/meshi.png; after an intended
// change of the effect or of demo/tovrik/fx/meshi/head.fx, rewrite it by
// running this test with UPDATE_GOLDEN=1 and look at it.
#include "effects/meshi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/render_target.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using effect_test::Rgba;
using lit_mesh_test::Declarations;

// One square of side 0.6 at the origin stands in for the head.
Declarations meshiDeclarations(int accumNum, int accumTimes, int use16 = 1) {
    Declarations d{
        {"accumNum", "int accumNum = " + std::to_string(accumNum) + ";"},
        {"accumTimes", "int accumTimes = " + std::to_string(accumTimes) + ";"},
        {"use16", "int use16 = " + std::to_string(use16) + ";"},
    };
    d.append(lit_mesh_test::cameraDeclarations());
    d.append(lit_mesh_test::phongDeclarations());
    d.set("animFactor", "float animFactor = 1;");
    d.append(lit_mesh_test::twistDeclarations());
    // Left of the centre until time 1.01, right of it from then on: the two
    // sub-frames at 1 and 1.025 see it in two places.
    d.append(lit_mesh_test::placementDeclarations("vec3 meshPos = vec3(unit(time - 1.01) * 2 - 1, 0, 0);"));
    d.set("meshNormalInv", "int meshNormalInv;");
    return d;
}

// The square as the head; the two meshes meshi loads and never draws.
void writeMeshes(const testing_support::TempDir& dir) {
    dir.write("tovrik/meshes/paeae4.lwo", lit_mesh_test::squaresLwo({{0.0f, 0.0f, 0.0f}}));
    for (const char* unused : {"tovrik/meshes/dots.lwo", "tovrik/meshes/naamari_meta_open.lwo"})
        dir.write(unused, lit_mesh_test::squaresLwo({{5.0f, 5.0f, 0.0f}}));
}

class MeshiRender : public effect_test::EffectFixture {
protected:
    // Screen columns of the square at meshPos.x -1 and +1 (about 21 pixels
    // a unit), and its row.
    static constexpr int kLeftX = 43;
    static constexpr int kRightX = 85;
    static constexpr int kRowY = 32;

    void SetUp() override {
        EffectFixture::SetUp();
        if (g_byteTarget.framebuffer == 0 || g_byteTarget.width != kWidth || g_byteTarget.height != kHeight)
            createRenderTargets();
        lit_mesh_test::writeFlatPictures(dir);
        writeMeshes(dir);
        fillWindow({0, 0, 0, 0});
    }

    void TearDown() override {
        bindFrame();
        EffectFixture::TearDown();
    }

    // meshi composes onto frame buffer 0, the hidden window.
    static void fillWindow(const Rgba& c) {
        bindDefaultFramebuffer();
        glViewport(0, 0, kWidth, kHeight);
        fill(c);
    }
    static std::vector<unsigned char> readWindow() {
        bindDefaultFramebuffer();
        return readFrame();
    }

    std::unique_ptr<Effect> makeMeshi(const Declarations& d, const std::string& omit = "") {
        return make("meshi", "meshi.fx", d.script(omit));
    }

    static int frameCount(Effect& effect) {
        const Variable* frame = findVariable(effect.variables, "frame");
        return frame && frame->ints ? frame->ints[0] : -1;
    }
};

TEST_F(MeshiRender, OneSubFrameIsDrawnWhole) {
    auto effect = makeMeshi(meshiDeclarations(1, 1));
    effect->render(1.0f, 0.02f);
    const auto frame = readWindow();
    EXPECT_GT(at(frame, kLeftX, kRowY).r, 200);
    EXPECT_EQ(brightness(at(frame, kRightX, kRowY)), 0);
    EXPECT_EQ(brightness(at(frame, 2, 2)), 0);
    EXPECT_GT(at(readTexture("meshiAccum0"), kLeftX, kRowY).r, 200);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// Sub-frames at t and t + 0.025 see the square in two places; the ring of
// two averages them into two half-bright copies.
TEST_F(MeshiRender, TwoSubFramesGiveTwoHalfBrightCopies) {
    auto single = makeMeshi(meshiDeclarations(1, 1));
    single->render(1.0f, 0.02f);
    const int full = at(readWindow(), kLeftX, kRowY).r;
    ASSERT_GT(full, 200);

    auto effect = makeMeshi(meshiDeclarations(2, 2));
    effect->render(1.0f, 0.02f);
    const auto frame = readWindow();
    for (int x : {kLeftX, kRightX}) {
        SCOPED_TRACE(x);
        const Rgba copy = at(frame, x, kRowY);
        EXPECT_NEAR(copy.r, full / 2, 2);
        EXPECT_NEAR(copy.g, copy.r, 1);
    }
    EXPECT_EQ(brightness(at(frame, (kLeftX + kRightX) / 2, kRowY)), 0);
    // Each ring texture holds one of the two places.
    const auto ring0 = readTexture("meshiAccum0");
    const auto ring1 = readTexture("meshiAccum1");
    EXPECT_NE(brightness(at(ring0, kLeftX, kRowY)) > 0, brightness(at(ring1, kLeftX, kRowY)) > 0);
    EXPECT_NE(brightness(at(ring0, kRightX, kRowY)) > 0, brightness(at(ring1, kRightX, kRowY)) > 0);
    // Sub-frames run the script; prepare ran it once.
    EXPECT_EQ(frameCount(*effect), 3);
}

// With a ring of four and two sub-frames a frame, half the composite comes
// from the frame before.
TEST_F(MeshiRender, TheRingReachesBackIntoTheFrameBefore) {
    Declarations d = meshiDeclarations(4, 2);
    d.set("meshPos", "vec3 meshPos = vec3(unit(time - 2) * 2 - 1, 0, 0);");
    auto effect = makeMeshi(d);
    effect->render(1.0f, 0.02f);
    effect->render(1.0f, 0.02f);  // the whole ring on the left
    const int left = at(readWindow(), kLeftX, kRowY).r;
    effect->render(3.0f, 0.02f);  // two sub-frames on the right
    const auto frame = readWindow();
    EXPECT_NEAR(at(frame, kLeftX, kRowY).r, left / 2, 2);
    EXPECT_NEAR(at(frame, kRightX, kRowY).r, left / 2, 2);
}

// accumTimes is read before the sub-frames run the script, so the value a
// render uses is the one the previous run left.
TEST_F(MeshiRender, NoSubFrameLeavesTheRingAsItWas) {
    Declarations d = meshiDeclarations(2, 2);
    d.set("accumTimes", "int accumTimes = linearOff(time - 5, 0.001) * 2;");   // 2 before time 5, then 0
    d.set("meshPos", "vec3 meshPos = vec3(unit(time - 6.5) * 2 - 1, 0, 0);");  // moves right at 6.5
    auto effect = makeMeshi(d);
    effect->render(1.0f, 0.02f);
    effect->render(6.0f, 0.02f);  // still two sub-frames; the script now says none
    const auto before = readWindow();
    const auto ring0 = readTexture("meshiAccum0");
    const auto ring1 = readTexture("meshiAccum1");
    const int frames = frameCount(*effect);
    ASSERT_GT(at(before, kLeftX, kRowY).r, 200);

    fillWindow({0, 0, 255, 0});
    effect->render(7.0f, 0.02f);
    EXPECT_EQ(readWindow(), before);  // composed again from the untouched ring
    EXPECT_EQ(readTexture("meshiAccum0"), ring0);
    EXPECT_EQ(readTexture("meshiAccum1"), ring1);
    EXPECT_EQ(frameCount(*effect), frames);  // the script did not run
}

// use16 composes in the cleared float target and replaces the window's
// picture; without it the ring is added onto what the window holds. Either
// way a frame does not keep the sums of earlier frames.
TEST_F(MeshiRender, Use16ReplacesWhatWasDrawnBefore) {
    struct Case {
        const char* name;
        int use16;
        int background;  // blue where no square is
    };
    const Case cases[] = {{"use16", 1, 0}, {"straightOntoTheWindow", 0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = makeMeshi(meshiDeclarations(2, 2, c.use16));
        int firstRed = 0;
        for (int run = 0; run < 3; ++run) {
            fillWindow({0, 0, 200, 0});
            effect->render(1.0f, 0.02f);
            if (run == 0) firstRed = at(readWindow(), kLeftX, kRowY).r;
        }
        const auto frame = readWindow();
        EXPECT_EQ(at(frame, 2, 2).b, c.background);
        EXPECT_EQ(at(frame, (kLeftX + kRightX) / 2, kRowY).b, c.background);
        const Rgba square = at(frame, kLeftX, kRowY);
        EXPECT_GT(square.r, 90);
        EXPECT_EQ(square.r, firstRed) << "composites of earlier frames piled up";
        EXPECT_GE(square.b, c.background);
    }
}

TEST_F(MeshiRender, RingSizeAndSubFrameCountAreLimited) {
    struct Case {
        const char* name;
        int accumNum;
        int accumTimes;
        int ringTextures;  // made by prepare
        int subFrames;     // script runs in one render
    };
    const Case cases[] = {
        {"noRing", 0, 1, 1, 1},
        {"negativeRing", -7, 1, 1, 1},
        {"hugeRing", 1000000, 1, kMaxRingTextures, 1},
        {"negativeSubFrames", 1, -3, 1, 0},
        {"hugeSubFrames", 2, 1000000, 2, kMaxRingSubFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteAllTextures();
        createSharedTextures();
        auto effect = makeMeshi(meshiDeclarations(c.accumNum, c.accumTimes));
        EXPECT_NE(findTexture(ringTextureName(c.ringTextures - 1)), nullptr);
        EXPECT_EQ(findTexture(ringTextureName(c.ringTextures)), nullptr);
        const int before = frameCount(*effect);
        effect->render(1.0f, 0.02f);
        EXPECT_EQ(frameCount(*effect) - before, c.subFrames);
        if (c.subFrames > 0) {
            EXPECT_GE(meshiRingIndex(), 0);
            EXPECT_LT(meshiRingIndex(), c.ringTextures);
        }
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The ring index is shared: a meshi with a smaller ring that finds it beyond
// its own end wraps to 0 and never writes or reads a texture it lacks.
TEST_F(MeshiRender, ASmallerRingWrapsTheSharedIndex) {
    auto large = makeMeshi(meshiDeclarations(8, 1));
    for (int i = 0; i < 8 && meshiRingIndex() != 7; ++i) large->render(1.0f, 0.02f);
    ASSERT_EQ(meshiRingIndex(), 7);
    auto small = makeMeshi(meshiDeclarations(2, 1));
    small->render(1.0f, 0.02f);
    EXPECT_EQ(meshiRingIndex(), 0);

    // A ring texture that is gone is skipped, not drawn from.
    std::erase_if(g_textureRegistry.textures, [](const Texture& t) { return t.name == "meshiAccum1"; });
    small->render(1.0f, 0.02f);
    EXPECT_EQ(meshiRingIndex(), 1);
    EXPECT_EQ(fatalEnds, 0);
}

TEST_F(MeshiRender, TheSameTimeGivesTheSameFrame) {
    std::vector<unsigned char> frames[2];
    for (auto& frame : frames) {
        auto effect = makeMeshi(meshiDeclarations(3, 3));
        effect->render(1.0f, 0.02f);
        frame = readWindow();
    }
    EXPECT_GT(litPixels(frames[0]), 0);
    EXPECT_EQ(frames[0], frames[1]);
}

// Normals turned inwards are lit from behind: the square goes dark.
TEST_F(MeshiRender, MeshNormalInvTurnsTheLightingAway) {
    Declarations d = meshiDeclarations(1, 1);
    d.set("meshNormalInv", "int meshNormalInv = 1;");
    auto effect = makeMeshi(d);
    effect->render(1.0f, 0.02f);
    EXPECT_LT(at(readWindow(), kLeftX, kRowY).r, 20);
}

// Composing leaves frame buffer 0 bound; everything else comes back.
TEST_F(MeshiRender, RestoresTheGlStateItChanges) {
    for (int use16 : {0, 1}) {
        SCOPED_TRACE(use16);
        auto effect = makeMeshi(meshiDeclarations(2, 2, use16));
        bindDefaultFramebuffer();
        lit_mesh_test::GlState::setUnusual(kWidth / 2, kHeight / 2);
        const auto before = lit_mesh_test::GlState::read();
        effect->render(1.0f, 0.02f);
        const auto after = lit_mesh_test::GlState::read();
        EXPECT_EQ(after.describe(), before.describe());
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        EXPECT_EQ(framebuffer, 0);
    }
}

TEST_F(MeshiRender, EachMissingVariableStopsWithItsMessage) {
    const Declarations d = meshiDeclarations(1, 1);
    for (const std::string& name : d.names()) {
        SCOPED_TRACE(name);
        std::string type = "float";
        if (name == "accumNum" || name == "accumTimes" || name == "use16" || name == "setCamera" ||
            name == "meshNormalInv")
            type = "int";
        if (name == "textureMesh" || name == "textureMeshBumpHeight") type = "texture";
        messages.clear();
        fatalEnds = 0;
        auto effect = makeMeshi(d, name);
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(type, name, "meshi.fx"));
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

void writeSquareDemo(const testing_support::TempDir& dir) {
    testing_support::writeTestDemo(dir, "name=meshi.fx start=0 end=10\n");
    lit_mesh_test::writeFlatPictures(dir);
    writeMeshes(dir);
    dir.write("meshi.fx", "code = meshi\n" + meshiDeclarations(2, 2).script());
}

// 640 x 480 shows the 512 x 256 render letterboxed: 360 rows of picture
// from row 60. The two half-bright squares sit left and right of the
// centre, mirror images of each other.
TEST(MeshiPlayer, TwoSubFramesShowTwoMirroredHalfBrightSquares) {
    testing_support::TempDir dir;
    writeSquareDemo(dir);
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto image = testing_support::readPng(dir.file("frames/frame_000000.png"));
    ASSERT_EQ(image.width, 640);
    const auto red = [&](int x, int y) { return static_cast<int>(image.rgba[(static_cast<size_t>(y) * 640 + x) * 4]); };
    const int left = red(320 - 104, 240);
    const int right = red(319 + 104, 240);
    EXPECT_GT(left, 90);
    EXPECT_LT(left, 140);
    EXPECT_NEAR(left, right, 2);
    EXPECT_EQ(red(320, 240), 0);
    EXPECT_EQ(red(20, 240), 0);
    EXPECT_EQ(red(320, 100), 0);

    // The same frame again on a second run.
    const auto first = image.rgba;
    std::filesystem::remove_all(dir.file("frames"));
    ASSERT_EQ(testing_support::capturePlayerFrame(dir.path(), 1.0f).status, 0);
    EXPECT_EQ(testing_support::readPng(dir.file("frames/frame_000000.png")).rgba, first);
}

TEST(MeshiPlayer, AMissingVariableEndsTheDemo) {
    testing_support::TempDir dir;
    writeSquareDemo(dir);
    dir.write("meshi.fx", "code = meshi\n" + meshiDeclarations(2, 2).script("meshRot"));
    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(
        run.output.find("RUNTIME EFFECT ERROR: " + lit_mesh_test::missingVariableText("float", "meshRot", "meshi.fx")),
        std::string::npos)
        << run.output;
}

// The groove-with-lead scene: the marble head in mid-turn, smeared.
TEST(MeshiPlayer, HeadSceneMatchesTheGoldenFrame) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    testing_support::TempDir dir;
    std::string error;
    dir.write("tovrik/meshes/paeae4.lwo", tools::encodeLwo2(tools::headMesh(), "head", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        if (image.fileName.find("marble") != std::string::npos) dir.write(image.fileName, image.bytes);
    dir.write("tovrik/fx/meshi/head.fx", testing_support::readFile(source / "demo/tovrik/fx/meshi/head.fx"));
    testing_support::writeTestDemo(dir, "name=tovrik/fx/meshi/head.fx start=52 end=84\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 66.1f);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "meshi", 4));
}

}  // namespace
