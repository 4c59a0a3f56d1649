// The layer compositor, run through the real player on small demo
// directories: the blend modes on flat pictures, the orientation of bases
// and layers shown with a picture of four coloured quadrants, per-layer
// transforms and camera placement, clears, "midTexture" and textureOut,
// the missing-variable stop, and a golden frame of the bundled intro.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/effects/effect_fixture.h"
#include "tests/gfx/image_files.h"
#include "tests/support/demo_dir.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/procedural_images.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;
using testing_support::writePng;

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

using Rgb = std::array<float, 3>;

// [SECTION] Pictures

unsigned char toByte(float value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::vector<unsigned char> flatPng(const Rgb& colour) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 16 * 16; ++i)
        rgba.insert(rgba.end(), {toByte(colour[0]), toByte(colour[1]), toByte(colour[2]), 255});
    return test_images::encodeRgbaPng(16, 16, rgba);
}

// The asymmetric picture: four quadrants, as the file stores them (top row first).
const Rgb kTopLeft{1.0f, 0.0f, 0.0f};
const Rgb kTopRight{0.0f, 1.0f, 0.0f};
const Rgb kBottomLeft{0.0f, 0.0f, 1.0f};
const Rgb kBottomRight{1.0f, 1.0f, 0.0f};

std::vector<unsigned char> quadrantPng() {
    const int size = 64;
    std::vector<unsigned char> rgba;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb& c =
                y < size / 2 ? (x < size / 2 ? kTopLeft : kTopRight) : (x < size / 2 ? kBottomLeft : kBottomRight);
            rgba.insert(rgba.end(), {toByte(c[0]), toByte(c[1]), toByte(c[2]), 255});
        }
    return test_images::encodeRgbaPng(size, size, rgba);
}

// [SECTION] Scripts

struct Vec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// One layer of a generated script; the defaults fill the screen with the
// picture, mode 0, opaque.
struct Layer {
    std::string texture = "base.png";
    int mode = 0;
    Rgb colour{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    Vec pos{};
    Vec scale{1.0f, 1.0f, 1.0f};
    Vec rot{};
    Vec bl{-1.0f, -1.0f, 0.0f}, br{1.0f, -1.0f, 0.0f}, tl{-1.0f, 1.0f, 0.0f}, tr{1.0f, 1.0f, 0.0f};
    int clear = 0;
    int placed3D = 0;
};

struct Script {
    std::vector<Layer> layers;
    int clearScreen = 0;
    Vec cameraPos{0.0f, 0.0f, 1.0f};
    Vec cameraLookAt{};
    std::string omit;  // a variable left out of the script
    std::string tail;  // statements after the layers' assignments
};

// A number as the script language writes it: no negative literals, so a
// negative value is the minus operator applied to the accumulator's 0.
std::string number(float value) {
    std::ostringstream text;
    text << std::abs(value);
    return (value < 0.0f ? "-" : "") + text.str();
}

std::string vec3(const Vec& v) {
    return "vec3(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")";
}

