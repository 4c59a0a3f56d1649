// The text effect: letters placed along their path, glyph choice, wobble,
// lights and sprites, drawn for real in a hidden GL context; the missing-
// variable stop and a golden frame of the bundled scene through the player.
#include "effects/text.h"

#include <GL/glu.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/mesh.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/glyph_outline.h"
#include "platform/message.h"
#include "script/timeline.h"
#include "tests/gfx/image_files.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/glyph_meshes.h"
#include "tools/lwo_writer.h"
#include "tools/procedural_images.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;

using testing_support::runProgram;
using testing_support::ScopedCwd;
using testing_support::shellQuote;
using testing_support::TempDir;

// The frame buffer's size, also given to glViewport and g_renderGeometry in SetUp; redAt treats
// any projected pixel outside 256 x 128 as off screen.
constexpr int kWidth = 256;
constexpr int kHeight = 128;

// [SECTION] Glyphs and files

// A rectangle from (x0, y0) to (x1, y1) at z = 0, two triangles.
Mesh rectangleGlyph(float x0, float y0, float x1, float y1) {
    // Corners go in the order (x0, y0), (x1, y0), (x1, y1), (x0, y1), so the triangles 0-1-2 and
    // 0-2-3 share the diagonal from corner 0 to corner 2 and together cover the whole rectangle.
    Mesh mesh;
    for (const Vec3& p : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x1, y1, 0}, Vec3{x0, y1, 0}}) {
        MeshVertex vertex;
        vertex.position = p;
        mesh.vertices.push_back(vertex);
    }
    // vertexCount is a separate field from the vertices vector, so it is set by hand to match the
    // four vertices pushed above.
    mesh.vertexCount = 4;
    addTriangle(mesh, 0, 1, 2);
    addTriangle(mesh, 0, 2, 3);
    return mesh;
}

// Key lines "time, 0, x, y, z" for the given points at times 0, 1, 2, ...
std::string curveFile(const std::vector<Vec3>& points, bool closed = false) {
    // A closed curve gets a leading "1" line before its keys. Key i is at time i, so four points
    // give a path that lasts 3 s. For example, line.txt's seven points from x = -3 to 3 put path
    // time t at x = t - 3.
    std::string text = closed ? "1\n" : "";
    for (size_t i = 0; i < points.size(); ++i) {
        char line[128];
        // %zu matches the size_t index. The 128-byte buffer holds any line these small test
        // coordinates produce.
        std::snprintf(line, sizeof line, "%zu, 0, %g, %g, %g\n", i, points[i].x, points[i].y, points[i].z);
        text += line;
    }
    return text;
}

// [SECTION] The effect script

struct ScriptLine {
    // makeScript matches this against ScriptOptions::omit to leave out the declaration.
    const char* name;  // the variable it declares
    std::string text;
};

