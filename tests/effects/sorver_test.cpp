// The lathe generator (pure geometry), the sorver effect drawn for real in a
// hidden GL context, its missing-variable stops, a small demo through the
// player, and a golden frame of the bundled drive scene.
#include "effects/sorver.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/lathe.h"
#include "effects/projectioner.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lathe_scene.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"

namespace {

using effect_test::EffectFixture;
using effect_test::Rgba;
using testing_support::TempDir;

Curve curveOf(const std::string& text) {
    return parseCurve("test curve", reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// [SECTION] Lathe geometry

struct LatheFixture : ::testing::Test {
    Curve circle = curveOf(lathe_test::circleText());
    Curve column = curveOf(lathe_test::columnText(0.5f, -1.0f, 1.0f));
    // A closed profile: a circle of radius 0.5 around (2, 0), so the solid is a ring.
    Curve ring = curveOf([] {
        std::vector<Vec3> points;
        for (int i = 0; i < 8; ++i) {
            const double a = 6.283185307179586 * i / 8;
            points.push_back({static_cast<float>(2 + 0.5 * std::cos(a)), static_cast<float>(0.5 * std::sin(a)), 0});
        }
        return lathe_test::curveText(points, true);
    }());

    LatheShape shape(int divs, int revols) const {
        LatheShape s;
        s.divs = divs;
        s.revols = revols;
        s.outline = &circle;
        return s;
    }

    static const MeshVertex& vertex(const Mesh& mesh, int revols, int row, int column) {
        return mesh.vertices[static_cast<size_t>(row) * revols + column];
    }
};

TEST_F(LatheFixture, CountsFollowRowsColumnsAndTheProfilesClosure) {
    struct Case {
        bool closed;
        int divs, revols;
        int vertices, triangles;
    };
    const Case cases[] = {
        {false, 8, 32, 256, 2 * 7 * 32},
        {true, 8, 32, 256, 2 * 8 * 32},
        {false, 2, 2, 4, 4},
        {false, 5000, 52, 260000, 2 * 4999 * 52},
        // Too few rows or columns, or too many, build nothing.
        {false, 1, 32, 0, 0},
        {false, 8, 1, 0, 0},
        {false, 0, 0, 0, 0},
        {false, -5, -5, 0, 0},
        {false, 5001, 4, 0, 0},
        {false, 4, 5001, 0, 0},
        {false, 5000, 53, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.divs) + " x " + std::to_string(c.revols) + (c.closed ? " closed" : " open"));
        Mesh mesh;
        buildLathe(mesh, shape(c.divs, c.revols), c.closed ? &ring : &column);
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        EXPECT_EQ(mesh.vertices.size(), static_cast<size_t>(c.vertices));
        EXPECT_EQ(mesh.triangleCount, c.triangles);
        EXPECT_EQ(mesh.triangles.size(), static_cast<size_t>(c.triangles));
        for (const MeshTriangle& t : mesh.triangles)
            for (int32_t corner : t.corner) ASSERT_LT(corner, mesh.vertexCount);
    }
}

TEST_F(LatheFixture, AnOpenProfileSpansItsEndsAClosedOneStopsShortAndGainsTheClosingBand) {
    const int divs = 6, revols = 8;
    Mesh open;
    buildLathe(open, shape(divs, revols), &column);
    EXPECT_NEAR(vertex(open, revols, 0, 0).position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(vertex(open, revols, divs - 1, 0).position.y, 1.0f, 1e-5f);

    Mesh closed;
    buildLathe(closed, shape(divs, revols), &ring);
    // Row k samples the ring at k / divs: the last row is one step before the first.
    Vec3 expected;
    curvePoint(ring, 5.0f / 6.0f, expected);
    EXPECT_NEAR(vertex(closed, revols, divs - 1, 0).position.y, expected.y, 1e-5f);
    EXPECT_GT(std::fabs(vertex(closed, revols, divs - 1, 0).position.y - vertex(closed, revols, 0, 0).position.y),
              0.1f);
    // The last band joins row divs - 1 to row 0.
    const MeshTriangle& closing = closed.triangles[static_cast<size_t>(2 * (divs - 1) * revols)];
    EXPECT_EQ(closing.corner[0] / revols, divs - 1);
    EXPECT_EQ(closing.corner[2] / revols, 0);
    // Every vertex of the ring is used by six triangles (no open edge).
    std::vector<int> uses(closed.vertices.size(), 0);
    for (const MeshTriangle& triangle : closed.triangles)
        for (int32_t corner : triangle.corner) ++uses[static_cast<size_t>(corner)];
    for (int count : uses) EXPECT_EQ(count, 6);
}

TEST_F(LatheFixture, ACircleOutlineGivesAMirrorSymmetricRoundSolid) {
    const int divs = 5, revols = 16;
    Mesh mesh;
    buildLathe(mesh, shape(divs, revols), &column);
    // A closed curve at parameter 0 is at its key 1: column j lies at angle
    // 2 pi (j + 1) / 16, so columns j and 14 - j mirror across the x axis.
    for (int k = 0; k < divs; ++k) {
        for (int j = 0; j < revols; ++j) {
            const Vec3& p = vertex(mesh, revols, k, j).position;
            const Vec3& mirrored = vertex(mesh, revols, k, (2 * revols - 2 - j) % revols).position;
            EXPECT_NEAR(p.x, mirrored.x, 1e-5f);
            EXPECT_NEAR(p.z, -mirrored.z, 1e-5f);
            EXPECT_NEAR(p.y, mirrored.y, 1e-6f);
            // Round within the spline's approximation of the circle.
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 0.5f, 0.005f) << k << ", " << j;
        }
    }
}

TEST_F(LatheFixture, SeamFlagsAndSetsMarkTheEdgeColumnsAndRows) {
    // divs 3, revols 4, v = row / 3 (mode 3).
    LatheShape s = shape(3, 4);
    s.texGenMode = 3;
    Mesh mesh;
    buildLathe(mesh, s, &column);
    struct Case {
        int row, column, flags;
        Vec2 set0, set1, set2, set3;  // unset sets stay (0, 0)
    };
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    const Case cases[] = {
        {0, 0, 7, {0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {0, 1, 2, {0.25f, 0}, {0, 0}, {0.25f, 1}, {0, 0}},
        {0, 3, 7, {0.75f, 0}, {0.75f, 0}, {0.75f, 1}, {0.75f, 1}},
        {1, 0, 1, {0, third}, {1, third}, {0, 0}, {0, 0}},
        {1, 2, 0, {0.5f, third}, {0, 0}, {0, 0}, {0, 0}},
        {1, 3, 1, {0.75f, third}, {0.75f, third}, {0, 0}, {0, 0}},
        {2, 0, 7, {0, twoThirds}, {1, twoThirds}, {0, twoThirds}, {1, twoThirds}},
        {2, 3, 7, {0.75f, twoThirds}, {0.75f, twoThirds}, {0.75f, twoThirds}, {0.75f, twoThirds}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        const MeshVertex& v = vertex(mesh, 4, c.row, c.column);
        EXPECT_EQ(v.seamFlags, c.flags);
        const Vec2 sets[4] = {c.set0, c.set1, c.set2, c.set3};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(v.texCoord[k].x, sets[k].x, 1e-6f) << "set " << k;
            EXPECT_NEAR(v.texCoord[k].y, sets[k].y, 1e-6f) << "set " << k;
        }
    }
    // The set a triangle draws with: its corners' common flag.
    struct TriangleCase {
        int divs;
        int triangle;
        int set;
    };
    const TriangleCase triangles[] = {
        {3, 0, 0},  // (0,0) (0,1) (1,0): nothing in common
        {3, 7, 1},  // the closing quad of band 1: last column to column 0
        {2, 0, 2},  // only edge rows
        {2, 6, 3},  // the closing quad of the only band: corners all round
    };
    for (const TriangleCase& c : triangles) {
        SCOPED_TRACE("divs " + std::to_string(c.divs) + " triangle " + std::to_string(c.triangle));
        Mesh m;
        buildLathe(m, shape(c.divs, 4), &column);
        EXPECT_EQ(seamSetOf(m, m.triangles[static_cast<size_t>(c.triangle)]), c.set);
    }
}

TEST_F(LatheFixture, TextureModesGiveRowHeightOrArcLengthAndOtherModesZero) {
    // Out along the floor, then up: height and arc length fractions differ.
    const Curve bent = curveOf(lathe_test::curveText({{0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}));
    const int divs = 9, revols = 4;
    for (const int mode : {1, 3, 4, 0, 2, 7, -1}) {
        SCOPED_TRACE(mode);
        LatheShape s = shape(divs, revols);
        s.texGenMode = mode;
        Mesh mesh;
        buildLathe(mesh, s, &bent);
        // Column 0 is the profile scaled by a unit outline point: lengths in the
        // profile's plane keep.
        float lowY = 1e9f, highY = -1e9f, total = 0;
        for (int k = 0; k < divs; ++k) {
            const Vec3& p = vertex(mesh, revols, k, 0).position;
            lowY = std::fmin(lowY, p.y), highY = std::fmax(highY, p.y);
            if (k > 0) total += length(p - vertex(mesh, revols, k - 1, 0).position);
        }
        float arc = 0;
        for (int k = 0; k < divs; ++k) {
            const Vec3& p = vertex(mesh, revols, k, 0).position;
            if (k > 0) arc += length(p - vertex(mesh, revols, k - 1, 0).position);
            float expected = 0;
            if (mode == 1) expected = (p.y - lowY) / (highY - lowY);
            if (mode == 3) expected = static_cast<float>(k) / divs;
            if (mode == 4) expected = arc / total;
            for (int j = 0; j < revols; ++j)
                EXPECT_NEAR(vertex(mesh, revols, k, j).texCoord[0].y, expected, 2e-3f) << "row " << k;
        }
        if (mode == 4) {
            EXPECT_FLOAT_EQ(vertex(mesh, revols, divs - 1, 0).texCoord[0].y, 1.0f);
        }
    }
}

TEST_F(LatheFixture, TheTangentTurnsAboutTheChosenAxisAndOtherAxesGiveZero) {
    struct Case {
        int axis;
        Vec3 tangent;  // at u = 1/4
    };
    const Case cases[] = {{0, {0, -1, 0}}, {1, {-1, 0, 0}}, {2, {0, 0, -1}}, {3, {0, 0, 0}}, {-1, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        LatheShape s = shape(2, 8);
        s.axis = c.axis;
        Mesh mesh;
        buildLathe(mesh, s, &column);
        const Vec3& t = vertex(mesh, 8, 1, 2).tangent;
        EXPECT_NEAR(t.x, c.tangent.x, 1e-6f);
        EXPECT_NEAR(t.y, c.tangent.y, 1e-6f);
        EXPECT_NEAR(t.z, c.tangent.z, 1e-6f);
    }
}

TEST_F(LatheFixture, ScaleAndTurnCurvesShapeTheProfileAndMissingOnesLeaveIt) {
    const Curve two = curveOf(lathe_test::constantText(2.0f));
    const Curve half = curveOf(lathe_test::constantText(0.5f));
    const Curve quarterTurn = curveOf(lathe_test::constantText(0.25f));
    const Curve empty;
    Vec3 outlineStart;
    curvePoint(circle, 0.0f, outlineStart);
    // divs 3: samples (0.5, -1), (0.5, 0), (0.5, 1); the pivot is their sum
    // over m = divs - 1: (0.75, 0). The top row at column 0, where the
    // outline is at its parameter 0 (its mean is the origin).
    struct Case {
        const char* name;
        const Curve* scaleY;
        const Curve* scaleCenter;
        const Curve* rotateCenter;
        float radius, height;
    };
    const Case cases[] = {
        {"none", nullptr, nullptr, nullptr, 0.5f, 1.0f},
        {"empty curves", &empty, &empty, &empty, 0.5f, 1.0f},
        {"height doubled", &two, nullptr, nullptr, 0.5f, 2.0f},
        {"halved about the pivot", nullptr, &half, nullptr, 0.625f, 0.5f},
        // (-0.25, 1) about the pivot turned a quarter: (-1, -0.25).
        {"turned about the pivot", nullptr, nullptr, &quarterTurn, -0.25f, -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LatheShape s = shape(3, 4);
        s.scaleY = c.scaleY;
        s.scaleCenter = c.scaleCenter;
        s.rotateCenter = c.rotateCenter;
        Mesh mesh;
        buildLathe(mesh, s, &column);
        const Vec3& p = vertex(mesh, 4, 2, 0).position;
        EXPECT_NEAR(p.x, c.radius * outlineStart.x, 1e-4f);
        EXPECT_NEAR(p.y, c.height, 1e-4f);
        EXPECT_NEAR(p.z, c.radius * outlineStart.y, 1e-4f);
    }
}

TEST_F(LatheFixture, SweepModeStandsEachRowOnThePathAcrossItAndScalesVByThePathLength) {
    // The path runs along x from 0 to 2 (keys 1 to 3).
    const Curve path = curveOf(lathe_test::curveText({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    const int divs = 5, revols = 8;
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "sweep" : "no sweep");
        LatheShape s = shape(divs, revols);
        s.texGenMode = 4;
        s.move = move;
        s.moveCurve = &path;
        Mesh mesh;
        buildLathe(mesh, s, &column);
        // Row k sits at path parameter k / (m + 1) = k / divs: x = 2k / divs.
        const float pathLength = move ? 2.0f * (divs - 1) / divs : 1.0f;
        EXPECT_NEAR(vertex(mesh, revols, divs - 1, 0).texCoord[0].y, pathLength, 1e-4f);
        EXPECT_NEAR(vertex(mesh, revols, 0, 0).texCoord[2].y, pathLength, 1e-4f);  // the edge row's 1.0
        if (!move) continue;
        for (int k = 0; k < divs; ++k) {
            Vec3 centre;
            for (int j = 0; j < revols; ++j) {
                const Vec3& p = vertex(mesh, revols, k, j).position;
                EXPECT_NEAR(p.x, 2.0f * k / divs, 1e-3f) << "row " << k << " stands across the path";
                add(centre, p);
            }
            centre = centre * (1.0f / revols);
            EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
            EXPECT_NEAR(centre.z, 0.0f, 1e-3f);
        }
    }
}

// [SECTION] The effect in a hidden GL context

class SorverRender : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        lathe_test::writeSceneFiles(dir);
    }

    std::unique_ptr<Effect> makeScene(const lathe_test::Scene& scene, const char* kind = "sorver") {
        return make(kind, "sorver.fx", lathe_test::sceneScript(scene));
    }

    // Clears, renders at time 1 and reads the frame back; the camera's
    // matrices stay current for projection.
    std::vector<unsigned char> renderFrame(Effect& effect) {
        fill({0, 0, 0, 0});
        effect.render(1.0f, 0.02f);
        return readFrame();
    }
};

TEST_F(SorverRender, BothKindNamesMakeTheSorverClass) {
    registerEffectClasses();
    for (const char* kind : {"sorver", "sorverBreak"}) {
        SCOPED_TRACE(kind);
        const EffectKind* found = findEffectKind(kind);
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->construct, nullptr);
        const std::unique_ptr<Effect> effect = found->construct();
        EXPECT_NE(dynamic_cast<sorver*>(effect.get()), nullptr);
    }
    const std::unique_ptr<Effect> other = findEffectKind("projectioner")->construct();
    EXPECT_NE(dynamic_cast<projectioner*>(other.get()), nullptr);
}

TEST_F(SorverRender, SorveAnimMorphsFromTheBaseShapeToTheTargetAndBeyond) {
    // Base radius 0.5, target 1.5: radius 0.5 + anim, on both sides.
    struct Case {
        const char* anim;
        float lit;   // |x| that is lit
        float dark;  // |x| that stays dark
    };
    const Case cases[] = {
        {"0", 0.3f, 0.8f}, {"1", 1.3f, 1.8f}, {"2", 2.3f, 2.8f}, {"0 - 0.3", 0.1f, 0.4f}, {"0.5", 0.8f, 1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anim);
        lathe_test::Scene scene;
        scene.extra = std::string("sorveAnim[0] = ") + c.anim + ";\n";
        auto effect = makeScene(scene);
        const auto frame = renderFrame(*effect);
        for (const float side : {-1.0f, 1.0f}) {
            EXPECT_NEAR(pixelAt(frame, {side * c.lit, 0, 0}).r, 64, 3) << side;
            EXPECT_EQ(pixelAt(frame, {side * c.dark, 0, 0}).r, 0) << side;
        }
        EXPECT_TRUE(messages.empty()) << lastMessage();
    }
}

TEST_F(SorverRender, EveryFurtherLightAddsItsPassAndNoLightDrawsNeitherSolidNorFlare) {
    struct Case {
        int numLights;
        int red;
    };
    const Case cases[] = {{0, 0}, {1, 64}, {2, 128}, {3, 192}, {-4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numLights);
        lathe_test::Scene scene;
        scene.lights = 3;
        // A flare in front of the solid, off its centre: only lights draw it.
        scene.extra = "numLights = " + std::to_string(c.numLights) +
                      ";\nlightSize = 0.2;\nlightPos[0] = vec3(0, 0.8, 1);\nlightPos[1] = vec3(0, 0.8, 1);\n"
                      "lightPos[2] = vec3(0, 0.8, 1);\n";
        auto effect = makeScene(scene);
        const auto frame = renderFrame(*effect);
        EXPECT_NEAR(pixelAt(frame, {0.3f, -0.5f, 0}).r, c.red, 3);
        const int flare = pixelAt(frame, {0, 0.8f, 1}).r;
        if (c.numLights > 0) {
            EXPECT_GT(flare, c.red + 40);
        } else {
            EXPECT_EQ(flare, 0);
            EXPECT_EQ(litPixels(frame), 0);
        }
    }
}

TEST_F(SorverRender, AFlareIsDrawnTwiceAlsoWithoutSolids) {
    // The sprite's alpha is a quarter: two additive draws give half the light colour.
    lathe_test::Scene scene;
    scene.extra = "numSorves = 0;\nlightSize = 0.5;\nlightPos[0] = vec3(0, 0, 0);\nlightColor[0] = vec3(1, 0.5, 0);\n";
    auto effect = makeScene(scene);
    const auto frame = renderFrame(*effect);
    const Rgba centre = pixelAt(frame, {0, 0, 0});
    EXPECT_NEAR(centre.r, 128, 4);
    EXPECT_NEAR(centre.g, 64, 4);
    EXPECT_EQ(centre.b, 0);
    EXPECT_EQ(pixelAt(frame, {1.0f, 0, 0}).r, 0);
}

TEST_F(SorverRender, SorveCountsAreHeldToWhatPrepareBuilt) {
    struct Case {
        const char* name;
        int elements;       // array elements per sorve variable
        std::string extra;  // changes to the script
        int built;
        bool drawn;
    };
    const Case cases[] = {
        // Raised after prepare: the render keeps to the one mesh built.
        {"raised later", 1, "if (time > 0.5) {\nnumSorves = 9;\n}\n", 1, true},
        {"negative", 1, "numSorves = 0 - 3;\n", 0, false},
        {"beyond the limit", kMaxSorves + 3, "", kMaxSorves, true},
        // Hostile rows and columns build empty shapes.
        {"no rows", 1, "sorveDivs[0] = 0;\n", 1, false},
        {"negative columns", 1, "sorveRevols[0] = 0 - 8;\n", 1, false},
        {"huge rows", 1, "sorveDivs[0] = 100000000;\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lathe_test::Scene scene;
        scene.sorves = c.elements;
        scene.extra = c.extra;
        auto effect = makeScene(scene);
        const auto* built = dynamic_cast<sorver*>(effect.get());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->objects().builtCount(), c.built);
        const auto frame = renderFrame(*effect);
        EXPECT_EQ(pixelAt(frame, {0.3f, 0, 0}).r > 0, c.drawn);
        EXPECT_TRUE(messages.empty()) << lastMessage();
    }
}

TEST_F(SorverRender, TheSameTimeGivesTheSameFrame) {
    lathe_test::Scene scene;
    scene.lights = 2;
    scene.extra = "sorveAnim[0] = time * 0.3;\nlightPos[1] = vec3(3, 1, 2);\nlightSize = 0.3;\n";
    auto first = makeScene(scene);
    const auto one = renderFrame(*first);
    auto second = makeScene(scene);
    const auto two = renderFrame(*second);
    EXPECT_GT(litPixels(one), 100);
    EXPECT_EQ(one, two);
}

TEST_F(SorverRender, RestoresTheGlStateItChanges) {
    lathe_test::Scene scene;
    scene.lights = 2;
    scene.extra = "lightSize = 0.5;\n";
    auto effect = makeScene(scene);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    renderFrame(*effect);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
    EXPECT_EQ(value, GL_TRUE);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &value);
    EXPECT_EQ(value, GL_TEXTURE0_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// [SECTION] Missing variables

TEST_F(SorverRender, AMissingVariableIsNamedWithTheTypeItWasReadAs) {
    for (const lathe_test::VariableCase& c : lathe_test::kSorverVariables) {
        SCOPED_TRACE(c.omit);
        messages.clear();
        fatalEnds = 0;
        lathe_test::Scene scene;
        scene.omit = c.omit;
        auto effect = makeScene(scene);
        renderFrame(*effect);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages.front().text,
                  std::string("Missing variable  \n ") + c.typeWord + " " + c.omit + "\n\n from\n sorver.fx\n\n");
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

TEST(SorverPlayer, ACentredColumnIsDrawnSymmetricallyAndAMissingVariableStopsTheDemo) {
    TempDir dir;
    lathe_test::writeSceneFiles(dir);
    testing_support::writeTestDemo(dir, "name=column.fx start=0 end=10\nname=broken.fx start=5 end=10\n");
    dir.write("column.fx", "code = sorverBreak\n" + lathe_test::sceneScript({}));
    lathe_test::Scene broken;
    broken.omit = "sorveSca";
    dir.write("broken.fx", "code = sorver\n" + lathe_test::sceneScript(broken));

    const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto frame = testing_support::readPng(dir.file("frames/frame_000000.png"));
    ASSERT_EQ(frame.width, 640);
    // The column is lit in the middle, the corners stay dark, and its lit
    // columns of pixels mirror about the centre.
    const auto red = [&](int x, int y) { return frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4]; };
    const int middle = frame.height / 2;
    EXPECT_NEAR(red(frame.width / 2, middle), 64, 3);
    EXPECT_EQ(red(5, 5), 0);
    EXPECT_EQ(red(frame.width - 5, frame.height - 5), 0);
    int left = frame.width, right = -1;
    for (int x = 0; x < frame.width; ++x) {
        if (red(x, middle) > 32) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    ASSERT_LT(left, right);
    EXPECT_NEAR(left + right, frame.width - 1, 2);

    // The second effect lacks a variable: the demo stops when it starts.
    const auto stopped = testing_support::capturePlayerFrame(dir.path(), 6.0f);
    EXPECT_EQ(stopped.status, 255) << stopped.output;
    EXPECT_NE(stopped.output.find("RUNTIME EFFECT ERROR: Missing variable  \n float sorveSca\n\n from\n broken.fx\n\n"),
              std::string::npos)
        << stopped.output;
}

// Copies the bundled scene files of `kind` and the pictures they use into dir.
void writeBundledScene(const TempDir& dir, const char* kind, const std::vector<std::string>& pictures) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    std::filesystem::create_directories(dir.file("tovrik/fx"));
    std::filesystem::copy(source / "demo/tovrik/fx" / kind, dir.file(std::string("tovrik/fx/") + kind),
                          std::filesystem::copy_options::recursive);
    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        for (const std::string& picture : pictures)
            if (image.fileName.find(picture) != std::string::npos) dir.write(image.fileName, image.bytes);
}

// Rewrite with UPDATE_GOLDEN=1 after a deliberate change to the scene, and look at it.
TEST(SorverPlayer, TheDriveSceneMatchesItsGoldenFrame) {
    TempDir dir;
    writeBundledScene(dir, "sorver", {"flare", "metal", "env_studio"});
    testing_support::writeTestDemo(dir, "name=tovrik/fx/sorver/lathe.fx start=116 end=140\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 126.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "sorver", 4));
}

}  // namespace
