// The projectioner effect drawn for real in a hidden GL context: shadows,
// projected pictures, the rendering modes, the light limit; its
// missing-variable stops; the same frame on two player runs; and a golden
// frame of the bundled half-time scene.
#include "effects/projectioner.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/effects/effect_fixture.h"
#include "tests/effects/lathe_scene.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"

namespace {

using effect_test::EffectFixture;
using effect_test::Rgba;
using testing_support::TempDir;

// A receiving wall and a thin caster. The wall is the radius-3 disc turned
// from its rim inwards and stood up facing +z at z = -1, so that its back
// faces the light: it takes shadows and casts none. The caster is the narrow
// column thinned to radius 0.15.
lathe_test::Scene wallScene(const std::string& casterZ, int lights = 1) {
    lathe_test::Scene scene;
    scene.projector = true;
    scene.sorves = casterZ.empty() ? 1 : 2;
    scene.lights = lights;
    scene.profiles = {"wall.txt", "narrow.txt"};
    scene.targets = {"wall.txt", "narrow.txt"};
    scene.extra = "sorvePos[0] = vec3(0, 0, 0 - 1);\nsorveRot[0] = vec3(90, 0, 0);\n";
    if (!casterZ.empty())
        scene.extra += "sorvePos[1] = vec3(0.5, 0, " + casterZ + ");\nsorveSca[1] = vec3(0.3, 1, 0.3);\n";
    return scene;
}

class ProjectionerRender : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        lathe_test::writeSceneFiles(dir);
        dir.write("wall.txt", lathe_test::curveText({{4.5f, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}, {0, 0, 0}, {-1, 0, 0}}));
        // Left half white, right half black.
        std::vector<unsigned char> rgba;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const unsigned char v = x < 8 ? 255 : 0;
                rgba.insert(rgba.end(), {v, v, v, 255});
            }
        dir.write("halves.png", test_images::encodeRgbaPng(16, 16, rgba));
    }

    std::unique_ptr<Effect> makeScene(const lathe_test::Scene& scene) {
        return make("projectioner", "projector.fx", lathe_test::sceneScript(scene));
    }

    // Fills the frame red, renders at time 1 and reads it back; the camera's
    // matrices stay current.
    std::vector<unsigned char> renderFrame(Effect& effect) {
        bindFrame();
        fill({255, 0, 0, 255});
        effect.render(1.0f, 0.02f);
        return readFrame();
    }
};

