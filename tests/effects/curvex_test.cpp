// The curvex and box effects: drawn on a hidden GL context into the
// fixture's frame buffer object and read back: the curve line against the
// curve projected by hand, the step it stops short of the end, the mesh's
// normal convention and placement, the mesh hiding the line; their
// missing-variable stops; a small demo through the player; and golden frames
// of the demo's two half-time scenes over the projectioner stage.
//
// The golden images are tests/effects/golden/curvex.png and box.png; after an
// intended change of these effects, of the stage or of the files under
// demo/tovrik/fx/curvex/ and demo/tovrik/fx/box/, rewrite them by running
// this test with UPDATE_GOLDEN=1 and look at them.
#include "effects/curvex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/curve.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using effect_test::Rgba;
using lit_mesh_test::Declarations;
using testing_support::TempDir;

// Camera at (0, 0, 3) looking at the origin, the white square "square.lwo"
// lit from the viewer's side, the curve "kurvi.txt".
Declarations curvexDeclarations() {
    Declarations d{{"curvexMesh", "mesh curvexMesh = \"square.lwo\";"}};
    d.append(lit_mesh_test::cameraDeclarations());
    d.set("meshNormalInv", "int meshNormalInv = 1;");
    d.append(lit_mesh_test::phongDeclarations());
    d.append(lit_mesh_test::placementDeclarations());
    d.set("kurvi", "curve kurvi = \"kurvi.txt\";");
    return d;
}

// A square of side 0.6 around centre in the z = centre.z plane, wound
// counter-clockwise seen from +z, or clockwise.
std::vector<unsigned char> squareLwo(const Vec3& centre, bool counterClockwise = true) {
    tools::TriangleMesh mesh;
    const float h = 0.3f;
    mesh.points = {{centre.x - h, centre.y - h, centre.z},
                   {centre.x + h, centre.y - h, centre.z},
                   {centre.x + h, centre.y + h, centre.z},
                   {centre.x - h, centre.y + h, centre.z}};
    if (counterClockwise)
        mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    else
        mesh.triangles = {{0, 2, 1}, {0, 3, 2}};
    std::string error;
    return tools::encodeLwo2(mesh, "square", error);
}

std::vector<unsigned char> emptyLwo() {
    std::string error;
    return tools::encodeLwo2(tools::TriangleMesh{}, "empty", error);
}

// Curve file text: a mode line when closed, then one key per point
// (time k, tension 0).
std::string curveText(const std::vector<Vec3>& points, bool closed) {
    std::string text = closed ? "1\n" : "";
    for (size_t k = 0; k < points.size(); ++k)
        text += std::to_string(k) + ", 0, " + std::to_string(points[k].x) + ", " + std::to_string(points[k].y) + ", " +
                std::to_string(points[k].z) + "\n";
    return text;
}

// Eight points on a circle of radius 0.9 in the z = 0 plane.
std::vector<Vec3> circlePoints() {
    std::vector<Vec3> points;
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(k) / 8.0f;
        points.push_back({0.9f * std::cos(a), 0.9f * std::sin(a), 0.0f});
    }
    return points;
}

class CurvexRender : public effect_test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        lit_mesh_test::writeFlatPictures(dir);
        dir.write("square.lwo", squareLwo({0.0f, 0.0f, 0.0f}));
        dir.write("empty.lwo", emptyLwo());
        dir.write("kurvi.txt", curveText(circlePoints(), true));
    }

    std::unique_ptr<Effect> makeCurvex(const Declarations& d, const char* kind = "curvex", const std::string& omit = "") {
        return make(kind, "curvex.fx", d.script(omit));
    }

    std::vector<unsigned char> renderFrame(const Declarations& d, const char* kind = "curvex") {
        fill({0, 0, 0, 0});
        auto effect = makeCurvex(d, kind);
        effect->render(1.0f, 0.02f);
        return readFrame();
    }

    // Where the camera at (0, 0, 3) looking down -z shows the world point p,
    // in pixels from the lower left (60 degrees of height, 16:9 picture).
    static Vec2 project(const Vec3& p) {
        const float depth = 3.0f - p.z;
        const float halfHeight = depth * std::tan(static_cast<float>(M_PI) / 6.0f);
        const float halfWidth = halfHeight * kContentAspect;
        return {(p.x / halfWidth + 1.0f) * 0.5f * kWidth, (p.y / halfHeight + 1.0f) * 0.5f * kHeight};
    }

    // The brightest of rows y0 ... y1 in column x.
    static int columnPeak(const std::vector<unsigned char>& frame, int x, int y0, int y1) {
        int peak = 0;
        for (int y = y0; y <= y1; ++y) peak = std::max(peak, brightness(at(frame, x, y)));
        return peak;
    }
};

// [SECTION] Kinds

