// The basicmesh effect: drawn on a hidden GL context into a 128 x 64 frame
// buffer object (with depth) and read back; its missing-variable stops
// through the real player; and a golden frame of the demo's mask scene
// (bumpheight feeding basicmesh) through the player.
//
// The golden image is tests/effects/golden/basicmesh.png; after an intended
// change of either effect or of the files under demo/tovrik/fx/basicmesh/,
// rewrite it by running this test with the environment variable
// UPDATE_GOLDEN=1 and look at it.
#include "effects/basicmesh.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "effects/bumpheight.h"
#include "effects/effect_classes.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "script/effect_factory.h"
#include "script/timeline.h"
#include "tests/effects/effect_fixture.h"
#include "tests/gfx/image_files.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/lwo_writer.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;

using testing_support::ScopedCwd;
using testing_support::TempDir;

using effect_test::Rgba;

constexpr int kWidth = effect_test::EffectFixture::kWidth;  // render size of the in-process cases
constexpr int kHeight = effect_test::EffectFixture::kHeight;

std::string number(float value) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(4);
    out << value;
    return out.str();
}

std::string vec3Text(const Vec3& v) {
    return "vec3(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

// A flat-coloured RGB PNG of width x height.
std::vector<unsigned char> flatPng(int width, int height, const Rgba& c) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                 static_cast<unsigned char>(c.b), 255});
    return test_images::encodeRgbaPng(width, height, rgba);
}

// A unit sphere around the origin, wound counter-clockwise seen from outside.
std::vector<unsigned char> sphereLwo() {
    tools::TriangleMesh mesh;
    const int rings = 16, segments = 24;
    mesh.points.push_back({0.0f, 1.0f, 0.0f});
    for (int i = 1; i < rings; ++i) {
        const float theta = static_cast<float>(M_PI) * static_cast<float>(i) / rings;
        for (int j = 0; j < segments; ++j) {
            const float phi = 2.0f * static_cast<float>(M_PI) * static_cast<float>(j) / segments;
            mesh.points.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
        }
    }
    mesh.points.push_back({0.0f, -1.0f, 0.0f});
    const auto ring = [&](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * segments + (j % segments)); };
    const uint32_t bottom = static_cast<uint32_t>(mesh.points.size() - 1);
    for (int j = 0; j < segments; ++j) {
        mesh.triangles.push_back({0, ring(1, j), ring(1, j + 1)});
        for (int i = 1; i + 1 < rings; ++i) {
            mesh.triangles.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            mesh.triangles.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
        mesh.triangles.push_back({ring(rings - 1, j), bottom, ring(rings - 1, j + 1)});
    }
    // Whatever the parametrisation's handedness: every face points outwards.
    for (auto& t : mesh.triangles) {
        const Vec3 a = mesh.points[t[0]], b = mesh.points[t[1]], c = mesh.points[t[2]];
        if (dot(triangleNormal(a, b, c), a + b + c) < 0.0f) std::swap(t[1], t[2]);
    }
    std::string error;
    return tools::encodeLwo2(mesh, "sphere", error);
}

// [SECTION] Scripts

// One value per variable basicmesh reads; each becomes one declaration.
struct MeshSettings {
    Vec3 cameraPos{0.0f, 0.0f, 3.0f};
    Vec3 cameraLookAt{};
    Vec3 meshPos{};
    Vec3 meshCen{};
    Vec3 meshRot{};
    Vec3 meshSca{1.0f, 1.0f, 1.0f};
    Vec3 backColor{0.2f, 0.4f, 0.6f};
    std::string meshSpec = "vec4 meshSpec;";  // no highlight
    Vec3 lightPos{10.0f, 0.0f, 0.0f};
    float meshSpecPow = 8.0f;
    float meshSpecMul = 1.0f;
    float meshSpecAdd = 0.0f;
    float meshTexAdd = 0.0f;
    float meshBump = 0.0f;
    float meshTexMul = 1.0f;
    std::string meshTexScale = "vec2 meshTexScale = vec2(1, 1);";
    Vec3 meshColor{1.0f, 1.0f, 1.0f};
    std::string textureMesh = "texture textureMesh = textureLoad(\"white.png\");";
    std::string textureMeshBumpHeight = "texture textureMeshBumpHeight = textureLoad(\"flat.png\");";
};