TEST_F(ProjectionerRender, ACasterDarkensTheReceiverOnlyOnTheFarSideOfTheLight) {
    // The light at (2, 0, 4) looks at (0, 0, -1); a caster at x 0.5, z 1.5
    // throws its shadow to x = -1 on the wall.
    struct Case {
        const char* name;
        std::string casterZ;  // empty: no caster
        bool shadowed;
    };
    const Case cases[] = {
        {"between light and wall", "1.5", true},
        {"behind the wall", "0 - 2", false},
        {"no caster", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lathe_test::Scene scene = wallScene(c.casterZ);
        scene.extra += "lightPos[0] = vec3(2, 0, 4);\nlightLookAt[0] = vec3(0, 0, 0 - 1);\n";
        auto effect = makeScene(scene);
        const auto frame = renderFrame(*effect);
        EXPECT_EQ(pixelAt(frame, {-1.0f, 0, -1}).r, c.shadowed ? 0 : 255);
        EXPECT_EQ(pixelAt(frame, {-1.0f, 2.5f, -1}).r, 255)
            << "above the shadow (the caster reaches y 1, its shadow 2)";
        EXPECT_EQ(pixelAt(frame, {1.0f, 0, -1}).r, 255) << "the other side";
        EXPECT_TRUE(messages.empty()) << lastMessage();
    }
}

TEST_F(ProjectionerRender, ModeZeroShowsThePictureTintedMaskedAndSummedOverAClearedFrame) {
    // The projector sits at the camera: its picture lands on the screen as it is.
    lathe_test::Scene scene = wallScene("");
    scene.extra += "lightColor[0] = vec3(1, 0.5, 0.25);\n";
    std::string script = lathe_test::sceneScript(scene);
    const std::string white = "textureLoad(\"white.png\")";
    script.replace(script.find(white, script.find("lightProjection")), white.size(), "textureLoad(\"halves.png\")");
    auto effect = make("projectioner", "projector.fx", script);
    const auto frame = renderFrame(*effect);
    const Rgba left = pixelAt(frame, {-1.0f, 0, -1});
    EXPECT_NEAR(left.r, 255, 2);
    EXPECT_NEAR(left.g, 128, 2);
    EXPECT_NEAR(left.b, 64, 2);
    EXPECT_EQ(pixelAt(frame, {1.0f, 0, -1}).r, 0) << "the picture's black half";
    // Off the wall nothing is lit: the composite cleared the red frame.
    EXPECT_EQ(at(frame, 0, 0).r, 0);
    EXPECT_EQ(at(frame, kWidth - 1, kHeight - 1).r, 0);
}

TEST_F(ProjectionerRender, RenderingModesAndTheLightLimit) {
    struct Case {
        const char* name;
        int lights;
        std::string extra;
        int red;  // on the wall
    };
    const Case cases[] = {
        // Mode 1: the shaded pass (a quarter of the light) times the picture.
        {"mode 1", 1, "renderingMode = 1;\n", 64},
        {"mode 1, two lights", 2, "renderingMode = 1;\n", 128},
        // Each of four lights adds 51; a fifth and sixth would saturate.
        {"six lights drawn as four", 6,
         "lightColor[0] = vec3(0.2, 0.2, 0.2);\nlightColor[1] = vec3(0.2, 0.2, 0.2);\n"
         "lightColor[2] = vec3(0.2, 0.2, 0.2);\nlightColor[3] = vec3(0.2, 0.2, 0.2);\n"
         "lightColor[4] = vec3(0.2, 0.2, 0.2);\nlightColor[5] = vec3(0.2, 0.2, 0.2);\n",
         204},
        {"no light", 1, "numLights = 0;\n", 0},
        {"negative lights", 1, "numLights = 0 - 2;\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lathe_test::Scene scene = wallScene("", c.lights);
        scene.extra += c.extra;
        auto effect = makeScene(scene);
        const auto frame = renderFrame(*effect);
        EXPECT_NEAR(pixelAt(frame, {0.5f, 0.5f, -1}).r, c.red, 3);
        EXPECT_TRUE(messages.empty()) << lastMessage();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ProjectionerRender, AnotherModeDrawsTheThirdPassPlainAndLeavesTheGlStateAsItWas) {
    lathe_test::Scene scene = wallScene("1.5", 2);
    scene.extra += "renderingMode = 2;\nlightPos[1] = vec3(2, 0, 4);\nlightSize = 0.3;\n";
    auto effect = makeScene(scene);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    GLint viewport[4] = {};
    const auto frame = renderFrame(*effect);
    EXPECT_GT(litPixels(frame), 100);
    EXPECT_TRUE(messages.empty()) << lastMessage();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[3]);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProjectionerRender, TheSameTimeGivesTheSameFrame) {
    lathe_test::Scene scene = wallScene("1.5", 2);
    scene.extra +=
        "renderingMode = 1;\nlightPos[0] = vec3(2, 0, 4);\nlightPos[1] = vec3(0 - 2, 1, 4);\n"
        "sorveAnim[1] = time * 0.2;\nlightSize = 0.3;\n";
    auto first = makeScene(scene);
    const auto one = renderFrame(*first);
    auto second = makeScene(scene);
    const auto two = renderFrame(*second);
    EXPECT_GT(litPixels(one), 100);
    EXPECT_EQ(one, two);
}

TEST_F(ProjectionerRender, AMissingVariableIsNamedWithTheTypeItWasReadAs) {
    std::vector<lathe_test::VariableCase> cases(std::begin(lathe_test::kSorverVariables),
                                                std::end(lathe_test::kSorverVariables));
    cases.push_back({"renderingMode", "int"});
    cases.push_back({"lightLookAt", "float"});
    cases.push_back({"lightProjection", "texture"});
    for (const lathe_test::VariableCase& c : cases) {
        SCOPED_TRACE(c.omit);
        messages.clear();
        fatalEnds = 0;
        lathe_test::Scene scene = wallScene("1.5");
        scene.omit = c.omit;
        // Leave out the scene's own assignments to the variable too.
        std::string extra;
        for (size_t begin = 0, end = 0; begin < scene.extra.size(); begin = end + 1) {
            end = scene.extra.find('\n', begin);
            const std::string line = scene.extra.substr(begin, end - begin);
            if (line.rfind(std::string(c.omit) + "[", 0) != 0) extra += line + "\n";
        }
        scene.extra = extra;
        auto effect = makeScene(scene);
        renderFrame(*effect);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages.front().text,
                  std::string("Missing variable  \n ") + c.typeWord + " " + c.omit + "\n\n from\n projector.fx\n\n");
        EXPECT_GE(fatalEnds, 1);
    }
    // The light passes read the camera whatever setCamera says.
    messages.clear();
    lathe_test::Scene scene = wallScene("");
    scene.omit = "cameraZoom";
    scene.extra += "setCamera = 0;\n";
    auto effect = makeScene(scene);
    renderFrame(*effect);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().text, "Missing variable  \n float cameraZoom\n\n from\n projector.fx\n\n");
}

