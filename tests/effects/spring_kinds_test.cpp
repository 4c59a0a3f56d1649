// The cases springy and springer, which draw alike, both pass on a hidden GL
// context: sub-steps per frame and the frame counter, the copies of the
// second object, the particle half of the particle mesh, the same frames on
// two runs, the missing-variable stops. springy_test.cpp and
// springer_test.cpp instantiate them for their kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/effects/spring_scenes.h"

namespace spring_test {

TEST_P(SpringRender, SubStepsFollowTheFrameLengthUpToSixteen) {
    auto effect = makeEffect(Settings{});
    struct Case {
        float timeStep;
        int subSteps;
    };
    const Case cases[] = {{0.005f, 1}, {0.01f, 1}, {1.0f / 60.0f, 2}, {0.045f, 5}, {5.0f, 16}, {-1.0f, 1}};
    float time = 0.5f;
    for (const Case& c : cases) {
        effect->render(time += 0.1f, c.timeStep);
        EXPECT_EQ(GetParam().lastSubSteps(*effect), c.subSteps) << c.timeStep;
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The tube is drawn lit; backNum 0 draws exactly what copies out of sight
// draw (behind the camera), and copies in sight add to it. No particles: the
// copies' random numbers would change theirs.
TEST_P(SpringRender, BackNumZeroDrawsNoCopies) {
    spring_test::writeCloud(dir, {{0.0f, 0.0f, 0.0f}}, "single.lwo");
    Settings none;
    none.cloud = "single.lwo";
    Settings hidden = none;
    hidden.backNum = 3;
    hidden.smallPos = "vec3(0, 0, 5000)";
    Settings shown = none;
    shown.backNum = 3;
    shown.smallPos = "vec3(0, 3, 0)";
    const auto withoutCopies = play(none, 3).back();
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
    const Case cases[] = {{{{1.0f, 1.0f, 0.0f}}, 0},
                          {{{1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}}, 1},
                          {{{1.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.size());
        spring_test::writeCloud(dir, c.points);
        auto effect = makeEffect(Settings{});
        Mesh& mesh = particlesOf(*effect);
        ASSERT_EQ(mesh.vertexCount, static_cast<int>(c.points.size()));
        for (int n = 0; n < 5; ++n) effect->render(0.5f + n * 0.05f, 0.05f);
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(mesh.vertices[i].position.x != c.points[i].x, static_cast<int>(i) < c.moving) << i;
    }
}

TEST_P(SpringRender, TheSameFramesOnTwoRunsAndTheGlStateRestored) {
    Settings s;
    s.backNum = 2;
    s.smallPos = "vec3(0, 15, 0)";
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
    glDisable(GL_CULL_FACE);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

TEST_P(SpringRender, StopsAtEachMissingVariable) {
    struct Case {
        const char* variable;
        const char* type;
    };
    const Case cases[] = {
        {"setCamera", "int"},         {"cameraPos", "float"},
        {"cameraLookAt", "float"},    {"cameraRPY", "float"},
        {"cameraLookAtRPY", "float"}, {"cameraZoom", "float"},
        {"numLights", "int"},         {"backNum", "int"},
        {"meshNormalInv", "int"},     {"lightPos", "float"},
        {"lightColor", "float"},      {"meshMaterial", "material"},
        {"meshPos", "float"},         {"meshCen", "float"},
        {"meshRot", "float"},         {"meshSca", "float"},
        {"lightTexture", "texture"},  {"lightSize", "float"},
        {"meshParticles", "mesh"},    {"textureParticle", "texture"},
        {"textureDistor", "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        auto effect = makeEffect(Settings{}, c.variable);
        messages.clear();
        fatalEnds = 0;
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(c.type, c.variable, GetParam().file));
        EXPECT_GE(fatalEnds, 1);
    }
}

// springer runs its script twice per render, springy once: `frame` grows by
// that much per render.
TEST_P(SpringRender, TheFrameCounterAdvancesByTheRunsPerRender) {
    auto effect = makeEffect(Settings{});
    int32_t before = -1;
    effect->getInt("frame", before);
    for (int n = 1; n <= 3; ++n) {
        effect->render(0.5f + n * 0.1f, 0.02f);
        int32_t frame = -1;
        effect->getInt("frame", frame);
        EXPECT_EQ(frame, before + GetParam().scriptRunsPerRender * n);
    }
}

}  // namespace spring_test