// The script, leaving out the declaration of `omit`.
std::string meshScript(const MeshSettings& s, const std::string& omit = "") {
    const std::pair<std::string, std::string> lines[] = {
        {"use16", "int use16 = 1;"},
        {"setCamera", "int setCamera = 1;"},
        {"cameraPos", "vec3 cameraPos = " + vec3Text(s.cameraPos) + ";"},
        {"cameraLookAt", "vec3 cameraLookAt = " + vec3Text(s.cameraLookAt) + ";"},
        {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"},
        {"cameraZoom", "float cameraZoom;"},
        {"animFactor", "float animFactor = 0.5;"},
        {"meshPos", "vec3 meshPos = " + vec3Text(s.meshPos) + ";"},
        {"meshCen", "vec3 meshCen = " + vec3Text(s.meshCen) + ";"},
        {"meshRot", "vec3 meshRot = " + vec3Text(s.meshRot) + ";"},
        {"meshSca", "vec3 meshSca = " + vec3Text(s.meshSca) + ";"},
        {"backColor", "vec3 backColor = " + vec3Text(s.backColor) + ";"},
        {"meshSpec", s.meshSpec},
        {"lightPos", "vec3 lightPos = " + vec3Text(s.lightPos) + ";"},
        {"meshSpecPow", "float meshSpecPow = " + number(s.meshSpecPow) + ";"},
        {"meshSpecMul", "float meshSpecMul = " + number(s.meshSpecMul) + ";"},
        {"meshSpecAdd", "float meshSpecAdd = " + number(s.meshSpecAdd) + ";"},
        {"meshTexAdd", "float meshTexAdd = " + number(s.meshTexAdd) + ";"},
        {"meshBump", "float meshBump = " + number(s.meshBump) + ";"},
        {"meshTexMul", "float meshTexMul = " + number(s.meshTexMul) + ";"},
        {"meshParallaxDepth", "float meshParallaxDepth;"},
        {"meshParallaxBias", "float meshParallaxBias;"},
        {"meshTexScale", s.meshTexScale},
        {"meshColor", "vec3 meshColor = " + vec3Text(s.meshColor) + ";"},
        {"textureMesh", s.textureMesh},
        {"textureMeshBumpHeight", s.textureMeshBumpHeight},
    };
    std::string script;
    for (const auto& [name, line] : lines)
        if (name != omit) script += line + "\n";
    return script;
}

// [SECTION] In-process fixture

// The shared effect fixture with the mesh and the pictures these cases load.
class EffectRender : public effect_test::EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        dir.write("tovrik/meshes/naamari_meta_open.lwo", sphereLwo());
        dir.write("white.png", flatPng(4, 4, {255, 255, 255}));
        dir.write("flat.png", flatPng(4, 4, {128, 128, 128}));
    }

    // An effect active 0 to 10 s writing `textureOut` into outNames.
    std::unique_ptr<Effect> makeWithOut(const char* kind, const char* file, const std::string& script,
                                        std::vector<std::string> outNames) {
        return make(kind, file, script, 0.0f, 10.0f, {}, std::move(outNames));
    }

    std::unique_ptr<Effect> makeMesh(const MeshSettings& s, const std::string& omit = "") {
        return make("basicmesh", "bm.fx", meshScript(s, omit));
    }

    // Renders a fresh basicmesh of s and returns the frame.
    std::vector<unsigned char> renderMesh(const MeshSettings& s) {
        auto effect = makeMesh(s);
        effect->render(1.0f, 0.02f);
        return readFrame();
    }
};

// The sphere (radius 1 seen from 3 units) covers about 20 pixels around the
// centre of the 128 x 64 frame.
constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;
constexpr int kSideOffset = 12;

// [SECTION] basicmesh

TEST_F(EffectRender, BasicMeshKindCreatesItsClass) {
    registerEffectClasses();
    const EffectKind* mesh = findEffectKind("basicmesh");
    const EffectKind* bump = findEffectKind("bumpheight");
    ASSERT_TRUE(mesh && mesh->construct && bump && bump->construct);
    EXPECT_NE(dynamic_cast<basicmesh*>(mesh->construct().get()), nullptr);
    EXPECT_NE(dynamic_cast<bumpheight*>(bump->construct().get()), nullptr);
}

