// The cubetube effect: the remapped tube and its formulas as pieces (the
// silent swell, the bin of the tube's far left, the energy's decay), then
// renders on a hidden GL context (the ring tint of a ring of one, the
// particle subset, the swarm after jumps in time), the missing-variable
// stops, and the bundled lead scene through the player (the same frames on
// two runs, and a golden frame).
#include "effects/cubetube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "effects/accumulation_ring.h"
#include "gfx/render_target.h"
#include "platform/music.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/lwo_writer.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using lit_mesh_test::Declarations;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// [SECTION] Pieces

TEST(CubetubeShape, TheRemapStretchesTheTubeToSixteenEachWay) {
    // The remap is odd in x: ±0.5 reach ±16, a quarter gives exactly 1, and 0.05 stays within
    // 0.002 of zero, so it is flat near the middle and steep towards the ends.
    EXPECT_FLOAT_EQ(cubetubeRemap(0.5f), 16.0f);
    EXPECT_FLOAT_EQ(cubetubeRemap(-0.5f), -16.0f);
    EXPECT_FLOAT_EQ(cubetubeRemap(0.25f), 1.0f);
    EXPECT_LT(std::fabs(cubetubeRemap(0.05f)), 0.002f);
}

TEST(CubetubeShape, SilenceKeepsModeTwosCrossSection) {
    // A default-constructed spectrum serves as silence here and in the other pieces.
    const SmoothedSpectrum silent;
    for (float x : {-16.0f, -1.0f, 0.0f, 3.0f, 16.0f})
        for (const Vec3 rest : {Vec3{x, 0.5f, 0.5f}, Vec3{x, -0.5f, 0.25f}}) {
            Vec3 q;
            ASSERT_TRUE(cubetubeShape(2, rest, 3.0f, silent, 0.0f, q));
            // Without energy the turn about y is 0.05 q.x; undo it to read the section.
            Vec3 back = q;
            // The test takes the silent shape to lift y by the rest x and to turn the point by
            // 0.125 x radians (0.05 × 2.5 × x) about axis 1; both are undone here, in reverse
            // order.
            back.y -= rest.x;
            rotateAxis(back, 1, -0.05f * 2.5f * rest.x);
            // The section's radius must equal the rest y and z scaled by 0.4 and 0.2 at every x,
            // e.g. (0.5, 0.5) gives hypot(0.2, 0.1) ≈ 0.224.
            EXPECT_NEAR(std::hypot(back.y, back.z), std::hypot(0.4f * rest.y, 0.2f * rest.z), 1e-4f) << x;
        }
}

// Mode 0 reads bin 32 sqrt(x' + 2.5); left of -2.5 the signed root is
// negative and the bin is 0.
TEST(CubetubeShape, ModeZeroLeftOfTheMiddleReadsBinZero) {
    SmoothedSpectrum spectrum;
    std::vector<float> raw(kSpectrumValues, 0.0f);
    raw[0] = 6.0f;  // filtered F_0 = 1
    spectrum.update(raw.data());
    // With bin 0 loud and bin 32 silent, any difference from the silent shape below can come only
    // from bin 0.
    ASSERT_GT(spectrum.smoothed(0), 0.0f);
    ASSERT_EQ(spectrum.smoothed(32), 0.0f);
    const SmoothedSpectrum silent;
    struct Case {
        float x;
        bool readsBinZero;
    };
    // Both points left of -2.5 must move away from the silent shape; the two right of it read
    // higher bins, which stay silent, and must not move.
    for (const Case c : {Case{-10.0f, true}, Case{-2.6f, true}, Case{-1.5f, false}, Case{4.0f, false}}) {
        Vec3 withBin, without;
        // The return value is ignored; each point is shaped once with the loud spectrum and once
        // with silence, and only the gap between the two is compared.
        cubetubeShape(0, {c.x, 0.5f, 0.5f}, 1.0f, spectrum, 0.0f, withBin);
        cubetubeShape(0, {c.x, 0.5f, 0.5f}, 1.0f, silent, 0.0f, without);
        EXPECT_EQ(length(withBin - without) > 1e-4f, c.readsBinZero) << c.x;
    }
}

TEST(CubetubeShape, EnergyDecaysByTwoPercentInSilence) {
    const SmoothedSpectrum silent;
    float energy = 5.0f;
    for (int i = 0; i < 10; ++i) stepCubetubeEnergy(energy, silent);
    // Each silent step multiplies by 0.98, so ten steps take 5 to 5 × 0.98^10 ≈ 4.085.
    EXPECT_NEAR(energy, 5.0f * std::pow(0.98f, 10.0f), 1e-5f);
    SmoothedSpectrum loud;
    std::vector<float> raw(kSpectrumValues, 0.001f);
    loud.update(raw.data());
    energy = 0.0f;
    stepCubetubeEnergy(energy, loud);
    // From zero, one loud step gives 0.02 × 1024 × 0.001 = 0.02048, two percent of the summed
    // spectrum if each of 1024 smoothed bins holds 0.001 after one update.
    EXPECT_NEAR(energy, 0.02f * 1024 * 0.001f, 1e-6f);
}

