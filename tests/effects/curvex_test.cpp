// The curvex effect: drawn on a hidden GL context into the fixture's frame
// buffer object and read back: the curve line against the curve projected
// by hand, the step it stops short of the end, the mesh's normal convention
// and placement, the mesh hiding the line; its missing-variable stops; a
// small demo through the player; and a golden frame of the demo's knot scene
// over the projectioner stage.
//
// The golden image is tests/effects/golden/curvex.png; after an intended
// change of the effect, of the stage or of the files under
// demo/tovrik/fx/curvex/, rewrite it by running this test with
// UPDATE_GOLDEN=1 and look at it.
#include "effects/curvex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/effects/curvex_scenes.h"

namespace curvex_test {

// [SECTION] The curve line

// With an empty mesh only the line is drawn: every lit pixel lies on the
// circle as the camera projects it, and the whole circle is drawn. The mesh
// placement does not move the line.
TEST_F(CurvexRender, AnEmptyMeshDrawsOnlyTheLineAlongTheProjectedCurve) {
    Declarations d = curvexDeclarations();
    d.set("curvexMesh", "mesh curvexMesh = \"empty.lwo\";");
    d.set("meshPos", "vec3 meshPos = vec3(0.7, 0.3, 0.5);");
    d.set("meshRot", "vec3 meshRot = vec3(30, 40, 50);");
    d.set("meshSca", "vec3 meshSca = vec3(2, 2, 2);");
    const auto frame = renderFrame(d);

    const Curve curve =
        parseCurve("kurvi.txt", reinterpret_cast<const unsigned char*>(curveText(circlePoints(), true).data()),
                   curveText(circlePoints(), true).size());
    std::vector<Vec2> path;
    for (int k = 0; k < kCurveLinePoints; k += 5) {
        Vec3 p;
        ASSERT_TRUE(curvePoint(curve, static_cast<float>(k) * kCurveLineStep, p));
        path.push_back(project(p));
    }
    const auto distanceToPath = [&](float x, float y) {
        float best = 1e9f;
        for (const Vec2& q : path) best = std::min(best, std::hypot(q.x - x, q.y - y));
        return best;
    };
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba p = at(frame, x, y);
            if (brightness(p) <= 30) continue;
            ++lit;
            EXPECT_LE(distanceToPath(x + 0.5f, y + 0.5f), 1.5f) << "lit off the curve at " << x << ", " << y;
            EXPECT_TRUE(p.r == p.g && p.g == p.b) << "not grey at " << x << ", " << y;
        }
    }
    EXPECT_GT(lit, 60);
    for (size_t i = 0; i < path.size(); i += 40) {
        const int cx = static_cast<int>(path[i].x), cy = static_cast<int>(path[i].y);
        int peak = 0;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, kHeight - 1); ++y)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, kWidth - 1); ++x)
                peak = std::max(peak, brightness(at(frame, x, y)));
        EXPECT_GT(peak, 300) << "the line misses " << path[i].x << ", " << path[i].y;
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The line joins parameters 0 ... 0.9998 and so stops one step short of the
// end. Curves stretched so that one step spans a unit make the gap visible:
// the closed loop starts at the origin going right and comes back to it
// from the left, leaving the last unit before it dark; the open line ends a
// unit before its last point.
TEST_F(CurvexRender, TheLineStopsOneStepShortOfTheEnd) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
        bool closed;
        float litLeftTo;     // world x: lit from the left edge to here
        float darkFrom;      // dark from here ...
        float darkTo;        // ... to here
        float litRightFrom;  // lit from here to the right edge (or beyond the frame)
    };
    const float loop = 1250.0f;  // the last step of four segments: 0.0008 of a segment of speed 1250
    const float line = 5000.0f;  // one segment: 0.0002 of 5000
    const Case cases[] = {
        {"closedLoop", {{-loop, 0, 0}, {0, 0, 0}, {loop, 0, 0}, {0, -loop, 0}}, true, -1.15f, -0.85f, -0.15f, 0.1f},
        {"openLine", {{-2 * line, 0, 0}, {-line, 0, 0}, {0, 0, 0}, {line, 0, 0}}, false, -1.15f, -0.85f, 2.9f, 99.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("kurvi.txt", curveText(c.points, c.closed));
        Declarations d = curvexDeclarations();
        d.set("curvexMesh", "mesh curvexMesh = \"empty.lwo\";");
        const auto frame = renderFrame(d);
        const int row = static_cast<int>(project({0, 0, 0}).y);
        for (int x = 0; x < kWidth; ++x) {
            const float world = (x + 0.5f - project({0, 0, 0}).x) / (project({1, 0, 0}).x - project({0, 0, 0}).x);
            const int peak = columnPeak(frame, x, row - 2, row + 1);
            if (world < c.litLeftTo || world > c.litRightFrom) {
                EXPECT_GT(peak, 300) << "column " << x << " (x " << world << ")";
            }
            if (world > c.darkFrom && world < c.darkTo) {
                EXPECT_EQ(peak, 0) << "column " << x << " (x " << world << ")";
            }
        }
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// A curve file without keys gives the empty curve: no line at all, and no
// point repeated from anywhere.
TEST_F(CurvexRender, AnEmptyCurveDrawsNoLine) {
    dir.write("kurvi.txt", "1\n");
    Declarations d = curvexDeclarations();
    d.set("curvexMesh", "mesh curvexMesh = \"empty.lwo\";");
    const auto frame = renderFrame(d);
    EXPECT_EQ(litPixels(frame, 0), 0);
    EXPECT_EQ(fatalEnds, 0);
}

// The square in front of the line hides it; beside the square the line
// shows white.
TEST_F(CurvexRender, TheMeshHidesTheLineBehindIt) {
    dir.write("kurvi.txt", curveText({{-8, 0, 0}, {-4, 0, 0}, {4, 0, 0}, {8, 0, 0}}, false));
    Declarations d = curvexDeclarations();
    d.set("meshPos", "vec3 meshPos = vec3(0, 0, 0.5);");
    d.set("meshColor", "vec3 meshColor = vec3(1, 0, 0);");
    const auto frame = renderFrame(d);
    const int row = static_cast<int>(project({0, 0, 0}).y);
    const int centre = static_cast<int>(project({0, 0, 0}).x);
    for (int y = row - 2; y <= row + 1; ++y) {
        const Rgba square = at(frame, centre, y);
        EXPECT_GT(square.r, 200);
        EXPECT_EQ(square.g, 0) << "the line shows through at row " << y;
    }
    EXPECT_GT(columnPeak(frame, centre - 25, row - 2, row + 1), 700);
    EXPECT_GT(columnPeak(frame, centre + 25, row - 2, row + 1), 700);
}

// [SECTION] The mesh

// recomputeNormals: with meshNormalInv 0 the vertex normals point against
// the winding, so the square wound towards the viewer (and the light) is
// dark and the one wound away from them is lit; the flip turns that round.
TEST_F(CurvexRender, NormalsPointAgainstTheWindingUnlessFlipped) {
    struct Case {
        const char* name;
        bool counterClockwise;  // wound towards the viewer
        int meshNormalInv;
        bool lit;
    };
    dir.write("far.txt", curveText({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, false));
    const Case cases[] = {
        {"towardsNoFlip", true, 0, false},
        {"towardsFlipped", true, 1, true},
        {"awayNoFlip", false, 0, true},
        {"awayFlipped", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("square.lwo", squareLwo({0.0f, 0.0f, 0.0f}, c.counterClockwise));
        Declarations d = curvexDeclarations();
        d.set("kurvi", "curve kurvi = \"far.txt\";");
        d.set("meshNormalInv", "int meshNormalInv = " + std::to_string(c.meshNormalInv) + ";");
        fill({0, 0, 0, 0});
        auto effect = makeCurvex(d);
        effect->render(1.0f, 0.02f);
        const Rgba centre = at(readFrame(), kWidth / 2, kHeight / 2);
        if (c.lit)
            EXPECT_GT(centre.r, 200) << centre.r;
        else
            EXPECT_LT(centre.r, 10) << centre.r;
        // The mesh itself holds the rebuilt normals.
        Mesh* mesh = nullptr;
        ASSERT_TRUE(effect->getMesh("curvexMesh", mesh));
        for (const MeshVertex& v : mesh->vertices) EXPECT_NEAR(v.normal.z, c.lit ? 1.0f : -1.0f, 1e-5f);
    }
}

// The placement turns the mesh about meshCen brought to meshPos: the square
// at the origin with the pivot at x = 1 lands at x = -1 unturned and at
// x = +1 turned half round; turning about the pivot in place would put it at
// x = +2.
TEST_F(CurvexRender, PlacementTurnsAboutThePivotBroughtToThePosition) {
    struct Case {
        const char* name;
        float turn;
        float expectedX;
    };
    const Case cases[] = {{"unturned", 0.0f, -1.0f}, {"halfTurn", 180.0f, 1.0f}};
    dir.write("far.txt", curveText({{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Declarations d = curvexDeclarations();
        d.set("kurvi", "curve kurvi = \"far.txt\";");
        d.set("meshCen", "vec3 meshCen = vec3(1, 0, 0);");
        d.set("meshRot", "vec3 meshRot = vec3(0, 0, " + std::to_string(c.turn) + ");");
        const auto frame = renderFrame(d);
        const int row = kHeight / 2;
        for (float x : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
            const int column = static_cast<int>(project({x, 0, 0}).x);
            const bool expected = x == c.expectedX;
            EXPECT_EQ(at(frame, column, row).r > 100, expected) << "at x " << x;
        }
    }
}

// [SECTION] State and errors

TEST_F(CurvexRender, RestoresTheGlStateItChanges) {
    auto effect = makeCurvex(curvexDeclarations());
    lit_mesh_test::GlState::setUnusual(kWidth, kHeight);
    glLineWidth(1.0f);
    const auto before = lit_mesh_test::GlState::read();
    effect->render(1.0f, 0.02f);
    const auto after = lit_mesh_test::GlState::read();
    EXPECT_EQ(after.describe(), before.describe());
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

TEST_F(CurvexRender, EachMissingVariableStopsWithItsMessage) {
    expectEachMissingVariableStops("curvex");
}

// [SECTION] Through the player

TEST(CurvexPlayer, TheSquareAndTheLineShowWhereTheCameraPutsThem) {
    expectSquareAndLineWhereTheCameraPutsThem("curvex");
}

TEST(CurvexPlayer, TheKnotSceneMatchesItsGoldenFrame) {
    expectHalfTimeSceneMatchesItsGoldenFrame(145.25f, "curvex");
}

}  // namespace curvex_test
