// The springy and springer effects, which draw alike, on a hidden GL context:
// sub-steps per frame and the frame counter, the copies of the second object,
// the particle half of the particle mesh, the same frames on two runs, the
// missing-variable stops, and their bundled scenes through the player (the
// same frames on every run, a golden frame).
#include "effects/springer.h"
#include "effects/springy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "script/builtins.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/spring_scenes.h"
#include "tests/support/golden.h"

namespace {

using spring_test::Settings;

// What tells the two kinds apart in these cases.
struct SpringKind {
    const char* kind;
    const char* file;
    int scriptRunsPerRender;
    void (*resetDrive)();
    int (*lastSubSteps)(Effect& effect);
};

// Lets gtest print a SpringKind parameter by its kind name in failure output instead of dumping
// its bytes.
void PrintTo(const SpringKind& kind, std::ostream* os) { *os << kind.kind; }

// Each lastSubSteps lambda casts the Effect reference to its own kind; a reference dynamic_cast
// throws std::bad_cast if the effect is of the other kind.
const SpringKind kSpringKinds[] = {
    {"springy", "springy.fx", 1, [] { springyDriveState() = SpringyDriveState{}; },
     [](Effect& effect) { return dynamic_cast<springy&>(effect).lastSubSteps(); }},
    {"springer", "springer.fx", 2, [] { springerDriveState() = SpringerDriveState{}; },
     [](Effect& effect) { return dynamic_cast<springer&>(effect).lastSubSteps(); }},
};

class SpringRender : public effect_test::EffectFixture, public testing::WithParamInterface<SpringKind> {
protected:
    // Before every case, writes the white material and a four-point default cloud into the
    // fixture's directory, then clears the kind's drive state.
    void SetUp() override {
        EffectFixture::SetUp();
        spring_test::writePlainMaterial(dir);
        spring_test::writeCloud(dir, {{2.0f, 1.0f, 0.0f}, {-3.0f, 2.0f, 1.0f}, {1.0f, -2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
        GetParam().resetDrive();
    }

    // StopsAtEachMissingVariable passes a variable name as omit, so that variable's declaration is
    // left out of the generated script.
    std::unique_ptr<Effect> makeEffect(const Settings& s, const std::string& omit = "") {
        return make(GetParam().kind, GetParam().file, spring_test::springDeclarations(s).script(omit));
    }

    // If getMesh leaves the pointer null, this returns one function-static empty Mesh shared by
    // all calls, so callers always get a reference.
    static Mesh& particlesOf(Effect& effect) {
        Mesh* mesh = nullptr;
        effect.getMesh("meshParticles", mesh);
        static Mesh none;
        return mesh ? *mesh : none;
    }

    // The frames of a fresh effect over `count` 60 fps frames from time 0.2.
    std::vector<std::vector<unsigned char>> play(const Settings& s, int count) {
        // Clearing the drive state and seeding the random generator with 1 makes two play calls
        // with the same Settings start from the same place, so their frames can be compared byte
        // for byte.
        GetParam().resetDrive();
        seedRandom(1);
        auto effect = makeEffect(s);
        std::vector<std::vector<unsigned char>> frames;
        for (int n = 0; n < count; ++n) {
            // Clearing before each render keeps each read frame free of the previous one; frame n
            // is drawn at 0.2 + n/60, so n = 2 is at about 0.2333.
            fill({0, 0, 0, 0});
            effect->render(0.2f + n / 60.0f, 1.0f / 60.0f);
            frames.push_back(readFrame());
        }
        return frames;
    }
};

TEST_P(SpringRender, SubStepsFollowTheFrameLengthUpToSixteen) {
    auto effect = makeEffect(Settings{});
    struct Case {
        float timeStep;
        int subSteps;
    };
    const Case cases[] = {{0.005f, 1}, {0.01f, 1}, {1.0f / 60.0f, 2}, {0.045f, 5}, {5.0f, 16}, {-1.0f, 1}};
    float time = 0.5f;
    for (const Case& c : cases) {
        // Time moves on by 0.1 before each case, so every render happens at a new time.
        effect->render(time += 0.1f, c.timeStep);
        EXPECT_EQ(GetParam().lastSubSteps(*effect), c.subSteps) << c.timeStep;
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The tube is drawn lit; backNum 0 draws exactly what copies out of sight
// draw (behind the camera), and copies in sight add to it. No particles: the
// copies' random numbers would change theirs.
TEST_P(SpringRender, BackNumZeroDrawsNoCopies) {
    // A one-point cloud has no particles (see the next test), so only the tube and its copies
    // reach the frame.
    spring_test::writeCloud(dir, {{0.0f, 0.0f, 0.0f}}, "single.lwo");
    Settings none;
    none.cloud = "single.lwo";
    Settings hidden = none;
    hidden.backNum = 3;
    // The camera sits at z = 20 looking down -z, so z = 5000 lies behind it and the copies are out
    // of sight.
    hidden.smallPos = "vec3(0, 0, 5000)";
    Settings shown = none;
    shown.backNum = 3;
    shown.smallPos = "vec3(0, 3, 0)";
    const auto withoutCopies = play(none, 3).back();
    // Requiring more than 20 lit pixels ensures the tube is actually visible, so the equality and
    // greater-than checks below compare real drawing.
    EXPECT_GT(litPixels(withoutCopies), 20);
    EXPECT_EQ(play(hidden, 3).back(), withoutCopies);
    EXPECT_GT(litPixels(play(shown, 3).back()), litPixels(withoutCopies) + 20);
}

// Only the first half of the particle mesh's vertices are particles: a
// one-vertex mesh has none, the second half never moves.
TEST_P(SpringRender, TheFirstHalfOfTheParticleMeshMoves) {
    struct Case {
        std::vector<Vec3> points;
        int moving;
    };
    // The vertex counts are 1, 2 and 4, and the moving counts are 0, 1 and 2, which is half the
    // vertex count rounded down.
    const Case cases[] = {{{{1.0f, 1.0f, 0.0f}}, 0}, {{{1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}}, 1},
                          {{{1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.size());
        spring_test::writeCloud(dir, c.points);
        auto effect = makeEffect(Settings{});
        Mesh& mesh = particlesOf(*effect);
        // This is ASSERT rather than EXPECT, so the indexing of mesh.vertices below never runs
        // past the mesh's vertices.
        ASSERT_EQ(mesh.vertexCount, static_cast<int>(c.points.size()));
        // Five 0.05 s renders from time 0.5 give the particles time to move away from their
        // written positions.
        for (int n = 0; n < 5; ++n) effect->render(0.5f + n * 0.05f, 0.05f);
        // A vertex counts as moved only if its x differs from the written point; y and z are not
        // looked at.
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(mesh.vertices[i].position.x != c.points[i].x, static_cast<int>(i) < c.moving) << i;
    }
}

TEST_P(SpringRender, TheSameFramesOnTwoRunsAndTheGlStateRestored) {
    Settings s;
    s.backNum = 2;
    s.smallPos = "vec3(0, 15, 0)";
    // The test sets a known blend, cull and depth-mask state before drawing, so the checks after
    // the two runs show the effect left that state as it found it.
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    const auto first = play(s, 12);
    const auto second = play(s, 12);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "frame " << i;
    EXPECT_NE(first.front(), first.back());  // and it moved
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    // This undoes the glEnable(GL_CULL_FACE) above once the check is done.
    glDisable(GL_CULL_FACE);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

TEST_P(SpringRender, StopsAtEachMissingVariable) {
    struct Case {
        const char* variable;
        const char* type;
    };
    const Case cases[] = {
        {"setCamera", "int"},           {"cameraPos", "float"},        {"cameraLookAt", "float"},
        {"cameraRPY", "float"},         {"cameraLookAtRPY", "float"},  {"cameraZoom", "float"},
        {"numLights", "int"},           {"backNum", "int"},            {"meshNormalInv", "int"},
        {"lightPos", "float"},          {"lightColor", "float"},       {"meshMaterial", "material"},
        {"meshPos", "float"},           {"meshCen", "float"},          {"meshRot", "float"},
        {"meshSca", "float"},           {"lightTexture", "texture"},   {"lightSize", "float"},
        {"meshParticles", "mesh"},      {"textureParticle", "texture"}, {"textureDistor", "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        auto effect = makeEffect(Settings{}, c.variable);
        // Messages and fatalEnds are reset after the effect is made, so what is checked comes from
        // render alone.
        messages.clear();
        fatalEnds = 0;
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        // The expected text is built from the variable's type, its name and the kind's effect
        // file, for example int, backNum and springer.fx.
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(c.type, c.variable, GetParam().file));
        EXPECT_GE(fatalEnds, 1);
    }
}

// springer runs its script twice per render, springy once: `frame` grows by
// that much per render.
TEST_P(SpringRender, TheFrameCounterAdvancesByTheRunsPerRender) {
    auto effect = makeEffect(Settings{});
    int32_t before = -1;
    // before holds the counter of the fresh effect; after n renders it must be before + runs × n,
    // for example before + 6 for springer after three renders.
    effect->getInt("frame", before);
    for (int n = 1; n <= 3; ++n) {
        effect->render(0.5f + n * 0.1f, 0.02f);
        int32_t frame = -1;
        effect->getInt("frame", frame);
        EXPECT_EQ(frame, before + GetParam().scriptRunsPerRender * n);
    }
}

// Names each instance by its kind, giving springy and springer test names.
INSTANTIATE_TEST_SUITE_P(Kinds, SpringRender, testing::ValuesIn(kSpringKinds),
                         [](const auto& info) { return std::string(info.param.kind); });

// [SECTION] The bundled scenes through the player

struct SpringScene {
    const char* name;
    // These are paths under the source tree's demo folder, copied verbatim into the temporary
    // directory.
    std::vector<std::string> files;
    std::vector<std::string> images;
    std::string timeline;
    // This is the player's start time; capture runs from `from` to `from + 3`, inside the
    // timeline's start and end.
    int from;
    // This is the golden frame's name, passed to matchesGolden.
    const char* golden;
};

void PrintTo(const SpringScene& scene, std::ostream* os) { *os << scene.name; }

const SpringScene kSpringScenes[] = {
    {"secondBreakdown",
     {"tovrik/fx/springy/sky.fx", "tovrik/fx/springy/tube.fx", "tovrik/fx/springy/mist.fx",
      "tovrik/fx/springy/tube.mat", "tovrik/fx/springy/blade.mat"},
     {"env_sky.jpg", "clouds.png", "vignette.png", "tiles.png", "tiles_height.png", "metal.jpg", "metal_specular.png",
      "flare.png", "spark.png", "distor.png"},
     "name=tovrik/fx/springy/sky.fx start=172 end=196\n"
     "name=tovrik/fx/springy/tube.fx start=172 end=196\n"
     "name=tovrik/fx/springy/mist.fx start=172 end=196\n",
     172, "springy"},
    {"outro",
     {"tovrik/fx/springer/sunset.fx", "tovrik/fx/springer/swarm.fx", "tovrik/fx/springer/tube.mat",
      "tovrik/fx/springer/trumpet.mat"},
     {"sunset.jpg", "marble.jpg", "marble_height.png", "metal.jpg", "metal_specular.png", "env_studio.png",
      "flare.png", "smoke.png", "distor.png"},
     "name=tovrik/fx/springer/sunset.fx start=260 end=284\n"
     "name=tovrik/fx/springer/swarm.fx start=260 end=284\n",
     260, "springer"},
};

class SpringPlayer : public testing::TestWithParam<SpringScene> {};

TEST_P(SpringPlayer, SceneIsTheSameOnEveryRunAndMatchesTheGoldenFrame) {
    const SpringScene& scene = GetParam();
    testing_support::TempDir dir;
    spring_test::writeBundledScene(dir, scene.files, scene.images);
    effect_test::writePlayerDemo(dir, scene.timeline);
    // Each run captures into its own directory, first or second; ASSERT stops the test if the
    // player exits with a nonzero status.
    for (const char* run : {"first", "second"}) {
        const auto result = testing_support::runPlayer(
            dir.path(), std::string("--capture ") + testing_support::shellQuote(dir.file(run).string()) +
                            " --capture-rate 10 --from " + std::to_string(scene.from) + " --to " + std::to_string(scene.from + 3));
        ASSERT_EQ(result.status, 0) << result.output;
    }
    int frames = 0;
    // Each file in first is compared with the file of the same name in second.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("first"))) {
        ++frames;
        EXPECT_EQ(dir.read("first/" + entry.path().filename().string()),
                  dir.read("second/" + entry.path().filename().string()))
            << entry.path().filename();
    }
    // A capture rate of 10 over 3 seconds gives 30 frames, numbered 0 to 29, so frame_000029 is
    // the last one.
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("first/frame_000029.png"), scene.golden, 3));
}

// Names each instance by its scene, giving secondBreakdown and outro.
INSTANTIATE_TEST_SUITE_P(Scenes, SpringPlayer, testing::ValuesIn(kSpringScenes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
