// The glow effect: its bright pass, blur and composite drawn on a hidden GL
// context into a 512 x 256 frame buffer object and read back, its
// missing-variable stop and a golden frame of the demo's scene through the
// real player.
//
// The golden image is tests/effects/golden/glow.png; after an intended change
// of the effect or of demo/tovrik/fx/glow/dawn.fx, rewrite it by running
// this test with the environment variable UPDATE_GOLDEN=1 and look at it.
#include "effects/glow.h"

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

#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "script/timeline.h"
#include "tests/gfx/image_files.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;

using testing_support::TempDir;

// The frame is twice as wide as the 256 x 256 glow texture the cases read back, so samples past x
// = 256 show whether the composite covers the whole frame and not only the corner the glow passes
// drew in.
constexpr int kWidth = 512;  // render size of the in-process cases
constexpr int kHeight = 256;

// Channels are 0..255 with no alpha; checks compare them with a tolerance in expectNear.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Lets gtest print both colours when an EXPECT_NEAR fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// [SECTION] Scripts

// One value per variable the effect reads; each becomes one declaration.
struct Settings {
    // With the defaults (limitSub 0, limitMul 1, limitExp 1) the bright pass is the colour
    // weighted by its own luminance.
    float limitSub = 0.0f;
    float limitMul = 1.0f;
    float limitExp = 1.0f;
    // textureIn and loops hold whole declarations, not values, so cases can change their type
    // (string or texture, int, float or vec2) or their initialiser.
    std::string textureIn = "string textureIn;";
    float glowFactor = 0.25f;
    std::string loops = "int loops = 0;";
    float blurSize = 0.0f;
    float expScreen = 1.0f;
    float expGlow = 1.0f;
    float mulScreen = 1.0f;
    float mulGlow = 1.0f;
};

// Fixed notation with six decimals writes every value with a decimal point and no exponent: 1
// becomes 1.000000 and 0.25 becomes 0.250000.
std::string number(float value) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(6);
    out << value;
    return out.str();
}

// The script, leaving out the declaration of `omit`.
std::string scriptOf(const Settings& s, const std::string& omit = "") {
    // The eleven declarations in a fixed order. omit is compared by exact name, so an empty or
    // unknown omit keeps all eleven lines.
    const std::pair<std::string, std::string> lines[] = {
        {"limitSub", "float limitSub = " + number(s.limitSub) + ";"},
        {"limitMul", "float limitMul = " + number(s.limitMul) + ";"},
        {"limitExp", "float limitExp = " + number(s.limitExp) + ";"},
        {"textureIn", s.textureIn},
        {"glowFactor", "float glowFactor = " + number(s.glowFactor) + ";"},
        {"loops", s.loops},
        {"blurSize", "float blurSize = " + number(s.blurSize) + ";"},
        {"expScreen", "float expScreen = " + number(s.expScreen) + ";"},
        {"expGlow", "float expGlow = " + number(s.expGlow) + ";"},
        {"mulScreen", "float mulScreen = " + number(s.mulScreen) + ";"},
        {"mulGlow", "float mulGlow = " + number(s.mulGlow) + ";"},
    };
    std::string script;
    for (const auto& [name, line] : lines)
        if (name != omit) script += line + "\n";
    return script;
}

// [SECTION] Expected values

double saturate(double v) {
    // Each step of the expected values is clamped to 0..1 with this.
    return std::clamp(v, 0.0, 1.0);
}

