// The box effect, curvex under a second kind name: it makes its own class
// and draws what curvex draws, stops at each missing variable, shows the
// square demo through the player, and matches the golden frame of the
// demo's cube-frame scene (tests/effects/golden/box.png; rewrite it with
// UPDATE_GOLDEN=1 after an intended change and look at it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/curvex.h"
#include "tests/effects/curvex_scenes.h"

namespace curvex_test {

// Both kind names make their class; curvex also writes the camera direction,
// which applyCamera makes the same anyway, so the pictures agree.
TEST_F(CurvexRender, BoxMakesItsClassAndDrawsWhatCurvexDraws) {
    registerEffectClasses();
    const EffectKind* curvexKind = findEffectKind("curvex");
    const EffectKind* boxKind = findEffectKind("box");
    ASSERT_TRUE(curvexKind && curvexKind->construct && boxKind && boxKind->construct);
    EXPECT_NE(dynamic_cast<curvex*>(curvexKind->construct().get()), nullptr);
    EXPECT_EQ(dynamic_cast<box*>(curvexKind->construct().get()), nullptr);
    EXPECT_NE(dynamic_cast<box*>(boxKind->construct().get()), nullptr);

    Declarations d = curvexDeclarations();
    d.set("cameraPos", "vec3 cameraPos = vec3(0.5, 0.4, 3);");
    std::vector<unsigned char> frames[2];
    const char* kinds[2] = {"curvex", "box"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kinds[i]);
        g_camera = Camera{};
        frames[i] = renderFrame(d, kinds[i]);
        Vec3 expected = Vec3{0.0f, 0.0f, 0.0f} - Vec3{0.5f, 0.4f, 3.0f};
        normalize(expected);
        EXPECT_NEAR(g_camera.direction.x, expected.x, 1e-6f);
        EXPECT_NEAR(g_camera.direction.y, expected.y, 1e-6f);
        EXPECT_NEAR(g_camera.direction.z, expected.z, 1e-6f);
    }
    EXPECT_GT(litPixels(frames[0]), 100);
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

TEST_F(CurvexRender, BoxStopsAtEachMissingVariable) {
    expectEachMissingVariableStops("box");
}

// [SECTION] Through the player

TEST(BoxPlayer, TheSquareAndTheLineShowWhereTheCameraPutsThem) {
    expectSquareAndLineWhereTheCameraPutsThem("box");
}

TEST(BoxPlayer, TheCubeFrameSceneMatchesItsGoldenFrame) {
    expectHalfTimeSceneMatchesItsGoldenFrame(166.75f, "box");
}

}  // namespace curvex_test
