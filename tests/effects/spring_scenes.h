// Pieces of the springy and springer tests: both kinds read the same
// variables, so one script (one declaration per variable, so a table can
// leave any one out), a plain white material, particle clouds, and the
// bundled scenes' files for runs of the player.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/effects/lit_mesh_scripts.h"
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

}  // namespace spring_test