double luminance(const double c[3]) {
    // The weights are the Rec. 601 luma weights and sum to 1, so a grey of 0.8 has luminance 0.8.
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

// The bright pass of colour c (0..1 per channel).
void brightPass(const double c[3], const Settings& s, double out[3]) {
    // Worked cases: grey 204 is 0.8; with limitSub 0.5 and limitMul 2, (0.8 - 0.5) * 2 = 0.6;
    // weight 0.8 gives 0.48, about 122. With limitExp 2 the weight is 0.64, giving 0.384, about
    // 98. Grey 100 (0.39) is under 0.5 and gives 0.
    const double weight = std::pow(luminance(c), s.limitExp);
    for (int k = 0; k < 3; ++k) out[k] = saturate(saturate(c[k] - s.limitSub) * s.limitMul) * weight;
}

// The final sum of picture p and glow g.
Rgb composite(const double p[3], const double g[3], const Settings& s) {
    // std::pow(x, 0) is 1 even for x = 0, so an exponent of 0 gives the term full weight. Example
    // SumSaturates: 0.902 has picture term 0.902, glow term about 0.81, and the sum clamps to 255.
    const double wp = std::pow(luminance(p), s.expScreen);
    const double wg = std::pow(luminance(g), s.expGlow);
    double out[3];
    for (int k = 0; k < 3; ++k)
        out[k] = saturate(saturate(saturate(p[k] * s.mulScreen) * wp) + saturate(saturate(g[k] * s.mulGlow) * wg));
    // Rounds to the nearest 8-bit level, matching what readFrame returns.
    return {static_cast<int>(std::lround(out[0] * 255)), static_cast<int>(std::lround(out[1] * 255)),
            static_cast<int>(std::lround(out[2] * 255))};
}

void toUnit(const Rgb& c, double out[3]) {
    out[0] = c.r / 255.0;
    out[1] = c.g / 255.0;
    out[2] = c.b / 255.0;
}

// Each channel is checked on its own, so one failure reports the channel along with the place and
// both colours.
void expectNear(const Rgb& actual, const Rgb& expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where << ": " << actual << " vs " << expected;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where << ": " << actual << " vs " << expected;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where << ": " << actual << " vs " << expected;
}

// [SECTION] In-process fixture

struct Message {
    // caption and text are kept as the message hook passes them.
    std::string caption;
    std::string text;
};

// A 512 x 256 render size drawn into an 8-bit frame buffer object, the
// shared textures made fresh, messages and fatal ends collected.
class GlowRender : public ::testing::Test {
protected:
    // Sizes the hidden context and sets only the render width and height in g_renderGeometry. The
    // shared textures are made again, so no case sees a glow texture an earlier case drew into.
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(kWidth, kHeight)) << "no GL context";
        // The static local runs initGlPrograms once per process; later cases reuse its result. A
        // failed ASSERT here makes gtest skip the test body.
        static const bool compiled = initGlPrograms();
        ASSERT_TRUE(compiled);
        // g_renderGeometry is a global shared with other tests; TearDown puts this copy back.
        savedGeometry_ = g_renderGeometry;
        g_renderGeometry.renderWidth = kWidth;
        g_renderGeometry.renderHeight = kHeight;
        deleteAllTextures();
        createSharedTextures();

        // One frame buffer object for the whole process (the context offers
        // no way to delete one through our entry points).
        static const GLuint framebuffer = makeFramebuffer();
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        // Checked on every case, not only when the frame buffer object is made, since the colour
        // texture is its only attachment.
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
        glViewport(0, 0, kWidth, kHeight);

        // Both hooks capture this, so they collect into the current fixture and do not show
        // anything or end the process. The missing-variable cases rely on render returning after a
        // fatal end.
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
        setFatalEndHandler([this] { ++fatalEnds; });
    }

    void TearDown() override {
        // The hooks are removed first so that nothing reported later reaches a destroyed fixture
        // through the captured this.
        setFatalEndHandler(nullptr);
        platform::setMessageHook(nullptr);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        deleteAllTextures();
        g_renderGeometry = savedGeometry_;
    }

    // A glow effect of file "glow.fx" compiled from script, active 0 to 10 s.
    std::unique_ptr<glow> makeGlow(const std::string& script, std::vector<std::string> inNames = {},
                                   std::vector<std::string> outNames = {}) {
        // Constructs the glow class directly rather than through the factory. It returns the
        // effect even when compileEffect fails; the EXPECT prints the last message collected.
        auto effect = std::make_unique<glow>();
        TimelineEntry entry;
        // This name is what the missing-variable messages report after "from".
        entry.effectFile = "glow.fx";
        entry.start = 0.0f;
        entry.end = 10.0f;
        entry.inNames = std::move(inNames);
        entry.outNames = std::move(outNames);
        EXPECT_TRUE(compileEffect(*effect, entry, script)) << lastMessage();
        return effect;
    }

    // Paints the frame buffer rectangle (x, y from the lower left) with c.
    static void fill(int x, int y, int width, int height, const Rgb& c) {
        // glClear ignores the viewport but honours the scissor box, so only the rectangle is
        // painted. Alpha is 1. The scissor test is turned off again so it does not clip the
        // effect's later draws.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // The frame buffer, rows from the bottom, RGBA.
    static std::vector<unsigned char> readFrame() {
        // Reads whatever frame buffer is bound, normally the fixture's object after render.
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Level 0 of the registry texture `name`, rows from the bottom, RGBA.
    static std::vector<unsigned char> readTexture(const char* name, int width, int height) {
        // width and height must be the level-0 size of the texture, since glGetTexImage writes the
        // whole level. An unknown name returns all zeros.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        const Texture* texture = findTexture(name);
        if (!texture) return pixels;
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    // Index example: x 128, y 128 at width 256 is (128 * 256 + 128) * 4 = 131584. Alpha is
    // dropped.
    static Rgb at(const std::vector<unsigned char>& pixels, int width, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::string lastMessage() const { return messages.empty() ? "(no message)" : messages.back().text; }

    // gtest makes a new fixture for each test, so these start empty; cases within one test clear
    // them themselves when needed.
    std::vector<Message> messages;
    int fatalEnds = 0;

private:
    // One 8-bit RGBA colour texture at the render size is the only attachment, with no depth
    // buffer. Its content is undefined until a case fills it.
    static GLuint makeFramebuffer() {
        GLuint colour = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLuint framebuffer = 0;
        gl::GenFramebuffersEXT(1, &framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        return framebuffer;
    }

    RenderGeometry savedGeometry_;
};

// [SECTION] Bright pass and composite

TEST_F(GlowRender, BrightPassFillsTheGlowTexture) {
    struct Case {
        const char* name;
        Rgb screen;
        float limitSub, limitMul, limitExp;
    };
    // Expected values traced through brightPass: BelowThreshold 0; WhiteSaturates 255; GreyGained
    // 122; ExponentDarkens 98; ColourPerChannel (127, 76, 25) from luminance 0.497;
    // FlatWeightWithExponentZero 153, since pow(0.6, 0) = 1.
    const Case cases[] = {
        {"BelowThreshold", {100, 100, 100}, 0.5f, 2.0f, 1.0f},
        {"WhiteSaturates", {255, 255, 255}, 0.5f, 2.0f, 1.0f},
        {"GreyGained", {204, 204, 204}, 0.5f, 2.0f, 1.0f},
        {"ExponentDarkens", {204, 204, 204}, 0.5f, 2.0f, 2.0f},
        {"ColourPerChannel", {204, 102, 51}, 0.1f, 2.0f, 1.0f},
        {"FlatWeightWithExponentZero", {153, 153, 153}, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.limitSub = c.limitSub;
        s.limitMul = c.limitMul;
        s.limitExp = c.limitExp;
        // A fresh effect is made for each case, so no compiled values carry over.
        auto effect = makeGlow(scriptOf(s));
        fill(0, 0, kWidth, kHeight, c.screen);
        effect->render(1.0f, 0.02f);
        double input[3], bright[3];
        toUnit(c.screen, input);
        brightPass(input, s, bright);
        const Rgb expected{static_cast<int>(std::lround(bright[0] * 255)),
                           static_cast<int>(std::lround(bright[1] * 255)),
                           static_cast<int>(std::lround(bright[2] * 255))};
        // The screen is uniform, so every glow pixel should equal the bright pass of the fill
        // colour. Three samples span the 256 x 256 texture within 2 levels.
        const auto glowPixels = readTexture("glow", 256, 256);
        for (const auto& [x, y] : {std::pair{5, 5}, std::pair{128, 128}, std::pair{250, 250}})
            expectNear(at(glowPixels, 256, x, y), expected, 2, "glow " + std::to_string(x) + "," + std::to_string(y));
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

TEST_F(GlowRender, CompositeIsTheExponentialSumOverTheWholeFrame) {
    struct Case {
        const char* name;
        Rgb screen;
        float limitSub, expScreen, expGlow, mulScreen, mulGlow;
    };
    // PictureOnly: limitSub 1 leaves no glow and expScreen 0 gives weight 1, so the frame keeps
    // (128, 64, 200). SumSaturates clamps to 255 in every channel.
    const Case cases[] = {
        {"PictureOnly", {128, 64, 200}, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"PictureWeighted", {200, 150, 100}, 1.0f, 1.0f, 1.0f, 1.5f, 0.0f},
        {"GlowOnly", {200, 200, 200}, 0.25f, 1.0f, 0.5f, 0.0f, 1.0f},
        {"SumOfBoth", {160, 120, 80}, 0.2f, 2.0f, 1.0f, 1.0f, 2.0f},
        {"SumSaturates", {230, 230, 230}, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.limitSub = c.limitSub;
        s.expScreen = c.expScreen;
        s.expGlow = c.expGlow;
        s.mulScreen = c.mulScreen;
        s.mulGlow = c.mulGlow;
        auto effect = makeGlow(scriptOf(s));
        fill(0, 0, kWidth, kHeight, c.screen);
        effect->render(1.0f, 0.02f);
        double input[3], bright[3];
        toUnit(c.screen, input);
        brightPass(input, s, bright);
        // The glow texture holds 8-bit values.
        for (double& v : bright) v = std::lround(v * 255) / 255.0;
        const Rgb expected = composite(input, bright, s);
        const auto frame = readFrame();
        // Beyond the 256 x 256 corner the glow passes drew in, too.
        for (const auto& [x, y] : {std::pair{3, 3}, std::pair{128, 200}, std::pair{400, 60}, std::pair{508, 252}})
            expectNear(at(frame, kWidth, x, y), expected, 2, "frame " + std::to_string(x) + "," + std::to_string(y));
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// [SECTION] Blur

// Where the light of the frame sits: centroid and rows touched.
struct Spread {
    // The centroid is weighted by red. The row limits start inverted, so a frame with no light
    // gives a row count of -1 - 256 + 1 = -256.
    double x = 0, y = 0;
    int lowestRow = kHeight, highestRow = -1;
};

// Only the red channel is used; every case draws grey or white, so red stands for the light. If
// the frame is all black, x and y stay 0.
Spread measureSpread(const std::vector<unsigned char>& frame) {
    Spread spread;
    double total = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int value = frame[(static_cast<size_t>(y) * kWidth + x) * 4];
            total += value;
            spread.x += static_cast<double>(value) * x;
            spread.y += static_cast<double>(value) * y;
            // Values of 4 or less are left out of the row range so faint rounding residue does not
            // widen it.
            if (value > 4) {
                spread.lowestRow = std::min(spread.lowestRow, y);
                spread.highestRow = std::max(spread.highestRow, y);
            }
        }
    }
    if (total > 0) {
        spread.x /= total;
        spread.y /= total;
    }
    return spread;
}

// mulScreen 0 hides the picture, while mulGlow 4 and expGlow 0.25 lift the faint blur tails above
// the threshold. The cases expect 0 or negative loops to leave the bright pass unblurred, an odd
// count to flip it vertically, and float or vec2 loops to act as six.
TEST_F(GlowRender, BlurSpreadsABrightSquareAndEvenLoopsKeepItUpright) {
    // A white 32 x 32 square at rows 176..207 on black; its glow alone is shown.
    constexpr int kSquareX = 96, kSquareY = 176, kSide = 32;
    struct Case {
        const char* name;
        const char* loops;
        bool blurred;
        bool mirrored;
    };
    const Case cases[] = {
        {"NoLoopsIsTheBrightPass", "int loops = 0;", false, false},
        {"NegativeLoopsToo", "int loops = -3;", false, false},
        {"SixLoops", "int loops = 6;", true, false},
        {"OddLoopsMirror", "int loops = 5;", true, true},
        {"FloatLoopsMeanSix", "float loops = 5;", true, false},
        {"VectorLoopsMeanSix", "vec2 loops = vec2(1, 1);", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.loops = c.loops;
        s.blurSize = 4.0f;
        s.glowFactor = 0.25f;
        s.mulScreen = 0.0f;
        s.mulGlow = 4.0f;
        s.expGlow = 0.25f;
        auto effect = makeGlow(scriptOf(s));
        fill(0, 0, kWidth, kHeight, {0, 0, 0});
        fill(kSquareX, kSquareY, kSide, kSide, {255, 255, 255});
        effect->render(1.0f, 0.02f);
        const Spread spread = measureSpread(readFrame());
        // The square's centre row is 176 + 16 = 192; flipped, it is 256 - 192 = 64.
        const double centreY = c.mirrored ? kHeight - (kSquareY + kSide / 2.0) : kSquareY + kSide / 2.0;
        EXPECT_NEAR(spread.x, kSquareX + kSide / 2.0, 2.0);
        EXPECT_NEAR(spread.y, centreY, 2.0);
        // A blur must reach more than 44 rows (32 + 12); an unblurred square may touch at most 34.
        const int rows = spread.highestRow - spread.lowestRow + 1;
        if (c.blurred) {
            EXPECT_GT(rows, kSide + 12) << "rows " << spread.lowestRow << ".." << spread.highestRow;
        } else {
            EXPECT_LE(rows, kSide + 2) << "rows " << spread.lowestRow << ".." << spread.highestRow;
        }
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// The expected value is the glow term alone, because mulScreen is 0.
TEST_F(GlowRender, BlurKeepsTheLightWithAQuarterPerSample) {
    // Four samples of a quarter each: a wide flat bright area stays as bright.
    Settings s;
    s.loops = "int loops = 6;";
    s.blurSize = 3.0f;
    s.glowFactor = 0.25f;
    s.mulScreen = 0.0f;
    s.expGlow = 0.5f;
    auto effect = makeGlow(scriptOf(s));
    // A uniform fill means blur of any radius should leave the centre unchanged apart from
    // rounding. Trace: bright 0.64, weight pow(0.64, 0.5) = 0.8, so the glow term is 0.512, about
    // 131.
    const Rgb screen{204, 204, 204};
    fill(0, 0, kWidth, kHeight, screen);
    effect->render(1.0f, 0.02f);
    double input[3], bright[3];
    toUnit(screen, input);
    brightPass(input, s, bright);
    const double none[3] = {0, 0, 0};
    // 8-bit sums round at every one of the 24 draws: a few levels of drift.
    expectNear(at(readFrame(), kWidth, 256, 128), composite(none, bright, s), 8, "centre");
}

// [SECTION] Input picture

TEST_F(GlowRender, TextureInChoosesThePicture) {
    // The picture is 512 x 256 of (200, 100, 50). Expected, with limitSub 1 and expScreen 0.5: the
    // screen (0, 200, 0) has luminance 0.46, so green is 0.784 * 0.679, about 136.
    const Rgb screen{0, 200, 0};
    const Rgb picture{200, 100, 50};
    std::vector<unsigned char> pixels;
    for (int i = 0; i < kWidth * kHeight; ++i) pixels.insert(pixels.end(), {200, 100, 50, 255});
    struct Case {
        const char* name;
        std::string declaration;
        std::vector<std::string> inNames;
        Rgb expected;  // the input the picture term shows
    };
    const Case cases[] = {
        {"NamedTexture", "texture textureIn = \"in0\";", {"picture"}, picture},
        {"NamedByString", "string textureIn = \"picture\";", {}, picture},
        {"ScreenByName", "string textureIn = \"screen\";", {}, screen},
        {"EmptyMeansScreen", "string textureIn;", {}, screen},
        {"MissingInNameMeansScreen", "texture textureIn = \"in0\";", {}, screen},
        {"UnknownTextureIsBlack", "string textureIn = \"nothere\";", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry is rebuilt for each case, so "picture" and the shared textures are new each
        // time.
        deleteAllTextures();
        createSharedTextures();
        // Registers "picture" from the RGBA pixels, after the rebuild has removed the previous
        // one.
        textureCreate(false, 0, "picture", 0, pixels.data(), GL_RGBA);
        Settings s;
        s.textureIn = c.declaration;
        s.limitSub = 1.0f;  // no glow: the picture term alone
        s.expScreen = 0.5f;
        s.mulGlow = 0.0f;
        // inNames maps in0 to "picture" only in the NamedTexture case; MissingInNameMeansScreen
        // passes none.
        auto effect = makeGlow(scriptOf(s), c.inNames);
        fill(0, 0, kWidth, kHeight, screen);
        effect->render(1.0f, 0.02f);
        double p[3];
        toUnit(c.expected, p);
        const double none[3] = {0, 0, 0};
        const Rgb expected = composite(p, none, s);
        const auto frame = readFrame();
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{300, 240}, std::pair{500, 20}})
            expectNear(at(frame, kWidth, x, y), expected, 2, std::to_string(x) + "," + std::to_string(y));
    }
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

TEST_F(GlowRender, NamedPictureGlowsFromItsOwnBrightParts) {
    // A white square in the named picture glows; the screen's white square
    // elsewhere is lost with the screen.
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 40; y < 80; ++y)
        for (int x = 320; x < 400; ++x) std::fill_n(&pixels[(static_cast<size_t>(y) * kWidth + x) * 4], 4, 255);
    textureCreate(false, 0, "picture", 0, pixels.data(), GL_RGBA);
    Settings s;
    s.textureIn = "texture textureIn = \"in0\";";
    s.loops = "int loops = 6;";
    s.blurSize = 4.0f;
    s.mulScreen = 0.0f;
    s.mulGlow = 4.0f;
    s.expGlow = 0.25f;
    auto effect = makeGlow(scriptOf(s), {"picture"});
    fill(0, 0, kWidth, kHeight, {0, 0, 0});
    // The screen's own white square, centred at (72, 192), should give no light, since the glow
    // comes from the picture and mulScreen is 0.
    fill(40, 160, 64, 64, {255, 255, 255});
    effect->render(1.0f, 0.02f);
    const auto frame = readFrame();
    const Spread spread = measureSpread(frame);
    EXPECT_NEAR(spread.x, 360.0, 3.0);
    EXPECT_NEAR(spread.y, 60.0, 3.0);
    EXPECT_EQ(at(frame, kWidth, 72, 192).r, 0);
}

// [SECTION] Output and state

TEST_F(GlowRender, CopiesIntoTextureOutAndRestoresTheState) {
    // The texture starts without data; outNames routes the effect's result into it.
    textureCreate(false, 0, "result", 0, nullptr, GL_RGBA);
    Settings s;
    s.loops = "int loops = 2;";
    s.blurSize = 2.0f;
    auto effect = makeGlow(scriptOf(s), {}, {"result"});
    fill(0, 0, kWidth, kHeight, {30, 60, 90});
    fill(200, 100, 50, 50, {250, 240, 230});

    // Non-default state is set before render, and the checks below expect the same values after
    // it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glColor4f(0.5f, 0.25f, 0.75f, 1.0f);
    effect->render(1.0f, 0.02f);

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    float colours[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colours);
    EXPECT_FLOAT_EQ(colours[2], 0.3f);
    glGetFloatv(GL_CURRENT_COLOR, colours);
    EXPECT_FLOAT_EQ(colours[1], 0.25f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    float textureMatrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
    EXPECT_FLOAT_EQ(textureMatrix[12], 0.0f);
    EXPECT_FLOAT_EQ(textureMatrix[13], 0.0f);
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    // SetUp resets no GL state, so this test turns blend and depth test off itself before it ends;
    // the cases share one context.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    const auto frame = readFrame();
    const auto copied = readTexture("result", kWidth, kHeight);
    // Compares every byte, including alpha, so the copy must match the frame exactly.
    EXPECT_EQ(copied, frame);
    EXPECT_TRUE(messages.empty()) << lastMessage();
}

// [SECTION] Missing variables

TEST_F(GlowRender, EachMissingVariableStopsWithItsMessage) {
    struct Case {
        const char* variable;
        const char* type;
    };
    // The reported type of textureIn is texture, even though the default script declares it as a
    // string.
    const Case cases[] = {
        {"limitSub", "float"},   {"limitMul", "float"},  {"limitExp", "float"}, {"textureIn", "texture"},
        {"glowFactor", "float"}, {"loops", "int"},       {"blurSize", "float"}, {"expScreen", "float"},
        {"expGlow", "float"},    {"mulScreen", "float"}, {"mulGlow", "float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // Both are cleared for each case, so each omission must give exactly one message and one
        // fatal end.
        messages.clear();
        fatalEnds = 0;
        auto effect = makeGlow(scriptOf(Settings{}, c.variable));
        effect->render(1.0f, 0.02f);
        // Stops the whole test before messages[0] is read from an empty list.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "RUNTIME EFFECT ERROR");
        EXPECT_EQ(messages[0].text,
                  std::string("Missing variable  \n ") + c.type + " " + c.variable + "\n\n from\n glow.fx\n\n");
        EXPECT_EQ(fatalEnds, 1);
    }
}

// Only the first message is checked; the count is not.
TEST_F(GlowRender, AnEmptyScriptIsReportedAtItsFirstVariable) {
    auto effect = makeGlow("");
    effect->render(1.0f, 0.02f);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, "Missing variable  \n float limitSub\n\n from\n glow.fx\n\n");
}

// [SECTION] Through the player

testing_support::ProgramRun capture(const TempDir& dir, float time) {
    // Runs the real player in dir at the given time, returning its exit status and its output.
    return testing_support::capturePlayerFrame(dir.path(), time);
}

TEST(GlowPlayer, MissingVariableEndsTheDemo) {
    TempDir dir;
    testing_support::writeTestDemo(dir, "name=glow.fx start=0 end=10\n");
    // The effect file starts with code = glow, then every declaration but blurSize.
    dir.write("glow.fx", "code = glow\n" + scriptOf(Settings{}, "blurSize"));
    const auto run = capture(dir, 1.0f);
    // The player ends with status 255, and the output shows the message as caption, colon, text.
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Missing variable  \n float blurSize\n\n from\n glow.fx\n\n"),
              std::string::npos)
        << run.output;
}

// A dusk picture with a sun and a bright title bar, never fully black (so
// luminance powers stay defined).
std::vector<unsigned char> scenePicture(int width, int height) {
    // Top to bottom, red and green rise while blue falls; the minimums (20, 12, 60) keep every
    // pixel off black.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float v = static_cast<float>(y) / static_cast<float>(height);  // 0 at the top row
            float r = 20 + 180 * v, g = 12 + 70 * v, b = 60 + 40 * (1 - v);
            // Integer arithmetic: for 256 x 128 the sun, of radius 18, is centred at (170, 76).
            const float dx = static_cast<float>(x - width * 2 / 3), dy = static_cast<float>(y - height * 3 / 5);
            if (dx * dx + dy * dy < 18.0f * 18.0f) r = 255, g = 230, b = 150;
            // The bar covers rows 32..41 and x 51..127 at 256 x 128. Columns go in groups of six,
            // and groups with index mod 3 equal to 2 keep the gradient: x 66..71 (group 11) is a
            // gap, while x 60..65 (group 10) is lit.
            if (y >= height / 4 && y < height / 4 + 10 && x >= width / 5 && x < width / 2 && (x / 6) % 3 != 2)
                r = g = b = 250;
            rgba.insert(rgba.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                     static_cast<unsigned char>(b), 255});
        }
    }
    return rgba;
}

TEST(GlowPlayer, IntroSceneMatchesTheGoldenFrame) {
    // The demo's own dawn.fx is read from the source tree at this path.
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    TempDir dir;
    // A pass-through glow (no glow, the picture as it is) puts the picture on
    // the screen; the scene's own glow file follows it as in the demo.
    dir.write("picture.png", test_images::encodeRgbaPng(256, 128, scenePicture(256, 128)));
    // limitSub 1 removes the glow, expScreen 0 gives weight 1 and mulGlow 0 drops the glow term,
    // so the loaded picture appears as it is.
    dir.write("picture.fx", "code = glow\n" + scriptOf([] {
                                Settings s;
                                s.textureIn = "texture textureIn = textureLoad(\"picture.png\");";
                                s.limitSub = 1.0f;
                                s.expScreen = 0.0f;
                                s.mulGlow = 0.0f;
                                return s;
                            }()));
    dir.write("tovrik/fx/glow/dawn.fx", testing_support::readFile(source / "demo/tovrik/fx/glow/dawn.fx"));
    // Both entries span 0..20 s with the picture first, so at 17 s dawn.fx works on the drawn
    // picture.
    testing_support::writeTestDemo(dir, "name=picture.fx start=0 end=20\nname=tovrik/fx/glow/dawn.fx start=0 end=20\n");
    const auto run = capture(dir, 17.0f);
    ASSERT_EQ(run.status, 0) << run.output;
    // frames/frame_000000.png is the frame the player wrote; the golden named glow is compared
    // with an allowance of 3.
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames/frame_000000.png"), "glow", 3));
}

}  // namespace