// [SECTION] Through the player

TEST(ProjectionerPlayer, TwoRunsGiveTheSameFrame) {
    TempDir dir;
    lathe_test::writeSceneFiles(dir);
    dir.write("wall.txt", lathe_test::curveText({{4.5f, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}, {0, 0, 0}, {-1, 0, 0}}));
    lathe_test::Scene scene = wallScene("1.5", 2);
    scene.extra +=
        "renderingMode = 1;\nlightPos[0] = vec3(2, 0, 4);\nlightPos[1] = vec3(0 - 2, 1, 4);\n"
        "sorveAnim[1] = time * 0.2;\nlightSize = 0.3;\n";
    dir.write("projector.fx", "code = projectioner\n" + lathe_test::sceneScript(scene));
    testing_support::writeTestDemo(dir, "name=projector.fx start=0 end=10\n");
    std::vector<testing_support::PngImage> frames;
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove_all(dir.file("frames"));
        const auto result = testing_support::capturePlayerFrame(dir.path(), 2.0f);
        ASSERT_EQ(result.status, 0) << result.output;
        frames.push_back(testing_support::readPng(dir.file("frames/frame_000000.png")));
    }
    ASSERT_EQ(frames[0].width, 640);
    int lit = 0;
    for (size_t i = 0; i < frames[0].rgba.size(); i += 4) lit += frames[0].rgba[i] > 30;
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(frames[0].rgba, frames[1].rgba);
}

// Rewrite with UPDATE_GOLDEN=1 after a deliberate change to the scene, and look at it.
TEST(ProjectionerPlayer, TheHalfTimeSceneMatchesItsGoldenFrame) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    TempDir dir;
    std::filesystem::create_directories(dir.file("tovrik/fx"));
    std::filesystem::copy(source / "demo/tovrik/fx/projectioner", dir.file("tovrik/fx/projectioner"),
                          std::filesystem::copy_options::recursive);
    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        for (const char* picture : {"flare", "metal", "env_studio", "sunset", "grid", "plasma"})
            if (image.fileName.find(picture) != std::string::npos) dir.write(image.fileName, image.bytes);
    testing_support::writeTestDemo(dir, "name=tovrik/fx/projectioner/stage.fx start=140 end=172\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 160.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "projectioner", 4));
}

}  // namespace