TEST_F(EffectRender, BasicMeshLightsTheSideFacingTheLightInEyeSpace) {
    struct Case {
        const char* name;
        Vec3 lightPos;
        Vec3 cameraPos;
        bool rightLit;
    };
    const Case cases[] = {
        {"lightRight", {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, true},
        {"lightLeft", {-10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, false},
        // Seen from behind, the light on +x is on the viewer's left: the
        // view's rotation applies to the light.
        {"cameraTurnedAround", {10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSettings s;
        s.lightPos = c.lightPos;
        s.cameraPos = c.cameraPos;
        const auto frame = renderMesh(s);
        const Rgba left = at(frame, kCentreX - kSideOffset, kCentreY);
        const Rgba right = at(frame, kCentreX + kSideOffset, kCentreY);
        const Rgba lit = c.rightLit ? right : left;
        const Rgba dark = c.rightLit ? left : right;
        EXPECT_GT(brightness(lit), 300) << lit;
        EXPECT_LT(brightness(dark), 30) << dark;
        // Outside the sphere: the cleared background (alpha 0).
        const Rgba corner = at(frame, 2, 2);
        EXPECT_NEAR(corner.r, 51, 1);
        EXPECT_NEAR(corner.g, 102, 1);
        EXPECT_NEAR(corner.b, 153, 1);
        EXPECT_EQ(corner.a, 0);
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The light is rotated into eye space, never offset by the camera position:
// moving camera and mesh together leaves the picture as it was.
TEST_F(EffectRender, BasicMeshLightIgnoresCameraTranslation) {
    MeshSettings still;
    still.lightPos = {3.0f, 0.0f, 0.0f};
    MeshSettings moved = still;
    moved.cameraPos = {5.0f, 0.0f, 3.0f};
    moved.cameraLookAt = {5.0f, 0.0f, 0.0f};
    moved.meshPos = {5.0f, 0.0f, 0.0f};
    // Where an offset light would be seen from: (3, 0, 0) - (5, 0, 3).
    MeshSettings offsetLight = still;
    offsetLight.lightPos = {-2.0f, 0.0f, -3.0f};

    const auto a = renderMesh(still);
    const auto b = renderMesh(moved);
    const auto c = renderMesh(offsetLight);
    int worst = 0, offsetDifference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::abs(a[i] - b[i]));
        offsetDifference = std::max(offsetDifference, std::abs(a[i] - c[i]));
    }
    EXPECT_LE(worst, 2);
    EXPECT_GT(offsetDifference, 100);  // the comparison would notice an offset light
    EXPECT_GT(brightness(at(a, kCentreX + kSideOffset, kCentreY)), 300);
}

// Colour = (texture x meshTexMul + meshTexAdd) x meshColor, lit head-on; the
// bump texture on unit 0 tilts the normal by meshBump.
TEST_F(EffectRender, BasicMeshShadesThroughPhongParams) {
    dir.write("yellow.png", flatPng(4, 4, {255, 255, 0}));
    dir.write("tilt.png", flatPng(4, 4, {255, 128, 128}));
    struct Case {
        const char* name;
        float texMul, texAdd, bump;
        const char* bumpTexture;
        Rgba expected;
    };
    const Case cases[] = {
        {"plain", 1.0f, 0.0f, 0.0f, "flat.png", {255, 128, 0}},
        {"texMulAndAdd", 0.5f, 0.25f, 0.0f, "flat.png", {191, 96, 64}},
        // Red 1 at bump strength 1 adds half the tangent: 1 / sqrt(1.25).
        {"bumpTilt", 1.0f, 0.0f, 1.0f, "tilt.png", {228, 114, 0}},
        {"bumpStrengthZero", 1.0f, 0.0f, 0.0f, "tilt.png", {255, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSettings s;
        s.lightPos = {0.0f, 0.0f, 100.0f};
        s.meshColor = {1.0f, 0.5f, 1.0f};
        s.textureMesh = "texture textureMesh = textureLoad(\"yellow.png\");";
        s.textureMeshBumpHeight =
            std::string("texture textureMeshBumpHeight = textureLoad(\"") + c.bumpTexture + "\");";
        s.meshTexMul = c.texMul;
        s.meshTexAdd = c.texAdd;
        s.meshBump = c.bump;
        const Rgba centre = at(renderMesh(s), kCentreX, kCentreY);
        EXPECT_NEAR(centre.r, c.expected.r, 6) << centre;
        EXPECT_NEAR(centre.g, c.expected.g, 6) << centre;
        EXPECT_NEAR(centre.b, c.expected.b, 6) << centre;
    }
}

TEST_F(EffectRender, BasicMeshLeavesItsValuesInPhongParams) {
    MeshSettings s;
    s.meshSpec = "vec4 meshSpec = vec4(0.5, 0.25, 0.125, 1);";
    s.meshSpecPow = 16.0f;
    s.meshSpecMul = 0.75f;
    s.meshSpecAdd = 0.3f;
    s.meshTexAdd = 0.1f;
    s.meshBump = 1.5f;
    s.meshTexMul = 0.6f;
    renderMesh(s);
    const PhongParams& p = g_phongParams;
    EXPECT_FLOAT_EQ(p.specularColour.x, 0.5f);
    EXPECT_FLOAT_EQ(p.specularColour.w, 1.0f);
    EXPECT_FLOAT_EQ(p.specularShape.x, 16.0f);
    EXPECT_FLOAT_EQ(p.specularShape.y, 0.75f);
    EXPECT_FLOAT_EQ(p.bumpShape.x, 1.5f);
    EXPECT_FLOAT_EQ(p.bumpShape.y, 0.6f);
    // The next effect's reset keeps specular add and texture add.
    resetPhongParams();
    EXPECT_FLOAT_EQ(p.specularShape.z, 0.3f);
    EXPECT_FLOAT_EQ(p.specularShape.w, 0.1f);
    EXPECT_FLOAT_EQ(p.specularShape.x, 4.0f);
}

// A highlight of colour meshSpec. The program's view vector runs from the
// eye to the surface, so a negative dot scale (meshSpecMul) puts the
// highlight where the light is reflected towards the viewer.
TEST_F(EffectRender, BasicMeshHighlightFollowsMeshSpec) {
    struct Case {
        const char* name;
        float meshSpecMul;
        int green;
    };
    const Case cases[] = {{"towardsTheViewer", -1.0f, 255}, {"awayFromTheViewer", 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSettings s;
        s.lightPos = {0.0f, 0.0f, 100.0f};
        s.meshColor = {0.0f, 0.0f, 0.0f};
        s.meshSpec = "vec4 meshSpec = vec4(0, 1, 0, 1);";
        s.meshSpecMul = c.meshSpecMul;
        const Rgba centre = at(renderMesh(s), kCentreX, kCentreY);
        EXPECT_LT(centre.r, 3) << centre;
        EXPECT_NEAR(centre.g, c.green, 8) << centre;  // the pixel is a little off the axis
        EXPECT_LT(centre.b, 3) << centre;
    }
}

TEST_F(EffectRender, BasicMeshMovesScalesAndTurnsTheMesh) {
    MeshSettings s;
    s.lightPos = {0.0f, 0.0f, 100.0f};
    s.meshSca = {0.3f, 0.3f, 0.3f};
    s.meshCen = {0.0f, -1.0f, 0.0f};
    s.meshRot = {0.0f, 0.0f, -90.0f};  // about the centre below: the sphere swings to the right
    const auto frame = renderMesh(s);
    // The scaled sphere sits around (1, -1, 0) on screen, not at the centre.
    EXPECT_EQ(brightness(at(frame, kCentreX, kCentreY)), brightness(at(frame, 2, 2)));
    const int pixelsPerUnit = static_cast<int>(kHeight / 2 / std::tan(M_PI / 6) / 3);
    const Rgba moved = at(frame, kCentreX + pixelsPerUnit, kCentreY - pixelsPerUnit);
    EXPECT_GT(brightness(moved), 500) << moved;
}

TEST_F(EffectRender, BasicMeshCopiesIntoTextureOut) {
    textureCreate(false, 0, "meshOut", 0, nullptr, GL_RGBA);
    auto effect = makeWithOut("basicmesh", "bm.fx", meshScript(MeshSettings{}), {"meshOut"});
    effect->render(1.0f, 0.02f);
    EXPECT_EQ(readTexture("meshOut"), readFrame());
}

TEST_F(EffectRender, BasicMeshWithoutItsMeshDrawsTheBackground) {
    std::filesystem::remove(dir.file("tovrik/meshes/naamari_meta_open.lwo"));
    auto effect = makeMesh(MeshSettings{});
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    EXPECT_EQ(at(frame, kCentreX, kCentreY).b, 153);
    EXPECT_EQ(at(frame, kCentreX, kCentreY).r, 51);
    ASSERT_EQ(messages.size(), 1u);  // the data pack's "not found"
    EXPECT_NE(messages[0].text.find("naamari_meta_open.lwo"), std::string::npos);
    EXPECT_EQ(fatalEnds, 0);
}

TEST_F(EffectRender, BasicMeshStopsAtEachMissingVariable) {
    struct Case {
        const char* variable;
        const char* type;
    };
    // use16 and animFactor change nothing but must exist.
    const Case cases[] = {
        {"use16", "int"},
        {"setCamera", "int"},
        {"animFactor", "float"},
        {"meshPos", "float"},
        {"backColor", "float"},
        {"meshSpec", "float"},
        {"lightPos", "float"},
        {"meshTexAdd", "float"},
        {"meshParallaxBias", "float"},
        {"meshTexScale", "float"},
        {"meshColor", "float"},
        {"textureMesh", "texture"},
        {"textureMeshBumpHeight", "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        auto effect = makeMesh(MeshSettings{}, c.variable);
        messages.clear();
        fatalEnds = 0;
        effect->render(1.0f, 0.02f);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text,
                  std::string("Missing variable  \n ") + c.type + " " + c.variable + "\n\n from\n bm.fx\n\n");
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

testing_support::ProgramRun capture(const TempDir& dir, float time) {
    return testing_support::capturePlayerFrame(dir.path(), time);
}

TEST(BasicMeshPlayer, MissingVariableEndsTheDemo) {
    struct Case {
        const char* file;
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"bm.fx", "code = basicmesh\n" + meshScript(MeshSettings{}, "use16"),
         "RUNTIME EFFECT ERROR: Missing variable  \n int use16\n\n from\n bm.fx\n\n"},
        {"bm.fx", "code = basicmesh\n" + meshScript(MeshSettings{}, "animFactor"),
         "RUNTIME EFFECT ERROR: Missing variable  \n float animFactor\n\n from\n bm.fx\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        testing_support::writeTestDemo(dir, std::string("name=") + c.file + " start=0 end=10\n");
        dir.write("tovrik/meshes/naamari_meta_open.lwo", sphereLwo());
        dir.write("white.png", flatPng(4, 4, {255, 255, 255}));
        dir.write("flat.png", flatPng(4, 4, {128, 128, 128}));
        dir.write(c.file, c.script);
        const auto run = capture(dir, 1.0f);
        EXPECT_EQ(run.status, 255) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// The groove scene as the demo has it: plasma.png made into "maskBump" by
// bumpheight, the skin-textured mask lit with it.
TEST(BasicMeshPlayer, MaskSceneMatchesTheGoldenFrame) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    TempDir dir;
    std::string error;
    dir.write("tovrik/meshes/naamari_meta_open.lwo", tools::encodeLwo2(tools::maskMesh(false), "mask", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        if (image.fileName == "tovrik/images/plasma.png" || image.fileName == "tovrik/images/skin.jpg")
            dir.write(image.fileName, image.bytes);
    for (const char* file : {"tovrik/fx/basicmesh/plasma_bump.fx", "tovrik/fx/basicmesh/mask.fx"})
        dir.write(file, testing_support::readFile(source / "demo" / file));
    testing_support::writeTestDemo(dir,
                                   "name=tovrik/fx/basicmesh/plasma_bump.fx start=36 end=52 out=maskBump\n"
                                   "name=tovrik/fx/basicmesh/mask.fx start=36 end=52\n");
    const auto run = capture(dir, 44.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "basicmesh", 3));
}

}  // namespace