TEST(CubetubeShape, OtherModesLeaveThePointAlone) {
    const SmoothedSpectrum silent;
    Vec3 q{7.0f, 8.0f, 9.0f};
    // Mode 3 returns false and leaves the out-parameter as it was, so q.x keeps its 7.
    EXPECT_FALSE(cubetubeShape(3, {1.0f, 0.2f, 0.3f}, 1.0f, silent, 0.0f, q));
    EXPECT_EQ(q.x, 7.0f);
}

// [SECTION] Renders

// 100 particle points: 25 small squares spread round the tube.
std::vector<Vec3> particleCentres() {
    std::vector<Vec3> centres;
    // x runs from -15.6 to 15.6 in steps of 1.3, inside the tube's ±16, with every centre at y 2
    // and z 1.
    for (int i = 0; i < 25; ++i) centres.push_back({static_cast<float>(i - 12) * 1.3f, 2.0f, 1.0f});
    return centres;
}

// The tube seen from (0, 0, 40) in mode 2, one white light in front.
Declarations cubetubeDeclarations(int accumNum, int accumTimes, int use16) {
    // The three ring settings are written into the script text, so each test picks its own ring
    // size, sub-frame count and use16.
    Declarations d{
        {"accumNum", "int accumNum = " + std::to_string(accumNum) + ";"},
        {"accumTimes", "int accumTimes = " + std::to_string(accumTimes) + ";"},
        {"use16", "int use16 = " + std::to_string(use16) + ";"},
        {"backColor", "vec3 backColor;"},
        {"meshParticles", "mesh meshParticles = \"points.lwo\";"},
    };
    d.append(lit_mesh_test::cameraDeclarations());
    // Each set comes after the append that brings the name in, so it replaces the shared default
    // with this scene's value.
    d.set("cameraPos", "vec3 cameraPos = vec3(0, 0, 40);");
    d.set("mode", "int mode = 2;");
    d.set("meshNormalInv", "int meshNormalInv;");
    d.set("numLights", "int numLights = 1;");
    d.set("lightPos", "vec3 lightPos = vec3(0, 0, 30);");
    d.set("lightColor", "vec3 lightColor = vec3(1, 1, 1);");
    d.set("meshMaterial", "material meshMaterial = \"white.mat\";");
    d.append(lit_mesh_test::placementDeclarations());
    d.set("meshSca", "vec3 meshSca = vec3(1, 8, 8);");
    d.set("lightTexture", "texture lightTexture = textureLoad(\"white.png\");");
    d.set("lightSize", "float lightSize;");
    d.set("textureParticle", "texture textureParticle = textureLoad(\"white.png\");");
    d.set("textureDistor", "texture textureDistor = textureLoad(\"white.png\");");
    return d;
}

class CubetubeRender : public effect_test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        // As the player: the composite's weights then come from the tint alone.
        drawIntoDefaultFramebuffer();
        lit_mesh_test::writeFlatPictures(dir);
        // Four-point squares of side 0.2 at the 25 centres give the 100 particle vertices the
        // render tests count.
        dir.write("points.lwo", lit_mesh_test::squaresLwo(particleCentres(), 0.2f));
        dir.write("white.mat",
                  "diffuse = 1, 1, 1\nspecular = 0, 0, 0\nambient = 0.2, 0.2, 0.2\nspecularPow = 8\ntexMul = 1\n"
                  "texScaleOffset = 1, 1, 0, 0\ntexture = white.png\n");
        // Music, spectrum and energy are process-wide; clearing them here keeps a test from
        // inheriting the sound state the previous test left.
        platform::setDemoMusic(nullptr);
        cubetubeSpectrum().reset();
        cubetubeEnergy() = 0.0f;
    }
    void TearDown() override {
        // Rebinds the fixture's frame before the base teardown, since SetUp switched drawing to
        // the default framebuffer.
        bindFrame();
        EffectFixture::TearDown();
    }
    std::unique_ptr<Effect> makeCubetube(const Declarations& d, const std::string& omit = "") {
        // omit names one declaration to leave out of the script; the empty default keeps them all.
        return make("cubetube", "cubetube.fx", d.script(omit));
    }
    static Mesh* particlesOf(Effect& effect) {
        // The pointer starts null, so a lookup that fills nothing hands the caller a null to
        // assert on.
        Mesh* mesh = nullptr;
        effect.getMesh("meshParticles", mesh);
        return mesh;
    }
};

