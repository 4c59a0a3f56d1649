// Pieces of the springy and springer tests: both kinds read the same
// variables, so one script (one declaration per variable, so a table can
// leave any one out), a plain white material, particle clouds, the fixture
// of the cases both kinds pass (tests/effects/spring_kinds_test.cpp; each
// kind's file instantiates them with its SpringKind), and the bundled
// scenes' files and check for runs of the player.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "script/builtins.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/lit_mesh_scripts.h"
#include "tests/support/demo_dir.h"
#include "tests/support/golden.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/lwo_writer.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace spring_test {

struct Settings {
    int backNum = 0;
    int numLights = 1;
    std::string smallPos = "vec3(0, 0, 0)";  // meshPos [1]
    std::string cloud = "cloud.lwo";
};

// Looking down -z from 20 units at the tubes, one white light by the camera,
// no flare, sprites untextured.
inline lit_mesh_test::Declarations springDeclarations(const Settings& s) {
    return {
        {"setCamera", "int setCamera = 1;"},
        {"cameraPos", "vec3 cameraPos = vec3(0, 0, 20);"},
        {"cameraLookAt", "vec3 cameraLookAt;"},
        {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"},
        {"cameraZoom", "float cameraZoom;"},
        {"numLights", "int numLights = " + std::to_string(s.numLights) + ";"},
        {"backNum", "int backNum = " + std::to_string(s.backNum) + ";"},
        {"meshNormalInv", "int meshNormalInv[2];"},
        {"lightPos", "vec3 lightPos = vec3(0, 0, 20);"},
        {"lightColor", "vec3 lightColor = vec3(1, 1, 1);"},
        {"lightTexture", "texture lightTexture = \"none\";"},
        {"lightSize", "float lightSize = 0;"},
        {"meshMaterial", "material meshMaterial = \"plain.mat\" \"plain.mat\";"},
        {"meshPos", "vec3 meshPos[2];\nmeshPos[1] = " + s.smallPos + ";"},
        {"meshCen", "vec3 meshCen[2];"},
        {"meshRot", "vec3 meshRot[2];"},
        {"meshSca", "vec3 meshSca[2];\nmeshSca[0] = vec3(1, 1, 1);\nmeshSca[1] = vec3(1, 1, 1);"},
        {"meshParticles", "mesh meshParticles = \"" + s.cloud + "\";"},
        {"textureParticle", "texture textureParticle = \"none\";"},
        {"textureDistor", "texture textureDistor = \"none\";"},
    };
}

// A white material (white.png, lit, no bump) and the pictures it uses.
inline void writePlainMaterial(const testing_support::TempDir& dir) {
    lit_mesh_test::writeFlatPictures(dir);
    dir.write("plain.mat",
              "diffuse = 1, 1, 1\nspecular = 0, 0, 0\nambient = 0.3, 0.3, 0.3\nspecularPow = 8\ntexMul = 1\n"
              "texScaleOffset = 1, 1, 0, 0\ntexBumpScaleOffset = 1, 1, 0, 0\ntexSpecularScaleOffset = 1, 1, 0, 0\n"
              "texEnvScaleOffset = 1, 1, 0, 0\ntexture = white.png\ntextureBump = flat.png\n");
}

inline void writeCloud(const testing_support::TempDir& dir, const std::vector<Vec3>& points,
                       const char* file = "cloud.lwo") {
    tools::TriangleMesh mesh;
    mesh.points = points;
    std::string error;
    dir.write(file, tools::encodeLwo2(mesh, "cloud", error));
    ASSERT_TRUE(error.empty()) << error;
}

// A bundled scene's files: its effect and material files, the burst cloud
// and the pictures they use.
inline void writeBundledScene(const testing_support::TempDir& dir, const std::vector<std::string>& files,
                              const std::vector<std::string>& pictures) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    std::string error;
    dir.write("tovrik/meshes/burst.lwo", tools::encodeLwo2(tools::burstCloud(), "burst", error));
    ASSERT_TRUE(error.empty()) << error;
    std::vector<tools::EncodedImage> images;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        for (const std::string& name : pictures)
            if (image.fileName == "tovrik/images/" + name) dir.write(image.fileName, image.bytes);
    for (const std::string& file : files) dir.write(file, testing_support::readFile(source / "demo" / file));
}

// [SECTION] The cases both kinds pass

// What tells the two kinds apart in these cases.
struct SpringKind {
    const char* kind;
    const char* file;
    int scriptRunsPerRender;
    void (*resetDrive)();
    int (*lastSubSteps)(Effect& effect);
};

inline void PrintTo(const SpringKind& kind, std::ostream* os) {
    *os << kind.kind;
}

class SpringRender : public effect_test::EffectFixture, public testing::WithParamInterface<SpringKind> {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        writePlainMaterial(dir);
        writeCloud(dir, {{2.0f, 1.0f, 0.0f}, {-3.0f, 2.0f, 1.0f}, {1.0f, -2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
        GetParam().resetDrive();
    }

    std::unique_ptr<Effect> makeEffect(const Settings& s, const std::string& omit = "") {
        return make(GetParam().kind, GetParam().file, springDeclarations(s).script(omit));
    }

    static Mesh& particlesOf(Effect& effect) {
        Mesh* mesh = nullptr;
        effect.getMesh("meshParticles", mesh);
        static Mesh none;
        return mesh ? *mesh : none;
    }

    // The frames of a fresh effect over `count` 60 fps frames from time 0.2.
    std::vector<std::vector<unsigned char>> play(const Settings& s, int count) {
        GetParam().resetDrive();
        seedRandom(1);
        auto effect = makeEffect(s);
        std::vector<std::vector<unsigned char>> frames;
        for (int n = 0; n < count; ++n) {
            fill({0, 0, 0, 0});
            effect->render(0.2f + n / 60.0f, 1.0f / 60.0f);
            frames.push_back(readFrame());
        }
        return frames;
    }
};

// [SECTION] The bundled scenes through the player

// A bundled scene of one kind through the player.
struct SpringScene {
    std::vector<std::string> files;
    std::vector<std::string> images;
    std::string timeline;
    int from;
    const char* golden;
};

// The scene captured twice gives the same frames, the last of them its golden frame.
inline void expectSceneSteadyAndGolden(const SpringScene& scene) {
    testing_support::TempDir dir;
    writeBundledScene(dir, scene.files, scene.images);
    testing_support::writeTestDemo(dir, scene.timeline);
    for (const char* run : {"first", "second"}) {
        const auto result = testing_support::runPlayer(
            dir.path(), std::string("--capture ") + testing_support::shellQuote(dir.file(run).string()) +
                            " --capture-rate 10 --from " + std::to_string(scene.from) + " --to " +
                            std::to_string(scene.from + 3));
        ASSERT_EQ(result.status, 0) << result.output;
    }
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("first"))) {
        ++frames;
        EXPECT_EQ(dir.read("first/" + entry.path().filename().string()),
                  dir.read("second/" + entry.path().filename().string()))
            << entry.path().filename();
    }
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("first/frame_000029.png"), scene.golden, 3));
}

}  // namespace spring_test