// Every variable the effect reads, with values the cases below change by
// appending assignments (which run after these) or by choosing files.
std::vector<ScriptLine> baseScript(const std::string& path, int offsetSlots) {
    // Each curve array gets one file per wobble slot. The y offsets read up.txt, whose y is 1 at
    // every key, and the x and z offsets read flat.txt.
    std::string offsetCurves;
    std::string zeroCurves;
    for (int j = 0; j < offsetSlots; ++j) {
        offsetCurves += " \"up.txt\"";
        zeroCurves += " \"flat.txt\"";
    }
    // The float arrays are sized to the same slot count as the curve arrays. With offsetSlots =
    // 12, indices 10 and 11 exist for the wobble cases to set.
    const std::string slots = std::to_string(offsetSlots);
    return {
        {"numTextOfs", "int numTextOfs = 0;"},
        {"textRotateZ", "int textRotateZ = 0;"},
        {"textRotateY", "int textRotateY = 0;"},
        {"text", "string text = \"A\";"},
        {"textMoveScale", "vec3 textMoveScale = vec3(1, 1, 1);"},
        {"textMove", "curve textMove = \"" + path + "\";"},
        {"textTime", "float textTime = 1.5;"},
        {"textSpacing", "float textSpacing = 1;"},
        {"textOfsX", "curve textOfsX =" + zeroCurves + ";"},
        {"textOfsY", "curve textOfsY =" + offsetCurves + ";"},
        {"textOfsZ", "curve textOfsZ =" + zeroCurves + ";"},
        {"textOfsMul", "float textOfsMul[" + slots + "];"},
        {"textOfsFreq", "float textOfsFreq[" + slots + "];"},
        {"textOfsPhase", "float textOfsPhase[" + slots + "];"},
        {"setCamera", "int setCamera = 1;"},
        {"cameraPos", "vec3 cameraPos = vec3(0, 0, 4);"},
        {"cameraLookAt", "vec3 cameraLookAt = vec3(0, 0, 0);"},
        {"cameraRPY", "vec3 cameraRPY;"},
        {"cameraLookAtRPY", "vec3 cameraLookAtRPY;"},
        {"cameraZoom", "float cameraZoom;"},
        {"numLights", "int numLights = 1;"},
        {"useFont", "int useFont = 1;"},
        {"meshNormalInv", "int meshNormalInv = 0;"},
        {"meshPos", "vec3 meshPos;"},
        {"meshCen", "vec3 meshCen;"},
        {"meshRot", "vec3 meshRot;"},
        {"meshSca", "vec3 meshSca = vec3(1, 1, 1);"},
        {"meshMaterial", "material meshMaterial = \"letter.mat\";"},
        {"lightPos", "vec3 lightPos[2];"},
        {"lightColor", "vec3 lightColor[2];"},
        {"lightTexture", "texture lightTexture = textureLoad(\"sprite.png\") textureLoad(\"sprite.png\");"},
        {"lightSize", "float lightSize = 0;"},
    };
}

// The defaults give the full base script on still.txt with one wobble slot, so makeScript({})
// declares every variable.
struct ScriptOptions {
    std::string path = "still.txt";
    int offsetSlots = 1;
    const char* omit = "";  // a variable left out
    std::string extra;      // assignments after the declarations
};

// The element assignments for the two lights are added only when their array is declared. The
// extra text comes last, so its assignments override the declared values. With the defaults, both
// lights sit at (0, 0, 3) and are white.
std::string makeScript(const ScriptOptions& options) {
    std::string script;
    for (const ScriptLine& line : baseScript(options.path, options.offsetSlots))
        if (std::string(line.name) != options.omit) script += line.text + "\n";
    if (std::string(options.omit) != "lightPos")
        script += "lightPos[0] = vec3(0, 0, 3);\nlightPos[1] = vec3(0, 0, 3);\n";
    if (std::string(options.omit) != "lightColor")
        script += "lightColor[0] = vec3(1, 1, 1);\nlightColor[1] = vec3(1, 1, 1);\n";
    return script + options.extra;
}

// [SECTION] In-process fixture

struct Message {
    // One call of the message hook, which is collected instead of shown.
    std::string caption;
    std::string text;
};