std::string effectFile(const Script& s) {
    const size_t n = std::max<size_t>(s.layers.size(), 1);
    const std::string size = "[" + std::to_string(n) + "]";
    std::ostringstream out;
    out << "code = layer\n";
    out << "texture pictures = textureLoad(\"base.png\"), textureLoad(\"flat.png\"), textureLoad(\"quad.png\");\n";
    const auto declare = [&](const std::string& name, const std::string& declaration) {
        if (name != s.omit) out << declaration << "\n";
    };
    declare("numLayers", "int numLayers = " + std::to_string(s.layers.size()) + ";");
    declare("clearScreen", "int clearScreen = " + std::to_string(s.clearScreen) + ";");
    declare("cameraPos", "vec3 cameraPos = " + vec3(s.cameraPos) + ";");
    declare("cameraLookAt", "vec3 cameraLookAt = " + vec3(s.cameraLookAt) + ";");
    for (const char* name :
         {"layerPos", "layerScale", "layerRot", "layerBL", "layerBR", "layerTL", "layerTR", "layerColor"})
        declare(name, std::string("vec3 ") + name + size + ";");
    for (const char* name : {"layerBlendMode", "layerClear", "layer3D"})
        declare(name, std::string("int ") + name + size + ";");
    declare("layerAlpha", "float layerAlpha" + size + ";");
    std::string textures;
    for (const Layer& layer : s.layers) textures += (textures.empty() ? "\"" : ", \"") + layer.texture + "\"";
    declare("layerTexture", "texture layerTexture" + (textures.empty() ? "" : " = " + textures) + ";");
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const Layer& layer = s.layers[i];
        const std::string at = "[" + std::to_string(i) + "] = ";
        const auto assign = [&](const std::string& name, const std::string& value) {
            if (name != s.omit) out << name << at << value << ";\n";
        };
        assign("layerPos", vec3(layer.pos));
        assign("layerScale", vec3(layer.scale));
        assign("layerRot", vec3(layer.rot));
        assign("layerBL", vec3(layer.bl));
        assign("layerBR", vec3(layer.br));
        assign("layerTL", vec3(layer.tl));
        assign("layerTR", vec3(layer.tr));
        assign("layerColor", vec3({layer.colour[0], layer.colour[1], layer.colour[2]}));
        assign("layerBlendMode", std::to_string(layer.mode));
        assign("layerAlpha", number(layer.alpha));
        assign("layerClear", std::to_string(layer.clear));
        assign("layer3D", std::to_string(layer.placed3D));
    }
    out << s.tail;
    return out.str();
}

// [SECTION] The demo directory

// 640 x 480 output: a 512 x 256 render shown letterboxed in rows 60 to 419.
constexpr int kOutputWidth = 640;
constexpr int kPictureTop = 60;
constexpr int kPictureHeight = 360;

const Rgb kBase{0.2f, 0.5f, 0.8f};
const Rgb kFlat{0.6f, 0.4f, 1.0f};

// One timeline line of a case: its script and the texture its out key names
// (empty: none, the effect writes "screen").
struct Line {
    Line(Script s, std::string o = {}) : script(std::move(s)), out(std::move(o)) {}  // NOLINT: implicit on purpose
    Script script;
    std::string out;
};

class LayerDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test writes its own timeline over the empty one.
        testing_support::writeTestDemo(dir, "");
        dir.write("base.png", flatPng(kBase));
        dir.write("flat.png", flatPng(kFlat));
        dir.write("quad.png", quadrantPng());
    }

    // Plays the cases one after the other in a single player run: case k's
    // lines are active from k to k + 1 seconds (its own effect files
    // c<k>_<i>.fx, in order) and its frame is captured at k + 0.5. False, with
    // the player's output kept, when the run fails.
    bool play(const std::vector<std::vector<Line>>& cases) {
        std::string timeline;
        for (size_t k = 0; k < cases.size(); ++k)
            for (size_t i = 0; i < cases[k].size(); ++i) {
                const std::string file = "c" + std::to_string(k) + "_" + std::to_string(i) + ".fx";
                dir.write(file, effectFile(cases[k][i].script));
                timeline += "name=" + file + " start=" + std::to_string(k) + " end=" + std::to_string(k + 1);
                if (!cases[k][i].out.empty()) timeline += " out=" + cases[k][i].out;
                timeline += "\n";
            }
        dir.write("timeline.txt", timeline);
        std::filesystem::remove_all(dir.file("frames"));
        const auto run = testing_support::runPlayer(dir.path(), "--capture " + shellQuote(dir.file("frames").string()) +
                                                                    " --capture-rate 1 --from 0.5 --to " +
                                                                    std::to_string(cases.size()) + ".5");
        output = run.output;
        status = run.status;
        frames.clear();
        for (size_t k = 0; k < cases.size(); ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "frames/frame_%06zu.png", k);
            frames.push_back(readPng(dir.file(name)));
            if (frames.back().width != kOutputWidth) return false;
        }
        return run.status == 0;
    }

    // The colour of case k's frame at normalised device coordinates (x, y) of the render.
    Rgb at(size_t k, float x, float y) const {
        const Image& frame = frames.at(k);
        const int column = std::clamp(static_cast<int>((x + 1.0f) * 0.5f * kOutputWidth), 0, kOutputWidth - 1);
        const int row = std::clamp(kPictureTop + static_cast<int>((1.0f - y) * 0.5f * kPictureHeight), kPictureTop,
                                   kPictureTop + kPictureHeight - 1);
        const unsigned char* p = &frame.rgba[(static_cast<size_t>(row) * frame.width + column) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

    TempDir dir;
    std::vector<Image> frames;
    std::string output;
    int status = -1;
};

// Within a few steps of 8 bits (float rounding, letterbox filtering).
::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) {
    constexpr float kTolerance = 4.0f / 255.0f;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(actual[k] - expected[k]) > kTolerance)
            return ::testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") expected (" << expected[0]
                   << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

