// Test scenes of the lathe effects (sorver, projectioner): the curve,
// material and sprite files they read, and a script declaring every variable
// the effects read, one array element per sorve and per light, that cases
// change by appending assignments or leave a variable out of.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gfx/vecmath.h"
#include "tests/gfx/image_files.h"
#include "tests/support/temp_dir.h"

namespace lathe_test {

// Key lines "time, 0, x, y, z" at times 0, 1, 2, ... (or the given times).
inline std::string curveText(const std::vector<Vec3>& points, bool closed = false,
                             const std::vector<float>& times = {}) {
    std::string text = closed ? "1\n" : "";
    for (size_t i = 0; i < points.size(); ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%g, 0, %g, %g, %g\n", times.empty() ? static_cast<double>(i) : times[i],
                      points[i].x, points[i].y, points[i].z);
        text += line;
    }
    return text;
}

// The unit circle, counter-clockwise in the curve's x-y plane, closed.
inline std::string circleText(int keys = 16) {
    std::vector<Vec3> points;
    for (int i = 0; i < keys; ++i) {
        const double a = 6.283185307179586 * i / keys;
        points.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f});
    }
    return curveText(points, true);
}

// An open profile of constant radius r from height y0 to y1 (five collinear,
// equally spaced keys: a straight line from key 1 to key 3).
inline std::string columnText(float r, float y0, float y1) {
    const float step = (y1 - y0) / 2.0f;
    return curveText({{r, y0 - step, 0}, {r, y0, 0}, {r, y0 + step, 0}, {r, y1, 0}, {r, y1 + step, 0}});
}

// A constant function of key time 0 ... 1: value in y.
inline std::string constantText(float value) {
    return curveText({{0, value, 0}, {0, value, 0}, {0, value, 0}, {0, value, 0}}, false, {0, 0.33f, 0.67f, 1});
}

// White RGBA pixels of the given alpha.
inline std::vector<unsigned char> plainPng(int side, unsigned char alpha) {
    test_images::PngContent png;
    png.width = png.height = side;
    for (int i = 0; i < side * side; ++i) png.rows.insert(png.rows.end(), {255, 255, 255, alpha});
    return test_images::encodePng(png);
}

// The files every scene below reads:
// - circle.txt the outline; narrow.txt (radius 0.5) and wide.txt (1.5)
//   columns from y -1 to 1; disc.txt a flat disc of radius 3 at y 0;
//   one.txt and zero.txt constant functions;
// - flat.mat: only the ambient term, a quarter of the light colour (64 of
//   255 per light for a white light) whatever the normals;
// - sprite.png: white at alpha 64; white.png opaque white.
inline void writeSceneFiles(const testing_support::TempDir& dir) {
    dir.write("circle.txt", circleText());
    dir.write("narrow.txt", columnText(0.5f, -1.0f, 1.0f));
    dir.write("wide.txt", columnText(1.5f, -1.0f, 1.0f));
    dir.write("disc.txt", curveText({{-1, 0, 0}, {0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}, {4.5f, 0, 0}}));
    dir.write("one.txt", constantText(1.0f));
    dir.write("zero.txt", constantText(0.0f));
    dir.write("flat.mat", "diffuse = 0, 0, 0\nspecular = 0, 0, 0\nambient = 0.25, 0.25, 0.25\ntexAdd = 1\n");
    dir.write("sprite.png", plainPng(4, 64));
    dir.write("white.png", plainPng(4, 255));
}

struct Scene {
    int sorves = 1;          // array elements per sorve variable (numSorves starts at this)
    int lights = 1;          // array elements per light variable (numLights starts at this)
    bool projector = false;  // declare the projectioner's variables too
    std::vector<std::string> profiles{"narrow.txt"};
    std::vector<std::string> targets{"wide.txt"};
    std::string divs = "8";
    std::string revols = "32";
    const char* omit = "";  // a variable left out
    std::string extra;      // assignments after the declarations
};