// Renders into a 256 x 128 frame buffer object with depth, from a temp
// directory holding the curves, the material and the sprite. Glyph set 0
// has a square "A" (side 0.5) and a right-half "R"; set 1 a square "B".
class TextRender : public ::testing::Test {
protected:
    // Runs before every case. It binds a fresh state: the render geometry is saved and set to 256
    // x 128 with a 16:9 content aspect, and the camera, data pack and textures are reset. Then it
    // writes the files the scripts refer to into the temp directory, which is also the working
    // directory.
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(kWidth, kHeight)) << "no GL context";
        // A function-local static, so the GL programs are compiled once per process. If that
        // fails, the stored false makes every later case fail here too.
        static const bool compiled = initGlPrograms();
        ASSERT_TRUE(compiled);
        savedGeometry_ = g_renderGeometry;
        g_renderGeometry.renderWidth = kWidth;
        g_renderGeometry.renderHeight = kHeight;
        g_renderGeometry.contentAspect = 16.0f / 9.0f;
        g_camera = Camera{};
        resetDataPack();
        deleteAllTextures();
        createSharedTextures();

        // Made on the first SetUp only and reused by every case. It is never deleted here, and it
        // is rebound each time because TearDown binds framebuffer 0.
        static const GLuint framebuffer = makeFramebuffer();
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        // Checked before any drawing, so an incomplete attachment set stops the case instead of
        // giving black reads.
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        glViewport(0, 0, kWidth, kHeight);

        // All glyphs are cleared before three are set, so any other character has an empty mesh
        // and draws nothing. Set 0's 'A' and set 1's 'B' are the same 0.5 square centred on the
        // origin. 'R' covers only x from 0 to 0.25.
        g_glyphMeshes = GlyphMeshSets{};
        glyph(0, 'A') = rectangleGlyph(-0.25f, -0.25f, 0.25f, 0.25f);
        glyph(0, 'R') = rectangleGlyph(0.0f, -0.25f, 0.25f, 0.25f);
        glyph(1, 'B') = rectangleGlyph(-0.25f, -0.25f, 0.25f, 0.25f);

        // Four identical keys keep the letter at the origin at every path time. That way only the
        // time window decides whether it is drawn.
        dir.write("still.txt", curveFile({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
        dir.write("still_closed.txt", curveFile({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true));
        dir.write("line.txt",
                  curveFile({{-3, 0, 0}, {-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
        dir.write("up.txt", curveFile({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}}));
        dir.write("flat.txt", curveFile({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
        // Only the ambient term: a quarter of the light's colour, whatever the normals.
        dir.write("letter.mat", "diffuse = 0, 0, 0\nspecular = 0, 0, 0\nambient = 0.25, 0.25, 0.25\ntexAdd = 1\n");
        // Sixteen RGBA pixels of white with alpha 64 fill the 4 x 4 sprite, row after row.
        test_images::PngContent sprite;
        sprite.width = sprite.height = 4;
        for (int i = 0; i < 16; ++i) sprite.rows.insert(sprite.rows.end(), {255, 255, 255, 64});
        dir.write("sprite.png", test_images::encodePng(sprite));

        // Both callbacks capture this. TearDown clears them first, so neither outlives the
        // fixture. A fatal end only increments the counter, which lets a case go on after a
        // runtime error.
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
        setFatalEndHandler([this] { ++fatalEnds; });
    }

    // Undoes SetUp roughly in reverse: the hooks first, then the frame buffer binding, glyphs,
    // textures and data pack, and last the saved render geometry.
    void TearDown() override {
        setFatalEndHandler(nullptr);
        platform::setMessageHook(nullptr);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        g_glyphMeshes = GlyphMeshSets{};
        deleteAllTextures();
        resetDataPack();
        g_renderGeometry = savedGeometry_;
    }

    // Glyph slots start at kFirstGlyphCode, so c must not be below it; set is 0 or 1.
    static Mesh& glyph(int set, char c) { return g_glyphMeshes.sets[set][static_cast<size_t>(c - kFirstGlyphCode)]; }

    // Builds an RGBA8 colour texture and a 24-bit depth renderbuffer at the frame size and
    // attaches both. The frame buffer is left bound and the 2D texture binding is reset to 0.
    static GLuint makeFramebuffer() {
        GLuint framebuffer = 0, colour = 0, depth = 0;
        gl::GenFramebuffersEXT(1, &framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // GL's default minifying filter uses mipmaps. A single-level texture would be incomplete
        // without GL_NEAREST (or another non-mip filter).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        gl::GenRenderbuffersEXT(1, &depth);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        glBindTexture(GL_TEXTURE_2D, 0);
        return framebuffer;
    }

    // A text effect compiled from script, active 0 to 10 s.
    std::unique_ptr<text> makeText(const std::string& script) {
        // The effect is returned even when compiling fails, so a case can still render. The
        // failure is reported with the last collected message.
        auto effect = std::make_unique<text>();
        TimelineEntry entry;
        entry.effectFile = "text.fx";
        entry.start = 0.0f;
        entry.end = 10.0f;
        EXPECT_TRUE(compileEffect(*effect, entry, script)) << (messages.empty() ? "" : messages.back().text);
        return effect;
    }

    // Clears to black and renders one frame at time 1.
    void renderFrame(Effect& effect) {
        // Both colour and depth are cleared, so no case sees the previous one's letters or depth.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        effect.render(1.0f, 0.02f);
        // glReadPixels fills rows from the bottom of the frame up, 4 bytes per pixel. redAt
        // indexes pixels the same way.
        pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Red of the pixel where the world point p lands, through the camera the
    // render left; -1 off screen.
    int redAt(const Vec3& p) const {
        // The matrices are read back from GL, so they are whatever the effect's render left set
        // up. p is projected with the same camera that drew it.
        GLdouble model[16], projection[16];
        GLint viewport[4] = {0, 0, kWidth, kHeight};
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        GLdouble x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
        // Window coordinates are truncated to whole pixels. A negative or too-large result means
        // off screen and returns -1, which litAt counts as dark.
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return -1;
        return pixels[(static_cast<size_t>(py) * kWidth + static_cast<size_t>(px)) * 4];
    }

    // The threshold of 32 is half of what one light pass gives (64). It therefore separates one
    // lit pass from the black clear colour.
    bool litAt(const Vec3& p) const { return redAt(p) > 32; }

    // dir is declared before cwd, so the directory exists when cwd changes into it. Members are
    // destroyed in reverse order, so the old working directory is restored before the directory is
    // removed.
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    std::vector<Message> messages;
    int fatalEnds = 0;
    std::vector<unsigned char> pixels;

private:
    // The global render geometry as it was before SetUp, put back in TearDown.
    RenderGeometry savedGeometry_;
};

// [SECTION] Placement

TEST_F(TextRender, AnOpenPathShowsALetterOnlyStrictlyInsideItsTimeAClosedOneAlways) {
    struct Case {
        const char* path;
        const char* textTime;  // the first letter's path time; the path lasts 3 s
        bool drawn;
    };
    const Case cases[] = {
        {"still.txt", "1.5", true},        {"still.txt", "0.01", true},           {"still.txt", "0", false},
        {"still.txt", "3", false},         {"still.txt", "3.5", false},           {"still.txt", "0 - 0.5", false},
        {"still_closed.txt", "3.5", true}, {"still_closed.txt", "0 - 0.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + c.textTime);
        ScriptOptions options;
        options.path = c.path;
        options.extra = std::string("textTime = ") + c.textTime + ";\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_EQ(litAt({0, 0, 0}), c.drawn) << redAt({0, 0, 0});
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(TextRender, LettersFollowEachOtherAndGlyphlessCharactersKeepTheirPlace) {
    // On line.txt path time t is at x = t - 3: with textTime 3 letter k sits
    // at x = -k * spacing.
    struct Case {
        const char* text;
        const char* spacing;
        bool first;   // something at x = 0
        bool second;  // something at x = -1
    };
    // Each escape is split from the following "A" literal; "\x80A" would read A as one more hex
    // digit of the escape. Spacing 0 puts both letters on x = 0. A blank or a byte with no glyph
    // still takes its slot, so the "A" lands at x = -1.
    const Case cases[] = {
        {"AA", "1", true, true},
        {"AA", "0", true, false},  // both letters on one spot
        {" A", "1", false, true},  // the blank takes its place
        {"\x80"
         "A",
         "1", false, true},  // bytes of 128 and above have no glyph
        {"\xC4"
         "A",
         "1", false, true},
        {"\xFE"
         "A",
         "1", false, true},
        {"\x7F"
         "A",
         "1", false, true},
        {"", "1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" spacing " + c.spacing);
        ScriptOptions options;
        options.path = "line.txt";
        options.extra = std::string("text = \"") + c.text + "\";\ntextTime = 3;\ntextSpacing = " + c.spacing + ";\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_EQ(litAt({0, 0, 0}), c.first);
        EXPECT_EQ(litAt({-1, 0, 0}), c.second);
        // Letters are laid out from x = 0 towards negative x, so x = 1 stays dark in every case.
        EXPECT_FALSE(litAt({1, 0, 0}));
    }
}

TEST_F(TextRender, UseFontPicksTheFirstGlyphSetAndZeroTheSecond) {
    struct Case {
        int useFont;
        const char* text;
        bool drawn;
    };
    // A nonzero useFont (1 or 7) selects set 0, which has only 'A'. Zero selects set 1, which has
    // only 'B'.
    const Case cases[] = {{1, "A", true}, {0, "A", false}, {0, "B", true}, {1, "B", false}, {7, "A", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with useFont " + std::to_string(c.useFont));
        ScriptOptions options;
        options.extra = "useFont = " + std::to_string(c.useFont) + ";\ntext = \"" + c.text + "\";\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_EQ(litAt({0, 0, 0}), c.drawn);
    }
}

TEST_F(TextRender, TextRotateZTurnsALetterHeadingAlongXByMinus180Degrees) {
    // "R" fills only the right half of its box; turned half round it fills the left.
    for (const int rotate : {0, 1}) {
        SCOPED_TRACE(rotate);
        ScriptOptions options;
        options.path = "line.txt";
        options.extra = "text = \"R\";\ntextTime = 3;\ntextRotateZ = " + std::to_string(rotate) + ";\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_EQ(litAt({0.15f, 0, 0}), rotate == 0);
        EXPECT_EQ(litAt({-0.15f, 0, 0}), rotate != 0);
    }
}

TEST_F(TextRender, WobbleOffsetsAddUpToTenOfThem) {
    // Every y wobble curve is 1 everywhere; offsets 0 and 1 weigh 0.5 each,
    // offsets 10 and 11 would throw the letter off screen.
    struct Case {
        int numTextOfs;
        float shift;
    };
    // With 12 offsets requested, only the first ten add up, so the weight-40 slots 10 and 11 never
    // apply and the shift stays 1. A negative count adds none. The frequency and phase set on
    // slots 0 and 1 must not change the shift, because the curves are constant.
    const Case cases[] = {{0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {12, 1.0f}, {-3, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numTextOfs);
        ScriptOptions options;
        options.offsetSlots = 12;
        options.extra = "numTextOfs = " + std::to_string(c.numTextOfs) +
                        ";\ntextOfsMul[0] = 0.5;\ntextOfsMul[1] = 0.5;\ntextOfsMul[10] = 40;\ntextOfsMul[11] = 40;\n"
                        "textOfsFreq[0] = 0.3;\ntextOfsPhase[1] = 0.7;\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_TRUE(litAt({0, c.shift, 0}));
        // Shifted by 0.5 or more, the 0.5 square starts at y = 0.25, so the origin must be dark.
        if (c.shift > 0) {
            EXPECT_FALSE(litAt({0, 0, 0}));
        }
        EXPECT_TRUE(messages.empty());
    }
}

// [SECTION] Lights and sprites

TEST_F(TextRender, EveryFurtherLightAddsItsPassAndNoLightDrawsNothing) {
    // The material gives a quarter of the light colour (64 of 255) per pass.
    struct Case {
        int numLights;
        int red;
    };
    // Each light adds one ambient pass of 64, up to 128 for two. With no light nothing is drawn,
    // and the pixel stays at the black clear colour.
    const Case cases[] = {{0, 0}, {1, 64}, {2, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numLights);
        ScriptOptions options;
        options.extra = "numLights = " + std::to_string(c.numLights) + ";\n";
        auto effect = makeText(makeScript(options));
        renderFrame(*effect);
        EXPECT_NEAR(redAt({0, 0, 0}), c.red, 3);
    }
}

TEST_F(TextRender, LightSpritesAreDrawnTwiceAlsoWithoutText) {
    // The sprite's alpha is a quarter: two additive draws give half the light colour.
    ScriptOptions options;
    // With empty text only the sprites can light the frame. Light 0 is moved to the origin so its
    // sprite covers the probed point.
    options.extra = "text = \"\";\nlightSize = 0.5;\nlightPos[0] = vec3(0, 0, 0);\n";
    auto effect = makeText(makeScript(options));
    renderFrame(*effect);
    EXPECT_NEAR(redAt({0, 0, 0}), 128, 4);
    // At (1.5, 0, 0), well beyond a sprite of size 0.5, the frame must stay black.
    EXPECT_EQ(redAt({1.5f, 0, 0}), 0);
}

TEST_F(TextRender, RestoresTheGlStateItChanges) {
    ScriptOptions options;
    // Two lights and a sprite size make the render use multiple passes and sprites, so more state
    // is touched than in a plain render.
    options.extra = "lightSize = 0.5;\nnumLights = 2;\n";
    auto effect = makeText(makeScript(options));
    // A known starting state. After the render each of these settings must read back unchanged,
    // with programs off, unit 0 active and units 1 to 3 not texturing.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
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
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB, GL_TEXTURE3_ARB}) {
        gl::ActiveTextureARB(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit - GL_TEXTURE0_ARB;
    }
    // The loop above changed the active unit. It is set back to unit 0 before the error check and
    // before later cases.
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextRender, CopiesTheFinishedFrameIntoTextureOut) {
    auto effect = std::make_unique<text>();
    TimelineEntry entry;
    entry.effectFile = "text.fx";
    entry.end = 10.0f;
    entry.outNames = {"letters"};
    // The out texture must exist before compiling, since the timeline would normally create it.
    textureCreate(false, 0, "letters", 0, nullptr, GL_RGBA);  // the timeline makes the out textures
    ASSERT_TRUE(compileEffect(*effect, entry, makeScript({})));
    renderFrame(*effect);
    std::vector<unsigned char> copy(static_cast<size_t>(kWidth) * kHeight * 4);
    const Texture* letters = findTexture("letters");
    ASSERT_NE(letters, nullptr);
    glBindTexture(GL_TEXTURE_2D, letters->id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, copy.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Byte offset of the centre pixel's red: row 64, column 128, so (64 * 256 + 128) * 4 = 66048.
    // One ambient pass puts 64 there, and the corner at offset 0 stays black.
    const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    EXPECT_NEAR(copy[centre], 64, 3);
    EXPECT_EQ(copy[0], 0);
}

// [SECTION] Missing variables

TEST_F(TextRender, AMissingVariableIsNamedWithTheTypeItWasReadAs) {
    struct Case {
        const char* omit;
        const char* typeWord;
    };
    // Each type word is the one the effect reads the variable as, which can differ from its
    // declared type: text is reported as texture, and lightColor as float.
    const Case cases[] = {
        {"numTextOfs", "int"},        {"text", "texture"},     {"textMove", "curve"},       {"textSpacing", "float"},
        {"textOfsPhase", "float"},    {"setCamera", "int"},    {"numLights", "int"},        {"meshNormalInv", "int"},
        {"meshMaterial", "material"}, {"lightColor", "float"}, {"lightTexture", "texture"}, {"lightSize", "float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.omit);
        // The fixture persists across the loop, so the collected messages and the fatal count are
        // cleared before each case.
        messages.clear();
        fatalEnds = 0;
        ScriptOptions options;
        options.omit = c.omit;
        // One wobble offset, so its variables are read; a sprite size to read.
        options.extra = c.omit == std::string("numTextOfs") ? "" : "numTextOfs = 1;\n";
        auto effect = makeText(makeScript(options));
        // Leaving a variable out does not fail compiling. The error only comes with the first
        // render that reads it.
        ASSERT_TRUE(messages.empty());
        renderFrame(*effect);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages.front().text,
                  std::string("Missing variable  \n ") + c.typeWord + " " + c.omit + "\n\n from\n text.fx\n\n");
        EXPECT_GE(fatalEnds, 1);
    }
}

// [SECTION] Through the player

testing_support::ProgramRun play(const TempDir& dir, const std::string& arguments) {
    // Runs the player as a separate process in dir and returns its status and output.
    return testing_support::runPlayer(dir.path(), arguments);
}

TEST(TextPlayer, AMissingVariableStopsTheDemo) {
    // The effect script is written under code = text with lightSize left out. The player must exit
    // with status 255 and print the error with the script's full path.
    TempDir dir;
    testing_support::writeTestDemo(dir, "name=tovrik/fx/text/broken.fx start=0 end=5\n");
    dir.write("still.txt", curveFile({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    dir.write("letter.mat", "ambient = 1, 1, 1\n");
    ScriptOptions options;
    options.omit = "lightSize";
    dir.write("tovrik/fx/text/broken.fx", "code = text\n" + makeScript(options));
    const auto run =
        play(dir, "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 2 --from 1 --to 2");
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Missing variable  \n float lightSize\n\n from\n "
                              "tovrik/fx/text/broken.fx\n\n"),
              std::string::npos)
        << run.output;
}

// Writes the glyphs of `characters` in both sets, cut from the system's
// fonts as the asset generator cuts them (the whole sets take long).
void writeGlyphs(const TempDir& dir, const std::string& characters) {
    // The set removes duplicate characters. Codes outside the glyph range are skipped rather than
    // written.
    const std::set<unsigned char> codes(characters.begin(), characters.end());
    for (const tools::GlyphSet& set : tools::kGlyphSets) {
        std::string error;
        const auto face = platform::OutlineFace::open(set.fontPattern, error);
        ASSERT_TRUE(face) << error;
        // Each set's glyphs are scaled by that face's own capital height before being encoded as
        // LWO2.
        const float capHeight = tools::capitalHeight(*face);
        for (unsigned char code : codes) {
            if (code < tools::kFirstGlyphCode || code > tools::kLastGlyphCode) continue;
            const auto bytes = tools::encodeLwo2(tools::glyphMesh(*face, code, capHeight), "glyph", error);
            ASSERT_FALSE(bytes.empty()) << error;
            dir.write(tools::glyphFileName(set.filePrefix, code), bytes);
        }
    }
}

// The scene's title at a fixed frame. Run with UPDATE_GOLDEN=1 to rewrite
// tests/effects/golden/text.png after a deliberate change to the scene.
TEST(TextPlayer, TheTitleSceneMatchesItsGoldenFrame) {
    // Copies the bundled title scene into a temp demo, with glyphs only for the title's letters.
    // Only the painted images whose names contain flare, metal or env_studio are written.
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    const std::filesystem::path scene = source / "demo/tovrik/fx/text";
    ASSERT_TRUE(std::filesystem::exists(scene / "title.fx"));
    TempDir dir;
    std::filesystem::create_directories(dir.file("tovrik/fx"));
    std::filesystem::copy(scene, dir.file("tovrik/fx/text"), std::filesystem::copy_options::recursive);
    testing_support::writeTestDemo(dir, "name=tovrik/fx/text/title.fx start=0 end=20\n");
    writeGlyphs(dir, "TOVRIK");

    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images)
        if (image.fileName.find("flare") != std::string::npos || image.fileName.find("metal") != std::string::npos ||
            image.fileName.find("env_studio") != std::string::npos) {
            dir.write(image.fileName, image.bytes);
        }

    // Capturing at rate 1 from 9 s to 9.5 s writes a single frame, frame_000000, at 640 x 480.
    const auto run =
        play(dir, "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 1 --from 9 --to 9.5");
    ASSERT_EQ(run.status, 0) << run.output;
    const Image frame = readPng(dir.file("frames/frame_000000.png"));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);

    // A few edge pixels may round differently; the letters must be there.
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "text", 8, 64));
    // Counts pixels whose summed RGB is over 60. More than 2000 of them means the title was drawn.
    int lit = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4)
        lit += frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2] > 60 ? 1 : 0;
    EXPECT_GT(lit, 2000) << "the title is missing";
}

}  // namespace