TEST_F(CubetubeRender, OneHundredParticlesMoveOnlyZeroFiveTenAndFifteen) {
    auto effect = makeCubetube(cubetubeDeclarations(1, 1, 0));
    Mesh* particles = particlesOf(*effect);
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->vertexCount, 100);
    const std::vector<MeshVertex> before = particles->vertices;
    effect->render(1.0f, 0.1f);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // Only vertices 0, 5, 10 and 15 are processed, four of the hundred.
        const bool processed = i < 20 && i % 5 == 0;
        const MeshVertex& now = particles->vertices[static_cast<size_t>(i)];
        EXPECT_EQ(length(now.position - before[static_cast<size_t>(i)].position) > 0.0f, processed);
        if (processed) {
            // At time 1 with step 0.1, a processed point's base x lands between 3 and 3 + 0.1 + 5
            // = 8.1; every other vertex keeps its base exactly.
            EXPECT_GE(now.basePosition.x, 3.0f);
            EXPECT_LE(now.basePosition.x, 3.0f + 0.1f + 5.0f);
        } else {
            EXPECT_EQ(now.basePosition.x, before[static_cast<size_t>(i)].basePosition.x);
        }
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The swarm stays finite and bounded whatever the clock does: long frames,
// seeks backwards, broken steps.
TEST_F(CubetubeRender, ParticlesStayFiniteAfterJumpsInTime) {
    auto effect = makeCubetube(cubetubeDeclarations(2, 4, 0));
    Mesh* particles = particlesOf(*effect);
    // Normal, long, backwards, NaN, infinite, half-second and zero steps, repeated over five
    // rounds.
    const float steps[] = {1.0f / 60.0f, 30.0f, -20.0f, kNaN, std::numeric_limits<float>::infinity(), 0.5f, 0.0f};
    float time = 1.0f;
    for (int round = 0; round < 5; ++round)
        for (float step : steps) {
            effect->render(time, step);
            // Only finite steps advance the clock, so time itself never becomes NaN or infinite.
            if (std::isfinite(step)) time += step;
            for (int i = 0; i < 20; i += 5) {
                const MeshVertex& v = particles->vertices[static_cast<size_t>(i)];
                ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z))
                    << step;
                // Being finite is not enough: each processed point must also stay within 1000 of
                // the origin.
                ASSERT_LT(length(v.position), 1000.0f) << step;
                ASSERT_TRUE(std::isfinite(v.basePosition.x));
            }
        }
    // A seek backwards does not move them.
    const std::vector<MeshVertex> before = particles->vertices;
    // A negative step at a later time must leave the processed points where they were.
    effect->render(2.0f, -1.0f);
    for (int i = 0; i < 20; i += 5) EXPECT_EQ(particles->vertices[i].position.x, before[i].position.x);
}

// A ring of one: its only slot takes the oldest colour (1, 0.5, 0), no
// blue; its weight 2 / 1 is clamped to 1 as every GL colour is.
TEST_F(CubetubeRender, ARingOfOneIsTintedOrange) {
    auto effect = makeCubetube(cubetubeDeclarations(1, 1, 0));
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    const auto ring = readTexture("meshiAccum0");
    int compared = 0;
    for (size_t p = 0; p < frame.size(); p += 4) {
        const double a = ring[p + 3] / 255.0;
        // The expected red is the ring's red times its alpha, green is half of that, and blue is
        // zero; min(255) mirrors GL's clamp. E.g. ring (200, 200) at alpha 255 gives red 200 and
        // green 100.
        const int red = std::min(255, static_cast<int>(std::lround(ring[p] * a)));
        const int green = std::min(255, static_cast<int>(std::lround(ring[p + 1] * a * 0.5)));
        ASSERT_NEAR(frame[p], red, 2) << p / 4;
        ASSERT_NEAR(frame[p + 1], green, 2) << p / 4;
        ASSERT_EQ(frame[p + 2], 0) << p / 4;
        // Counting pixels with real ring content makes the test fail on an empty ring instead of
        // passing over a black frame.
        compared += ring[p] > 50;
    }
    EXPECT_GT(compared, 50);
    // The effect also registers its background texture under this name.
    EXPECT_NE(findTexture("cubetubeBack"), nullptr);
}