// A line drawing the base picture over the whole screen, before the line under test.
Script baseScript(const std::string& picture = "base.png") {
    Script s;
    s.clearScreen = 1;
    Layer base;
    base.texture = picture;
    s.layers = {base};
    return s;
}

// [SECTION] Blend modes

TEST_F(LayerDemo, BlendModesOnFlatPictures) {
    // m the base, l the layer picture, c its colour, a its opacity.
    const Rgb c{1.0f, 0.5f, 0.25f};
    const float a = 0.6f;
    const auto each = [](auto f) {
        Rgb r;
        for (int k = 0; k < 3; ++k) r[k] = std::clamp(f(kBase[k], kFlat[k], k), 0.0f, 1.0f);
        return r;
    };
    struct Case {
        const char* label;
        int mode;
        Rgb expected;
    };
    const Case cases[] = {
        {"alpha", 0, each([&](float m, float l, int k) { return l * c[k] * a + m * (1.0f - a); })},
        {"multiply", 1, each([&](float m, float l, int k) { return m * (l * c[k] * a + 1.0f - a); })},
        {"screen", 2,
         each([&](float m, float l, int k) { return 1.0f - (1.0f - m) * ((1.0f - l) * c[k] * a + 1.0f - a); })},
        {"add", 3, each([&](float m, float l, int k) { return m + l * c[k] * a; })},
        {"subtract", 4, each([&](float m, float l, int k) { return m - l * c[k] * a; })},
        {"otherValueCompositesNothing", 7, kBase},
        {"negativeCompositesNothing", -1, kBase},
    };
    // The base comes from a line of its own: every render starts with
    // blending off, whatever the line before left.
    std::vector<std::vector<Line>> timeline;
    for (const Case& k : cases) {
        Script s;
        Layer l;
        l.texture = "flat.png";
        l.mode = k.mode;
        l.colour = c;
        l.alpha = a;
        s.layers = {l};
        timeline.push_back({{baseScript()}, {s}});
    }
    ASSERT_TRUE(play(timeline)) << output;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        EXPECT_TRUE(near(at(k, 0.0f, 0.0f), cases[k].expected));
        EXPECT_TRUE(near(at(k, -0.9f, 0.9f), cases[k].expected));
    }
}

TEST_F(LayerDemo, BlendingStaysOnAfterAnAlphaLayer) {
    // Subtract writes alpha 1 - a*a: 0 at full opacity. After a mode 0 layer
    // of the same render blending is on, so that subtract changes nothing; in
    // a render of its own it subtracts.
    Layer sub;
    sub.texture = "flat.png";
    sub.mode = 4;
    Script together = baseScript();
    together.layers.push_back(sub);
    Script alone;
    alone.layers = {sub};
    ASSERT_TRUE(play({{{together}}, {{baseScript()}, {alone}}})) << output;
    EXPECT_TRUE(near(at(0, 0.0f, 0.0f), kBase));
    EXPECT_TRUE(near(at(1, 0.0f, 0.0f), {0.0f, 0.1f, 0.0f}));
}

// [SECTION] Orientation