inline std::string curveList(const std::string& name, const std::vector<std::string>& files, int count) {
    std::string line = "curve " + name + " =";
    for (int i = 0; i < count; ++i) line += " \"" + files[static_cast<size_t>(i) % files.size()] + "\"";
    return line + ";";
}

// Every variable the effect reads. Sorves stand at the origin with scale 1;
// the camera looks from (0, 0, 6) at the origin; lights are white, at
// (0, 0, 6) (projectors looking at the origin), with the sprite as flare of
// half size 0 (invisible); projection images white.png.
inline std::string sceneScript(const Scene& scene) {
    const std::string n = std::to_string(scene.sorves);
    const std::string l = std::to_string(scene.lights);
    std::vector<std::pair<std::string, std::string>> lines = {
        {"numSorves", "int numSorves = " + n + ";"},
        {"sorveCurve", curveList("sorveCurve", scene.profiles, scene.sorves)},
        {"sorveCurve2", curveList("sorveCurve2", scene.targets, scene.sorves)},
        {"sorveDivs", "int sorveDivs[" + n + "];"},
        {"sorveRevols", "int sorveRevols[" + n + "];"},
        {"sorveAxis", "int sorveAxis[" + n + "];"},
        {"sorveTexGenMode", "int sorveTexGenMode[" + n + "];"},
        {"sorveOutCurve", curveList("sorveOutCurve", {"circle.txt"}, scene.sorves)},
        {"sorveScaleYCurve", curveList("sorveScaleYCurve", {"one.txt"}, scene.sorves)},
        {"sorveScaleYRepeat", "float sorveScaleYRepeat[" + n + "];"},
        {"sorveScaleYOfs", "float sorveScaleYOfs[" + n + "];"},
        {"sorveScaleCenterCurve", curveList("sorveScaleCenterCurve", {"one.txt"}, scene.sorves)},
        {"sorveScaleCenterRepeat", "float sorveScaleCenterRepeat[" + n + "];"},
        {"sorveScaleCenterOfs", "float sorveScaleCenterOfs[" + n + "];"},
        {"sorveRotateCenterCurve", curveList("sorveRotateCenterCurve", {"zero.txt"}, scene.sorves)},
        {"sorveRotateCenterRepeat", "float sorveRotateCenterRepeat[" + n + "];"},
        {"sorveRotateCenterOfs", "float sorveRotateCenterOfs[" + n + "];"},
        {"sorveMove", "int sorveMove[" + n + "];"},
        {"sorveMoveCurve", curveList("sorveMoveCurve", {"zero.txt"}, scene.sorves)},
        {"sorveMoveStart", "float sorveMoveStart[" + n + "];"},
        {"sorveMoveEnd", "float sorveMoveEnd[" + n + "];"},
        {"sorveMoveRepeat", "float sorveMoveRepeat[" + n + "];"},
        {"sorveMoveRotCurve", curveList("sorveMoveRotCurve", {"zero.txt"}, scene.sorves)},
        {"sorveMoveRotRepeat", "float sorveMoveRotRepeat[" + n + "];"},
        {"sorveMoveRotOfs", "float sorveMoveRotOfs[" + n + "];"},
        {"sorveAnim", "float sorveAnim[" + n + "];"},
        {"sorveNormalInv", "int sorveNormalInv[" + n + "];"},
        {"sorveMaterial",
         [&] {
             std::string line = "material sorveMaterial =";
             for (int i = 0; i < scene.sorves; ++i) line += " \"flat.mat\"";
             return line + ";";
         }()},
        {"sorvePos", "vec3 sorvePos[" + n + "];"},
        {"sorveCen", "vec3 sorveCen[" + n + "];"},
        {"sorveRot", "vec3 sorveRot[" + n + "];"},
        {"sorveSca", "vec3 sorveSca[" + n + "];"},
        {"setCamera", "int setCamera = 1;"},
        {"cameraPos", "vec3 cameraPos = vec3(0, 0, 6);"},
        {"cameraLookAt", "vec3 cameraLookAt = vec3(0, 0, 0);"},
        {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"},
        {"cameraZoom", "float cameraZoom;"},
        {"numLights", "int numLights = " + l + ";"},
        {"lightPos", "vec3 lightPos[" + l + "];"},
        {"lightColor", "vec3 lightColor[" + l + "];"},
        {"lightTexture",
         [&] {
             std::string line = "texture lightTexture =";
             for (int i = 0; i < scene.lights; ++i) line += " textureLoad(\"sprite.png\")";
             return line + ";";
         }()},
        {"lightSize", "float lightSize = 0;"},
    };
    if (scene.projector) {
        lines.push_back({"renderingMode", "int renderingMode = 0;"});
        lines.push_back({"lightLookAt", "vec3 lightLookAt[" + l + "];"});
        lines.push_back({"lightProjection", [&] {
                             std::string line = "texture lightProjection =";
                             for (int i = 0; i < scene.lights; ++i) line += " textureLoad(\"white.png\")";
                             return line + ";";
                         }()});
    }
    std::string script;
    for (const auto& [name, text] : lines)
        if (name != scene.omit) script += text + "\n";
    // Defaults the declarations cannot give: one assignment per element.
    const auto each = [&](const char* name, int count, const std::string& value) {
        if (std::string(name) == scene.omit) return;
        for (int i = 0; i < count; ++i) script += std::string(name) + "[" + std::to_string(i) + "] = " + value + ";\n";
    };
    each("sorveDivs", scene.sorves, scene.divs);
    each("sorveRevols", scene.sorves, scene.revols);
    each("sorveAxis", scene.sorves, "1");
    each("sorveTexGenMode", scene.sorves, "1");
    each("sorveScaleYRepeat", scene.sorves, "1");
    each("sorveScaleCenterRepeat", scene.sorves, "1");
    each("sorveRotateCenterRepeat", scene.sorves, "1");
    each("sorveSca", scene.sorves, "vec3(1, 1, 1)");
    each("lightPos", scene.lights, "vec3(0, 0, 6)");
    each("lightColor", scene.lights, "vec3(1, 1, 1)");
    return script + scene.extra;
}

// Every variable sorver reads (projectioner reads these too), with the type
// word of its missing-variable message.
struct VariableCase {
    const char* omit;
    const char* typeWord;
};
inline constexpr VariableCase kSorverVariables[] = {
    {"numSorves", "int"},
    {"sorveCurve", "curve"},
    {"sorveCurve2", "curve"},
    {"sorveDivs", "int"},
    {"sorveRevols", "int"},
    {"sorveAxis", "int"},
    {"sorveTexGenMode", "int"},
    {"sorveOutCurve", "curve"},
    {"sorveScaleYCurve", "curve"},
    {"sorveScaleYRepeat", "float"},
    {"sorveScaleYOfs", "float"},
    {"sorveScaleCenterCurve", "curve"},
    {"sorveScaleCenterRepeat", "float"},
    {"sorveScaleCenterOfs", "float"},
    {"sorveRotateCenterCurve", "curve"},
    {"sorveRotateCenterRepeat", "float"},
    {"sorveRotateCenterOfs", "float"},
    {"sorveMove", "int"},
    {"sorveMoveCurve", "curve"},
    {"sorveMoveStart", "float"},
    {"sorveMoveEnd", "float"},
    {"sorveMoveRepeat", "float"},
    {"sorveMoveRotCurve", "curve"},
    {"sorveMoveRotRepeat", "float"},
    {"sorveMoveRotOfs", "float"},
    {"sorveAnim", "float"},
    {"sorveNormalInv", "int"},
    {"sorveMaterial", "material"},
    {"sorvePos", "float"},
    {"sorveCen", "float"},
    {"sorveRot", "float"},
    {"sorveSca", "float"},
    {"setCamera", "int"},
    {"cameraPos", "float"},
    {"cameraLookAt", "float"},
    {"cameraRPY", "float"},
    {"cameraLookAtRPY", "float"},
    {"cameraZoom", "float"},
    {"numLights", "int"},
    {"lightPos", "float"},
    {"lightColor", "float"},
    {"lightTexture", "texture"},
    {"lightSize", "float"},
};

}  // namespace lathe_test