// Each sub-frame steps the energy once; in silence it falls by 2 %.
TEST_F(CubetubeRender, EnergyDecaysPerSubFrameInSilence) {
    auto effect = makeCubetube(cubetubeDeclarations(2, 3, 0));
    cubetubeEnergy() = 2.0f;
    effect->render(1.0f, 0.02f);
    // Three sub-frames step the energy three times: 2 × 0.98³ ≈ 1.882.
    EXPECT_NEAR(cubetubeEnergy(), 2.0f * std::pow(0.98f, 3.0f), 1e-5f);
}

TEST_F(CubetubeRender, TheEmittersFollowTheTube) {
    auto effect = makeCubetube(cubetubeDeclarations(1, 1, 0));
    const Mesh& tube = static_cast<cubetube&>(*effect).tube();
    // 97 × 16 = 1552 vertices; integer division by 15 gives 103, not 103.47.
    EXPECT_EQ(tube.vertexCount, 97 * 16);
    EXPECT_EQ(tube.vertexCount / 15, 103);
    // The first and last base x match the remap's ends, ±16.
    EXPECT_FLOAT_EQ(tube.vertices.front().basePosition.x, -16.0f);
    EXPECT_FLOAT_EQ(tube.vertices.back().basePosition.x, 16.0f);
}

TEST_F(CubetubeRender, RestoresTheGlStateItChanges) {
    auto effect = makeCubetube(cubetubeDeclarations(2, 2, 0));
    // This sets unusual state and a half-size viewport; the render must hand back every value
    // GlState reads.
    lit_mesh_test::GlState::setUnusual(kWidth / 2, kHeight / 2);
    const auto before = lit_mesh_test::GlState::read();
    effect->render(1.0f, 0.02f);
    EXPECT_EQ(lit_mesh_test::GlState::read().describe(), before.describe());
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // The depth write mask must be on after the render.
    EXPECT_TRUE(depthMask);
    // Back to GL's defaults, so that the tests after this one start clean.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

TEST_F(CubetubeRender, EachMissingVariableStopsWithItsMessage) {
    const Declarations d = cubetubeDeclarations(1, 1, 0);
    for (const std::string& name : d.names()) {
        SCOPED_TRACE(name);
        std::string type = "float";
        // Names not listed in these checks are expected to report as float.
        if (name == "accumNum" || name == "accumTimes" || name == "use16" || name == "setCamera" || name == "mode" ||
            name == "meshNormalInv" || name == "numLights")
            type = "int";
        if (name == "lightTexture" || name == "textureParticle" || name == "textureDistor") type = "texture";
        if (name == "meshMaterial") type = "material";
        if (name == "meshParticles") type = "mesh";
        messages.clear();
        // The counters are cleared for each name, so each check sees only the messages and stops
        // from this one omission.
        fatalEnds = 0;
        auto effect = makeCubetube(d, name);
        // The stop shows up on render, and the first message carries the caption and the text.
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(type, name, "cubetube.fx"));
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

TEST(CubetubePlayer, LeadSceneMatchesTheGoldenFrameOnEveryRun) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    testing_support::TempDir dir;
    std::string error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images) dir.write(image.fileName, image.bytes);
    dir.write("tovrik/meshes/paeae4.lwo", tools::encodeLwo2(tools::headMesh(), "head", error));
    ASSERT_TRUE(error.empty()) << error;
    for (const char* file : {"lead.fx", "chrome.mat"})
        dir.write(std::string("tovrik/fx/cubetube/") + file,
                  testing_support::readFile(source / "demo/tovrik/fx/cubetube" / file));
    // The scene runs from 228 to 260, and the capture starts inside it, at 236.
    testing_support::writeTestDemo(dir, "name=tovrik/fx/cubetube/lead.fx start=228 end=260\n");
    // Ten frames at 30 a second fill the ring as playback does.
    const std::string capture = "--capture " + dir.file("frames").string() + " --capture-rate 30 --from 236 --to 236.3";
    const auto run = testing_support::runPlayer(dir.path(), capture);
    ASSERT_EQ(run.status, 0) << run.output;
    // Frame 8 is compared with the golden image named cubetube, with a tolerance of 4.
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000008.png"), "cubetube", 4));
    std::vector<std::vector<unsigned char>> first;
    for (int i = 0; i < 9; ++i)
        first.push_back(testing_support::readPng(dir.file("frames/frame_00000" + std::to_string(i) + ".png")).rgba);
    // Removing the frames makes the next read pick up the second run's files rather than the first
    // run's leftovers.
    std::filesystem::remove_all(dir.file("frames"));
    ASSERT_EQ(testing_support::runPlayer(dir.path(), capture).status, 0);
    // The second run must produce byte-identical pixels for each of the nine frames.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(testing_support::readPng(dir.file("frames/frame_00000" + std::to_string(i) + ".png")).rgba, first[i])
            << i;
}

}  // namespace
