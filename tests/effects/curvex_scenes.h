// Pieces of the curvex and box tests (box is curvex under a second kind
// name): the script, a square mesh, curve files, the in-process fixture, and
// the checks both kinds pass through the player.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/curve.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/demo_dir.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace curvex_test {

using effect_test::Rgba;
using lit_mesh_test::Declarations;
using testing_support::TempDir;

// Camera at (0, 0, 3) looking at the origin, the white square "square.lwo"
// lit from the viewer's side, the curve "kurvi.txt".
inline Declarations curvexDeclarations() {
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
inline std::vector<unsigned char> squareLwo(const Vec3& centre, bool counterClockwise = true) {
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

inline std::vector<unsigned char> emptyLwo() {
    std::string error;
    return tools::encodeLwo2(tools::TriangleMesh{}, "empty", error);
}

// Curve file text: a mode line when closed, then one key per point
// (time k, tension 0).
inline std::string curveText(const std::vector<Vec3>& points, bool closed) {
    std::string text = closed ? "1\n" : "";
    for (size_t k = 0; k < points.size(); ++k)
        text += std::to_string(k) + ", 0, " + std::to_string(points[k].x) + ", " + std::to_string(points[k].y) + ", " +
                std::to_string(points[k].z) + "\n";
    return text;
}

// Eight points on a circle of radius 0.9 in the z = 0 plane.
inline std::vector<Vec3> circlePoints() {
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

    std::unique_ptr<Effect> makeCurvex(const Declarations& d, const char* kind = "curvex",
                                       const std::string& omit = "") {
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

    // Each left-out variable stops `kind` with its own message.
    void expectEachMissingVariableStops(const char* kind) {
        const Declarations d = curvexDeclarations();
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
};

// [SECTION] Through the player

// The square in the middle and a straight line above it at y = 0.5.
inline void writeSquareDemo(const TempDir& dir, const char* kind) {
    testing_support::writeTestDemo(dir, "name=curvex.fx start=0 end=10\n");
    lit_mesh_test::writeFlatPictures(dir);
    dir.write("square.lwo", squareLwo({0.0f, 0.0f, 0.0f}));
    dir.write("kurvi.txt", curveText({{-8, 0.5f, 0}, {-4, 0.5f, 0}, {4, 0.5f, 0}, {8, 0.5f, 0}}, false));
    dir.write("curvex.fx", std::string("code = ") + kind + "\n" + curvexDeclarations().script());
}

// The square demo of `kind` through the player, twice. 640 x 480 shows the
// 512 x 256 render letterboxed: 360 rows of picture from row 60, 180 rows a
// half height. The line at y = 0.5 is 0.2887 of a half height above the
// middle; the square spans 0.3 / 3.079 of a half width.
inline void expectSquareAndLineWhereTheCameraPutsThem(const char* kind) {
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

// The half-time stage with the knot in its coil (curvex) and the cube frame
// in its funnel (box), as the demo's timeline has them, captured at `time`.
inline void expectHalfTimeSceneMatchesItsGoldenFrame(float time, const char* golden) {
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
    testing_support::writeTestDemo(dir,
                                   "name=tovrik/fx/projectioner/stage.fx start=140 end=172\n"
                                   "name=tovrik/fx/curvex/knot.fx start=140 end=156\n"
                                   "name=tovrik/fx/box/frame.fx start=156 end=172\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), time);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), golden, 4));
}

}  // namespace curvex_test