TEST_F(LayerDemo, OrientationOfLayersAndBases) {
    struct Case {
        const char* label;
        std::vector<Line> lines;
        // Expected at the upper left, upper right, lower left, lower right of the screen.
        std::array<Rgb, 4> expected;
    };
    Layer nothingAdded;  // adds black: only the base pass shows
    nothingAdded.texture = "flat.png";
    nothingAdded.mode = 3;
    nothingAdded.colour = {0.0f, 0.0f, 0.0f};
    Layer transparent;  // alpha 0: only the base pass shows
    transparent.alpha = 0.0f;
    Layer screenCopy;  // the screen, copied just before this layer, as its picture
    screenCopy.texture = "midTexture";
    Layer upright;  // corners swapped left to right undo the mirror
    upright.texture = "quad.png";
    upright.bl = {1.0f, -1.0f, 0.0f};
    upright.br = {-1.0f, -1.0f, 0.0f};
    upright.tl = {1.0f, 1.0f, 0.0f};
    upright.tr = {-1.0f, 1.0f, 0.0f};
    Script uprightScript, addScript, alphaScript, copyScript;
    uprightScript.layers = {upright};
    addScript.layers = {nothingAdded};
    alphaScript.layers = {transparent};
    copyScript.layers = {screenCopy};
    const Case cases[] = {
        {"imageLayerIsMirroredLeftToRight",
         {{baseScript("quad.png")}},
         {kTopRight, kTopLeft, kBottomRight, kBottomLeft}},
        {"swappedCornersShowItAsStored", {{uprightScript}}, {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
        {"mode0KeepsTheBaseUpright",
         {{uprightScript}, {alphaScript}},
         {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
        {"modes1To4TurnTheBaseOver", {{uprightScript}, {addScript}}, {kBottomLeft, kBottomRight, kTopLeft, kTopRight}},
        {"twoProgramLayersTurnItBack",
         {{uprightScript}, {addScript}, {addScript}},
         {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
        // A frame buffer copy is stored bottom row first: as a layer it comes
        // out upside down and mirrored, turned half way round.
        {"midTextureAsLayerTurnsTheScreen",
         {{uprightScript}, {copyScript}},
         {kBottomRight, kBottomLeft, kTopRight, kTopLeft}},
    };
    std::vector<std::vector<Line>> timeline;
    for (const Case& c : cases) timeline.push_back(c.lines);
    ASSERT_TRUE(play(timeline)) << output;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        EXPECT_TRUE(near(at(k, -0.5f, 0.5f), cases[k].expected[0]));
        EXPECT_TRUE(near(at(k, 0.5f, 0.5f), cases[k].expected[1]));
        EXPECT_TRUE(near(at(k, -0.5f, -0.5f), cases[k].expected[2]));
        EXPECT_TRUE(near(at(k, 0.5f, -0.5f), cases[k].expected[3]));
    }
}

// [SECTION] Placement

TEST_F(LayerDemo, TransformsCornersAndCamera) {
    const Rgb white{1.0f, 1.0f, 1.0f};
    const Rgb black{0.0f, 0.0f, 0.0f};
    struct Probe {
        float x, y;
        Rgb expected;
    };
    struct Case {
        const char* label;
        Script script;
        std::vector<Probe> probes;
    };
    // A white square of half size 0.2 around the origin, over a cleared screen.
    const auto square = [](auto change) {
        Script s;
        s.clearScreen = 1;
        Layer l;
        l.texture = "none";  // no such texture: an untextured quad in the layer colour
        l.bl = {-0.2f, -0.2f, 0.0f};
        l.br = {0.2f, -0.2f, 0.0f};
        l.tl = {-0.2f, 0.2f, 0.0f};
        l.tr = {0.2f, 0.2f, 0.0f};
        change(s, l);
        s.layers = {l};
        return s;
    };
    const Case cases[] = {
        {"cornersInDeviceCoordinates",
         square([](Script&, Layer&) {}),
         {{0.0f, 0.0f, white}, {0.15f, 0.15f, white}, {0.25f, 0.0f, black}, {0.0f, -0.25f, black}}},
        // The target is composited upside down: corner y counts downwards
        // on screen, and layerPos y, negated, upwards.
        {"cornersAreUpsideDown",
         square([](Script&, Layer& l) {
             l.bl = {-0.2f, 0.3f, 0.0f};
             l.br = {0.2f, 0.3f, 0.0f};
             l.tl = {-0.2f, 0.7f, 0.0f};
             l.tr = {0.2f, 0.7f, 0.0f};
         }),
         {{0.0f, -0.5f, white}, {0.0f, 0.5f, black}}},
        {"positionYCountsUpwards",
         square([](Script&, Layer& l) {
             l.pos = {0.5f, 0.5f, 0.0f};
         }),
         {{0.5f, 0.5f, white}, {0.5f, -0.5f, black}, {0.0f, 0.0f, black}}},
        {"scale",
         square([](Script&, Layer& l) {
             l.scale = {2.0f, 1.0f, 1.0f};
         }),
         {{0.35f, 0.0f, white}, {0.0f, 0.3f, black}}},
        {"rotationAfterScale",
         square([](Script&, Layer& l) {
             l.scale = {2.0f, 1.0f, 1.0f};
             l.rot = {0.0f, 0.0f, 90.0f};
         }),
         {{0.0f, 0.35f, white}, {0.3f, 0.0f, black}}},
        {"translationAfterRotation",
         square([](Script&, Layer& l) {
             l.pos = {0.5f, 0.0f, 0.0f};
             l.rot = {0.0f, 0.0f, 45.0f};
         }),
         {{0.5f, 0.25f, white}, {0.5f, 0.3f, black}, {0.0f, 0.0f, black}}},
        {"colourOfAnUntexturedLayer",
         square([](Script&, Layer& l) {
             l.colour = {1.0f, 0.5f, 0.0f};
         }),
         {{0.0f, 0.0f, {1.0f, 0.5f, 0.0f}}}},
        // Seen from (0, 0, 1) with a 60 degree vertical field at 16:9, the
        // square spans 0.2 / tan 30 = 0.35 vertically, 0.195 horizontally.
        {"placedWithTheCamera",
         square([](Script&, Layer& l) { l.placed3D = 1; }),
         {{0.0f, 0.3f, white}, {0.0f, 0.4f, black}, {0.15f, 0.0f, white}, {0.25f, 0.0f, black}}},
        {"cameraPositionAndLookAt",
         square([](Script& s, Layer& l) {
             l.placed3D = 1;
             s.cameraPos = {0.5f, 0.0f, 1.0f};
             s.cameraLookAt = {0.5f, 0.0f, 0.0f};
         }),
         {{-0.49f, 0.0f, white}, {0.0f, 0.0f, black}}},
    };
    std::vector<std::vector<Line>> timeline;
    for (const Case& c : cases) timeline.push_back({{c.script}});
    ASSERT_TRUE(play(timeline)) << output;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        for (const Probe& p : cases[k].probes)
            EXPECT_TRUE(near(at(k, p.x, p.y), p.expected)) << "at " << p.x << ", " << p.y;
    }
}

// [SECTION] Clears and outputs

TEST_F(LayerDemo, ClearsAndTextureOut) {
    const Rgb black{0.0f, 0.0f, 0.0f};
    struct Case {
        const char* label;
        std::vector<Line> lines;
        Rgb expected;
    };
    Script noLayersClear;
    noLayersClear.clearScreen = 1;
    Script noLayers;
    Layer clearOnly;  // mode 5 with layerClear: the cleared screen stays
    clearOnly.mode = 5;
    clearOnly.clear = 1;
    Layer clearUnderAlpha = clearOnly;  // mode 0 repaints from the copy taken before the clear
    clearUnderAlpha.mode = 0;
    clearUnderAlpha.alpha = 0.0f;
    Layer keepOnly;  // mode 5 without layerClear: the screen stays
    keepOnly.mode = 5;
    keepOnly.texture = "flat.png";
    Script clearOnlyScript, clearUnderAlphaScript, keepOnlyScript;
    clearOnlyScript.layers = {clearOnly};
    clearUnderAlphaScript.layers = {clearUnderAlpha};
    keepOnlyScript.layers = {keepOnly};
    const Case cases[] = {
        {"noLayersStillClears", {{baseScript()}, {noLayersClear}}, black},
        {"noLayersStillWritesTextureOut", {{baseScript()}, {noLayers, "copy"}, {baseScript("copy")}}, kBase},
        {"textureOutAfterTheLayers", {{baseScript(), "copy"}, {noLayersClear}, {baseScript("copy")}}, kBase},
        {"layerClearUnderModeFive", {{baseScript()}, {clearOnlyScript}}, black},
        {"layerClearUnderModeZero", {{baseScript()}, {clearUnderAlphaScript}}, kBase},
        {"modeFiveLeavesTheScreen", {{baseScript()}, {keepOnlyScript}}, kBase},
    };
    std::vector<std::vector<Line>> timeline;
    for (const Case& c : cases) timeline.push_back(c.lines);
    ASSERT_TRUE(play(timeline)) << output;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].label);
        EXPECT_TRUE(near(at(k, 0.0f, 0.0f), cases[k].expected));
    }
}

// [SECTION] "midTexture" for later readers

// Only layers that read "midTexture" copy the screen into it, but after a
// render it still holds the screen from before the last layer, as another
// effect reading it by name expects: here a glow that passes its input
// through unchanged.
TEST_F(LayerDemo, MidTextureKeepsTheScreenBeforeTheLastLayer) {
    Layer flatOver;
    flatOver.texture = "flat.png";
    Layer transparent;
    transparent.alpha = 0.0f;
    Script stack;
    stack.layers = {flatOver, transparent};
    dir.write("base.fx", effectFile(baseScript()));
    dir.write("stack.fx", effectFile(stack));
    dir.write("show.fx",
              "code = glow\nfloat limitSub = 1;\nfloat limitMul = 0;\nfloat limitExp = 1;\n"
              "string textureIn = \"midTexture\";\nfloat glowFactor = 0;\nint loops = 0;\nfloat blurSize = 0;\n"
              "float expScreen = 0;\nfloat expGlow = 1;\nfloat mulScreen = 1;\nfloat mulGlow = 0;\n");
    dir.write("timeline.txt", "name=base.fx start=0 end=1\nname=stack.fx start=0 end=1\nname=show.fx start=0 end=1\n");
    const auto run = testing_support::capturePlayerFrame(dir.path(), 0.5f);
    ASSERT_EQ(run.status, 0) << run.output;
    frames = {readPng(dir.file("frames/frame_000000.png"))};
    ASSERT_EQ(frames[0].width, kOutputWidth);
    EXPECT_TRUE(near(at(0, 0.0f, 0.0f), kFlat));
}

// [SECTION] Missing variables

TEST_F(LayerDemo, MissingVariableStopsTheDemo) {
    struct Case {
        const char* variable;
        const char* typeWord;
    };
    const Case cases[] = {
        {"numLayers", "int"},      {"clearScreen", "int"},  {"cameraLookAt", "float"},   {"layerRot", "float"},
        {"layerBlendMode", "int"}, {"layerAlpha", "float"}, {"layerTexture", "texture"}, {"layer3D", "int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        Script s = baseScript();
        s.omit = c.variable;
        EXPECT_FALSE(play({{{s}}}));
        EXPECT_EQ(status, 255) << output;
        const std::string text = std::string("RUNTIME EFFECT ERROR: Missing variable  \n ") + c.typeWord + " " +
                                 c.variable + "\n\n from\n c0_0.fx\n\n";
        EXPECT_NE(output.find(text), std::string::npos) << output;
    }
}

TEST_F(LayerDemo, ArraysShorterThanNumLayersStopTheDemo) {
    Script s = baseScript();
    s.layers.push_back(s.layers[0]);
    // Declared for one layer, asked for two.
    std::string text = effectFile(s);
    for (const char* name : {"layerPos", "layerScale", "layerRot", "layerBL", "layerBR", "layerTL", "layerTR",
                             "layerColor", "layerBlendMode", "layerClear", "layer3D", "layerAlpha"}) {
        const std::string declared = std::string(name) + "[2]";
        text.replace(text.find(declared), declared.size(), std::string(name) + "[1]");
    }
    dir.write("c0_0.fx", text);
    dir.write("timeline.txt", "name=c0_0.fx start=0 end=1\n");
    const auto run = testing_support::runPlayer(
        dir.path(), "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 1 --from 0.5 --to 1");
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Element 1 out of range  \n float layerPos has 1"),
              std::string::npos)
        << run.output;
}

// [SECTION] Passes kept to the quad

// A mode 0 layer clears the target and composites only within its quad's
// bounds when no scissor is set. The same render under a scissor over the
// whole frame (which clips nothing) takes the full passes: the two pictures
// must be the same bytes, and only the first leaves the background layer's
// staged picture (opaque) in the target's corner far from the quad.
class LayerInProcess : public effect_test::EffectFixture {};

TEST_F(LayerInProcess, PassesKeptToTheQuadChangeNoPixel) {
    dir.write("base.png", quadrantPng());
    dir.write("flat.png", flatPng(kFlat));
    dir.write("quad.png", quadrantPng());
    Layer background;
    background.texture = "quad.png";
    struct Case {
        const char* name;
        Layer layer;
        bool confined;          // the target's far corner is not cleared
        const char* tail = "";  // statements after the layers'
    };
    Layer tilted;
    tilted.texture = "base.png";
    tilted.colour = {1.0f, 0.6f, 0.3f};
    tilted.alpha = 0.7f;
    tilted.bl = {-0.43f, -0.31f, 0.0f};
    tilted.br = {0.37f, -0.29f, 0.0f};
    tilted.tl = {-0.41f, 0.33f, 0.0f};
    tilted.tr = {0.39f, 0.35f, 0.0f};
    tilted.rot = {0.0f, 0.0f, 17.0f};
    tilted.pos = {0.21f, 0.13f, 0.0f};
    Layer camera = tilted;
    camera.placed3D = 1;
    camera.rot = {30.0f, 40.0f, 10.0f};
    camera.pos = {0.5f, 0.2f, 0.0f};
    Layer offEdge = tilted;
    offEdge.pos = {0.9f, -0.8f, 0.0f};
    // A corner behind the eye, or not a number: no finite bounds, the full passes.
    Layer behind = camera;
    behind.bl = {-0.4f, -0.3f, 3.0f};

    const Case cases[] = {
        {"tilted", tilted, true},
        {"placedWithTheCamera", camera, true},
        {"partlyOffTheFrame", offEdge, true},
        {"cornerBehindTheEye", behind, false},
        {"cornerNotANumber", tilted, false, "float zero;\nlayerScale[1] = vec3(zero / zero, 1, 1);\n"},
    };
    const auto targetCorner = [] {
        bindRenderTarget(g_floatTarget);
        float texel[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, texel);
        return texel[3];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.layers = {background, c.layer};
        script.tail = c.tail;
        const std::string file = effectFile(script);
        auto effect = make("layer", "kept.fx", file.substr(file.find('\n') + 1));  // the script, after its kind line
        std::vector<unsigned char> frames[2];
        float corners[2] = {};
        for (int scissored = 0; scissored < 2; ++scissored) {
            drawIntoDefaultFramebuffer();
            fill({10, 20, 30, 255});
            if (scissored) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, kWidth, kHeight);
            }
            effect->render(1.0f, 0.02f);
            frames[scissored] = readFrame();
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissored != 0);
            glDisable(GL_SCISSOR_TEST);
            corners[scissored] = targetCorner();
        }
        EXPECT_TRUE(frames[0] == frames[1]);
        EXPECT_EQ(corners[0], c.confined ? 1.0f : 0.0f);
        EXPECT_EQ(corners[1], 0.0f);
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// [SECTION] Golden frame

// The bundled intro at a fixed time, compared with tests/effects/golden/layer.png.
// Run with UPDATE_GOLDEN=1 in the environment to rewrite that file from this render.
TEST(LayerGolden, IntroFrame) {
    TempDir dir;
    testing_support::writeTestDemo(dir, "name=tovrik/fx/layer/dawn.fx start=0 end=20\n");
    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const auto& image : images) dir.write(image.fileName, image.bytes);
    const std::filesystem::path source = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "demo/tovrik/fx/layer";
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        dir.write("tovrik/fx/layer/" + entry.path().filename().string(), bytes.str());
    }
    const auto run = testing_support::runPlayer(
        dir.path(), "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 1 --from 9 --to 10");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(readPng(dir.file("frames/frame_000000.png")).width, kOutputWidth);
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "layer", 6));
}

}  // namespace