// Both kind names make their class; curvex also writes the camera direction,
// which applyCamera makes the same anyway, so the pictures agree.
TEST_F(CurvexRender, BothKindsDrawTheSamePicture) {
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

    const Curve curve = parseCurve("kurvi.txt", reinterpret_cast<const unsigned char*>(curveText(circlePoints(), true).data()),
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
        float litLeftTo;   // world x: lit from the left edge to here
        float darkFrom;    // dark from here ...
        float darkTo;      // ... to here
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
    const Declarations d = curvexDeclarations();
    for (const char* kind : {"curvex", "box"}) {
        for (const std::string& name : d.names()) {
            SCOPED_TRACE(std::string(kind) + " " + name);
            std::string type = "float";
            if (name == "setCamera" || name == "meshNormalInv") type = "int";
            if (name == "textureMesh" || name == "textureMeshBumpHeight") type = "texture";
            if (name == "curvexMesh") type = "mesh";
            if (name == "kurvi") type = "curve";
            messages.clear();
            fatalEnds = 0;
            auto effect = makeCurvex(d, kind, name);
            effect->render(1.0f, 0.02f);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
            EXPECT_EQ(messages[0].text, lit_mesh_test::missingVariableText(type, name, "curvex.fx"));
            EXPECT_GE(fatalEnds, 1);
        }
    }
}

// [SECTION] Through the player

// The square in the middle and a straight line above it at y = 0.5.
void writeSquareDemo(const TempDir& dir, const char* kind) {
    effect_test::writePlayerDemo(dir, "name=curvex.fx start=0 end=10\n");
    lit_mesh_test::writeFlatPictures(dir);
    dir.write("square.lwo", squareLwo({0.0f, 0.0f, 0.0f}));
    dir.write("kurvi.txt", curveText({{-8, 0.5f, 0}, {-4, 0.5f, 0}, {4, 0.5f, 0}, {8, 0.5f, 0}}, false));
    dir.write("curvex.fx", std::string("code = ") + kind + "\n" + curvexDeclarations().script());
}

// 640 x 480 shows the 512 x 256 render letterboxed: 360 rows of picture from
// row 60, 180 rows a half height. The line at y = 0.5 is 0.2887 of a half
// height above the middle; the square spans 0.3 / 3.079 of a half width.
TEST(CurvexPlayer, TheSquareAndTheLineShowWhereTheCameraPutsThem) {
    for (const char* kind : {"curvex", "box"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        writeSquareDemo(dir, kind);
        const auto run = testing_support::capturePlayerFrame(dir.path(), 1.0f);
        ASSERT_EQ(run.status, 0) << run.output;
        const auto image = testing_support::readPng(dir.file("frames/frame_000000.png"));
        ASSERT_EQ(image.width, 640);
        const auto pixel = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * 640 + x) * 4;
            return Rgba{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], 255};
        };
        const auto peakAcross = [&](int x, int y0, int y1) {
            int peak = 0;
            for (int y = y0; y <= y1; ++y) peak = std::max(peak, pixel(x, y).g);
            return peak;
        };
        const int lineRow = 240 - 52;
        for (int x : {40, 200, 320, 440, 600}) EXPECT_GT(peakAcross(x, lineRow - 3, lineRow + 3), 150) << x;
        EXPECT_GT(pixel(320, 240).r, 200);
        for (int x : {300, 340}) EXPECT_GT(pixel(x, 230).r, 200);
        // Dark away from both, above and below.
        for (int y : {120, 215, 300, 400}) EXPECT_EQ(pixel(200, y).r, 0) << y;
        EXPECT_EQ(pixel(320, 300).r, 0);

        // The same frame again on a second run.
        const auto first = image.rgba;
        std::filesystem::remove_all(dir.file("frames"));
        ASSERT_EQ(testing_support::capturePlayerFrame(dir.path(), 1.0f).status, 0);
        EXPECT_EQ(testing_support::readPng(dir.file("frames/frame_000000.png")).rgba, first);
    }
}

// The half-time stage with the knot in its coil (curvex) and the cube frame
// in its funnel (box), as the demo's timeline has them.
TEST(CurvexPlayer, TheHalfTimeScenesMatchTheirGoldenFrames) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    TempDir dir;
    std::filesystem::create_directories(dir.file("tovrik/fx"));
    for (const char* kind : {"projectioner", "curvex", "box"})
        std::filesystem::copy(source / "demo/tovrik/fx" / kind, dir.file(std::string("tovrik/fx/") + kind),
                              std::filesystem::copy_options::recursive);
    std::string error;
    dir.write("tovrik/meshes/knot.lwo", tools::encodeLwo2(tools::knotMesh(), "knot", error));
    dir.write("tovrik/meshes/frame.lwo", tools::encodeLwo2(tools::frameMesh(), "frame", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        for (const char* picture : {"flare", "sunset", "grid", "plasma", "marble", "metal.jpg"})
            if (image.fileName.find(picture) != std::string::npos) dir.write(image.fileName, image.bytes);
    effect_test::writePlayerDemo(dir,
                                 "name=tovrik/fx/projectioner/stage.fx start=140 end=172\n"
                                 "name=tovrik/fx/curvex/knot.fx start=140 end=156\n"
                                 "name=tovrik/fx/box/frame.fx start=156 end=172\n");
    const struct {
        float time;
        const char* golden;
    } scenes[] = {{145.25f, "curvex"}, {166.75f, "box"}};
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.golden);
        std::filesystem::remove_all(dir.file("frames"));
        const auto run = testing_support::capturePlayerFrame(dir.path(), scene.time);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), scene.golden, 4));
    }
}

}  // namespace
