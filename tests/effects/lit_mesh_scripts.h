// Pieces of the meshi and motion tests: scripts built from one declaration
// per variable (so a table can leave any one out), flat quads written as
// LWO2 meshes, and the flat pictures their phong set-up samples.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "gfx/gl.h"
#include "gfx/vecmath.h"
#include "tests/gfx/image_files.h"
#include "tests/support/temp_dir.h"
#include "tools/lwo_writer.h"

namespace lit_mesh_test {

// Variable name and its declaration, in script order.
class Declarations {
public:
    Declarations(std::initializer_list<std::pair<std::string, std::string>> lines) : lines_(lines) {}

    // Replaces the declaration of name (appends it when there is none).
    Declarations& set(const std::string& name, const std::string& declaration) {
        for (auto& [variable, line] : lines_)
            if (variable == name) {
                line = declaration;
                return *this;
            }
        lines_.emplace_back(name, declaration);
        return *this;
    }

    Declarations& append(const Declarations& more) {
        for (const auto& [name, line] : more.lines_) set(name, line);
        return *this;
    }

    // The script without the declaration of omit.
    std::string script(const std::string& omit = "") const {
        std::string text;
        for (const auto& [name, line] : lines_)
            if (name != omit) text += line + "\n";
        return text;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& line : lines_) result.push_back(line.first);
        return result;
    }

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

// The camera at (0, 0, 3) looking at the origin.
inline Declarations cameraDeclarations() {
    return {
        {"setCamera", "int setCamera = 1;"},          {"cameraPos", "vec3 cameraPos = vec3(0, 0, 3);"},
        {"cameraLookAt", "vec3 cameraLookAt;"},       {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"}, {"cameraZoom", "float cameraZoom;"},
    };
}

// White, unbumped, lit from the viewer's side, no highlight.
inline Declarations phongDeclarations() {
    return {
        {"meshSpec", "vec3 meshSpec;"},
        {"lightPos", "vec3 lightPos = vec3(0, 0, 100);"},
        {"meshSpecPow", "float meshSpecPow = 8;"},
        {"meshSpecMul", "float meshSpecMul = 1;"},
        {"meshSpecAdd", "float meshSpecAdd;"},
        {"meshTexAdd", "float meshTexAdd;"},
        {"meshBump", "float meshBump;"},
        {"meshTexMul", "float meshTexMul = 1;"},
        {"meshParallaxDepth", "float meshParallaxDepth;"},
        {"meshParallaxBias", "float meshParallaxBias;"},
        {"meshTexScale", "vec3 meshTexScale = vec3(1, 1, 0);"},
        {"meshColor", "vec3 meshColor = vec3(1, 1, 1);"},
        {"textureMesh", "texture textureMesh = textureLoad(\"white.png\");"},
        {"textureMeshBumpHeight", "texture textureMeshBumpHeight = textureLoad(\"flat.png\");"},
    };
}

// The twist values, all zero (power 1).
inline Declarations twistDeclarations() {
    return {
        {"twistAxis", "vec3 twistAxis = vec3(0, 0, 1);"},
        {"twistPow", "float twistPow = 1;"},
        {"twistY", "float twistY;"},
        {"twistTimeY", "float twistTimeY;"},
        {"twistMulY", "float twistMulY;"},
        {"twistX", "float twistX;"},
        {"twistTimeX", "float twistTimeX;"},
        {"twistMulX", "float twistMulX;"},
    };
}

inline Declarations placementDeclarations(const std::string& meshPos = "vec3 meshPos;") {
    return {
        {"meshPos", meshPos},
        {"meshCen", "vec3 meshCen;"},
        {"meshRot", "vec3 meshRot;"},
        {"meshSca", "vec3 meshSca = vec3(1, 1, 1);"},
    };
}

// Squares of side 2 * half in the z = 0 plane around the centres, facing +z
// (counter-clockwise seen from there), in the order given.
inline std::vector<unsigned char> squaresLwo(const std::vector<Vec3>& centres, float half = 0.3f) {
    tools::TriangleMesh mesh;
    for (const Vec3& c : centres) {
        const auto first = static_cast<uint32_t>(mesh.points.size());
        mesh.points.push_back({c.x - half, c.y - half, c.z});
        mesh.points.push_back({c.x + half, c.y - half, c.z});
        mesh.points.push_back({c.x + half, c.y + half, c.z});
        mesh.points.push_back({c.x - half, c.y + half, c.z});
        mesh.triangles.push_back({first, first + 1, first + 2});
        mesh.triangles.push_back({first, first + 2, first + 3});
    }
    std::string error;
    return tools::encodeLwo2(mesh, "squares", error);
}

inline std::vector<unsigned char> flatPng(unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return test_images::encodeRgbaPng(4, 4, rgba);
}

// "white.png" and "flat.png" (a flat height) in dir.
inline void writeFlatPictures(const testing_support::TempDir& dir) {
    dir.write("white.png", flatPng(255, 255, 255));
    dir.write("flat.png", flatPng(128, 128, 128));
}

// The getters' missing-variable message.
inline std::string missingVariableText(const std::string& type, const std::string& name, const std::string& file) {
    return "Missing variable  \n " + type + " " + name + "\n\n from\n " + file + "\n\n";
}

}  // namespace lit_mesh_test

namespace lit_mesh_test {

// The GL state meshi and motion promise to give back.
struct GlState {
    bool cullFace = false, depthTest = false, blend = false, texture2d = false;
    bool vertexProgram = false, fragmentProgram = false;
    GLint blendSource = 0, blendDestination = 0, depthFunc = 0, activeTexture = 0;
    GLint viewport[4] = {};
    GLfloat clearColour[4] = {};
    GLfloat colour[4] = {};

    static GlState read() {
        GlState s;
        s.cullFace = glIsEnabled(GL_CULL_FACE);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.blend = glIsEnabled(GL_BLEND);
        s.texture2d = glIsEnabled(GL_TEXTURE_2D);
        s.vertexProgram = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
        s.fragmentProgram = glIsEnabled(GL_FRAGMENT_PROGRAM_ARB);
        glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
        glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
        glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.activeTexture);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        return s;
    }

    // An unusual state to start from.
    static void setUnusual(int width, int height) {
        glEnable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glDepthFunc(GL_GREATER);
        glViewport(0, 0, width, height);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    }

    // One line per value, so a failed comparison names what changed.
    std::string describe() const {
        std::string text;
        const auto line = [&text](const char* name, double value) {
            text += std::string(name) + " " + std::to_string(value) + "\n";
        };
        line("cull face", cullFace);
        line("depth test", depthTest);
        line("blend", blend);
        line("texture 2d", texture2d);
        line("vertex program", vertexProgram);
        line("fragment program", fragmentProgram);
        line("blend source", blendSource);
        line("blend destination", blendDestination);
        line("depth func", depthFunc);
        line("active texture", activeTexture);
        for (int i = 0; i < 4; ++i) line("viewport", viewport[i]);
        for (int i = 0; i < 4; ++i) line("clear colour", clearColour[i]);
        for (int i = 0; i < 4; ++i) line("colour", colour[i]);
        return text;
    }
};

}  // namespace lit_mesh_test
