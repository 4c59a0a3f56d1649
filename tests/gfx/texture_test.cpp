// The texture registry, texture creation and upload, frame-buffer copies,
// the full-viewport quad and the render targets, on a real GL context.
#include "gfx/texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/render_geometry.h"
#include "gfx/render_target.h"
#include "platform/debug_log.h"
#include "platform/message.h"
#include "tests/gfx/image_files.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

namespace {

// Defaulted equality lets EXPECT_EQ compare sizes, and the operator<< below prints a failure as "W
// x H".
struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << " x " << s.height;
}

// Binds the texture to GL_TEXTURE_2D on the active unit and leaves it bound. Callers that depend
// on the binding have to rebind.
Size textureSize(const Texture& texture) {
    Size size{};
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size.height);
    return size;
}

// Queries a per-level value of level 0, such as GL_TEXTURE_DEPTH_SIZE, and leaves the texture
// bound.
GLint textureLevelParameter(const Texture& texture, GLenum parameter) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    return value;
}

// Queries a value held by the texture object, such as wrap mode or filter, rather than by one
// level.
GLint textureParameter(const Texture& texture, GLenum parameter) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// Level 0 read back as tightly packed bytes of `format` (GL_RGBA or GL_RGB).
std::vector<unsigned char> texturePixels(const Texture& texture, GLenum format = GL_RGBA) {
    const Size size = textureSize(texture);
    // Three or four bytes per texel. For example, a 5 x 3 GL_RGB texture needs 45 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(size.width) * size.height * (format == GL_RGB ? 3 : 4));
    // Row padding is turned off so rows are packed as the vector expects. With the default
    // alignment of 4, the 15-byte rows of a 5 x 3 RGB texture would each take 16 bytes and
    // overflow the 45-byte buffer. The default is restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// An 8-bit RGBA framebuffer object, bound for its lifetime.
class ScratchFramebuffer {
public:
    // Allocates an empty colour texture, attaches it as colour attachment 0, binds the framebuffer
    // and sizes the viewport to it. Draws and glReadPixels then use this buffer. It has no depth
    // attachment.
    ScratchFramebuffer(int width, int height) {
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl::GenFramebuffersEXT(1, &framebuffer_);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer_);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour_, 0);
        glViewport(0, 0, width, height);
    }
    // Rebinds the default framebuffer so later tests draw to the context's own buffer, then
    // deletes the colour texture.
    ~ScratchFramebuffer() {
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteTextures(1, &colour_);
    }

private:
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
};

// Reads one RGBA byte pixel from the bound framebuffer. y counts up from the bottom row.
std::vector<unsigned char> readPixel(int x, int y) {
    std::vector<unsigned char> rgba(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context is 64 x 64, while the render size is set to 32 x 16. That way a copy or
        // allocation at "the render size" can be told apart from one at the buffer size.
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64));
        savedGeometry_ = g_renderGeometry;
        g_renderGeometry.renderWidth = 32;
        g_renderGeometry.renderHeight = 16;
        // Empties the texture registry so each test starts from nothing. A name left over from
        // another test would otherwise return that test's texture.
        deleteAllTextures();
        // Each message shown through the platform hook is recorded as "caption: text", so tests
        // can count them and search them.
        platform::setMessageHook(
            [this](const std::string& caption, const std::string& text) { messages.push_back(caption + ": " + text); });
        // Other suites share the context: start from plain fixed function.
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // Selects unit 0, so the helper binds and the glEnable(GL_TEXTURE_2D) in the quad test act
        // on the same unit.
        gl::ActiveTextureARB(GL_TEXTURE0_ARB);
        // White vertex colour, so with the default modulate environment the quad shows the texel
        // colours unchanged.
        glColor4f(1, 1, 1, 1);
        // Identity matrices, so vertices from -1 to 1 cover the whole viewport. drawAdditiveTwice
        // depends on this.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Undoes SetUp in the same terms: frees the textures, drops the hook, restores the saved
    // geometry and clears the texture enable that the quad test sets.
    void TearDown() override {
        deleteAllTextures();
        platform::setMessageHook(nullptr);
        g_renderGeometry = savedGeometry_;
        glDisable(GL_TEXTURE_2D);
    }

    // Public so tests can inspect it. The hook lambda captures this fixture.
    std::vector<std::string> messages;

private:
    RenderGeometry savedGeometry_;
};

// [SECTION] Registry and creation

TEST_F(TextureTest, SharedTexturesComeInOrderWithTheirSizesAndFormats) {
    // Seven shared textures in a fixed order. The first two use the render size, glow is 256
    // square, and the four shadow maps are 16 square with a depth format.
    createSharedTextures();
    const auto& textures = g_textureRegistry.textures;
    ASSERT_EQ(textures.size(), 7u);
    const char* names[] = {"screen", "back", "glow", "shadowmap0", "shadowmap1", "shadowmap2", "shadowmap3"};
    const Size sizes[] = {{32, 16}, {32, 16}, {256, 256}, {16, 16}, {16, 16}, {16, 16}, {16, 16}};
    for (size_t i = 0; i < textures.size(); ++i) {
        EXPECT_EQ(textures[i].name, names[i]);
        EXPECT_EQ(textureSize(textures[i]), sizes[i]) << names[i];
        EXPECT_EQ(textureParameter(textures[i], GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(textures[i], GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        const bool depth = i >= 3;
        // Only the shadow maps, indices 3 to 6, report depth bits.
        EXPECT_EQ(textureLevelParameter(textures[i], GL_TEXTURE_DEPTH_SIZE) > 0, depth) << names[i];
    }
}

TEST_F(TextureTest, GetOrCreateReturnsTheExistingTextureUnchanged) {
    createSharedTextures();
    Texture* glow = findTexture("glow");
    ASSERT_NE(glow, nullptr);
    const std::vector<unsigned char> pixels(64 * 32 * 4, 200);
    // The name is taken, so the existing entry comes back unchanged. Its size stays 256 x 256, and
    // its first byte stays 0 instead of the 200 offered here.
    EXPECT_EQ(textureCreate(true, 64, "glow", 32, pixels.data(), GL_RGB), glow);
    EXPECT_EQ(textureSize(*glow), (Size{256, 256}));
    EXPECT_EQ(texturePixels(*glow)[0], 0);
    // An image call under a taken name neither loads nor complains.
    EXPECT_EQ(textureFromPng(false, "glow", "missing.png", 1.0f), glow);
    EXPECT_EQ(textureFromJpeg(false, "glow", "missing.jpg"), glow);
    EXPECT_TRUE(messages.empty());
    // No call added an entry, so the count is still the seven shared textures.
    EXPECT_EQ(g_textureRegistry.textures.size(), 7u);
}

TEST_F(TextureTest, NamesMatchExactly) {
    // Lookup is by exact match: it is case-sensitive, and neither a prefix nor a trailing space
    // matches.
    textureCreate(false, 4, "Name", 4, nullptr, GL_RGBA);
    EXPECT_NE(findTexture("Name"), nullptr);
    EXPECT_EQ(findTexture("name"), nullptr);
    EXPECT_EQ(findTexture("Nam"), nullptr);
    EXPECT_EQ(findTexture("Name "), nullptr);
}

TEST_F(TextureTest, TextureCreateSizes) {
    struct Case {
        int width, height;
        Size expected;
    };
    // Height 0 makes the texture square at the given width. Width 0 uses the 32 x 16 render size
    // and ignores the height given.
    const Case cases[] = {
        {64, 0, {64, 64}},  // height 0: square
        {64, 32, {64, 32}},
        {0, 0, {32, 16}},  // width 0: the render size
        {0, 8, {32, 16}},  // ... whatever the height says
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs its own name, since a repeated name would hand back the earlier texture.
        const std::string name = "sized" + std::to_string(n++);
        Texture* texture = textureCreate(false, c.width, name, c.height, nullptr, GL_RGBA);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(textureSize(*texture), c.expected) << c.width << ", " << c.height;
        // Creating with null data still gives texels of all zero bytes.
        for (const unsigned char byte : texturePixels(*texture)) ASSERT_EQ(byte, 0);
    }
}

TEST_F(TextureTest, TextureCreateUploadsPixelsAsGivenOrBumpConverted) {
    std::vector<unsigned char> height(4 * 2 * 4);
    // 32 bytes set to i * 9, cast to unsigned char. Values past 255 wrap, so i = 29 gives 261,
    // stored as 5.
    for (size_t i = 0; i < height.size(); ++i) height[i] = static_cast<unsigned char>(i * 9);
    Texture* plain = textureCreate(false, 4, "plain", 2, height.data(), GL_RGBA);
    EXPECT_EQ(texturePixels(*plain), height);

    std::vector<unsigned char> bumped(height.size());
    // The expected bump texels come from calling the conversion directly with the same 4 x 2 size
    // and 4 channels. Passing true to textureCreate must produce the same bytes.
    BumpFromHeight(height.data(), bumped.data(), 4, 2, 4);
    Texture* bump = textureCreate(true, 4, "bump", 2, height.data(), GL_RGBA);
    EXPECT_EQ(texturePixels(*bump), bumped);
}

TEST_F(TextureTest, UnusableSizeRegistersAnEmptyTextureWithAMessage) {
    // A negative width still registers and returns a texture, and shows one message whose text
    // contains the texture's name.
    Texture* texture = textureCreate(false, -5, "negative", 0, nullptr, GL_RGBA);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(findTexture("negative"), texture);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("negative"), std::string::npos);
    // An oversized width behaves the same way: a texture is registered under its name and a second
    // message is shown.
    EXPECT_EQ(textureCreate(false, 1 << 30, "huge", 0, nullptr, GL_RGBA)->name, "huge");
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(TextureTest, ImagesLoadIntoTexturesOrRegisterNothing) {
    testing_support::TempDir dir;
    // Changes the working directory to the temp directory, so the bare file names passed below
    // resolve there.
    testing_support::ScopedCwd cwd(dir.path());
    std::vector<unsigned char> rgba(3 * 2 * 4);
    // 24 bytes from 10 to 171 with no wrap-around, so a lossless PNG round trip must give them
    // back exactly.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(10 + i * 7);
    dir.write("small.png", test_images::encodeRgbaPng(3, 2, rgba));

    Texture* png = textureFromPng(false, "small", "small.png", 1.0f);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(textureSize(*png), (Size{3, 2}));
    EXPECT_EQ(texturePixels(*png), rgba);

    std::vector<unsigned char> bumped(rgba.size());
    BumpFromHeight(rgba.data(), bumped.data(), 3, 2, 4);
    // With the bump flag, the decoded PNG pixels go through the same conversion as in the test
    // above.
    Texture* bump = textureFromPng(true, "smallBump", "small.png", 1.0f);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(texturePixels(*bump), bumped);

    // 5 x 3 RGB rows are 15 bytes: the upload must not assume 4-byte rows.
    std::vector<unsigned char> rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 5);
    dir.write("odd.jpg", test_images::encodeJpeg(5, 3, 3, rgb));
    Image decoded;
    // JPEG is lossy, so the expected bytes come from decoding the file rather than from rgb.
    ASSERT_EQ(loadJpeg("odd.jpg", decoded), JpegStatus::Ok);
    Texture* jpeg = textureFromJpeg(false, "odd", "odd.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(textureSize(*jpeg), (Size{5, 3}));
    EXPECT_EQ(texturePixels(*jpeg, GL_RGB), decoded.pixels);

    const size_t before = g_textureRegistry.textures.size();
    // A file that starts like a PNG but does not decode. Like the missing JPEG below, it returns
    // nullptr and adds no entry.
    dir.write("broken.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
    EXPECT_EQ(textureFromPng(false, "broken", "broken.png", 1.0f), nullptr);
    EXPECT_EQ(textureFromJpeg(false, "missing", "missing.jpg"), nullptr);
    EXPECT_EQ(g_textureRegistry.textures.size(), before);
    EXPECT_EQ(findTexture("broken"), nullptr);
}

TEST_F(TextureTest, SetTextureParamsByNameSetsWrapAndFilterOrDoesNothing) {
    Texture* texture = textureCreate(false, 4, "params", 4, nullptr, GL_RGBA);
    // One call sets both wrap axes and both filters.
    setTextureParamsByName(GL_CLAMP_TO_EDGE, GL_NEAREST, "params");
    EXPECT_EQ(textureParameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Binds the texture first. An unknown name must leave both the binding and the parameters as
    // they were.
    glBindTexture(GL_TEXTURE_2D, texture->id);
    setTextureParamsByName(GL_REPEAT, GL_LINEAR, "unknown");
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->id);
    EXPECT_EQ(textureParameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
}

TEST_F(TextureTest, DeleteAllTexturesFreesEveryGlObject) {
    createSharedTextures();
    std::vector<GLuint> ids;
    // The ids are saved first, because deleteAllTextures empties the registry.
    for (const Texture& texture : g_textureRegistry.textures) ids.push_back(texture.id);
    deleteAllTextures();
    EXPECT_TRUE(g_textureRegistry.textures.empty());
    EXPECT_EQ(findTexture("screen"), nullptr);
    // glIsTexture returning false shows that each GL texture name was actually deleted, not just
    // dropped from the registry.
    for (const GLuint id : ids) EXPECT_FALSE(glIsTexture(id)) << id;
}

// [SECTION] Frame-buffer copies and the quad

TEST_F(TextureTest, CopyToTextureWithWidthZeroCopiesExactlyTheRenderSize) {
    ScratchFramebuffer framebuffer(64, 64);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Texture* target = textureCreate(false, 64, "target", 64, nullptr, GL_RGBA);
    // Width 0 copies the 32 x 16 render size from the origin into the 64 x 64 texture. Texels
    // outside that area keep the zeros from creation. For example, (31, 15) is red and (32, 0) is
    // 0.
    EXPECT_EQ(copyToTexture(0, 0, "target"), target);
    const std::vector<unsigned char> pixels = texturePixels(*target);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x < 32 && y < 16;
            // Red channel byte of texel (x, y) in a tightly packed 64-wide RGBA image.
            ASSERT_EQ(pixels[(y * 64 + x) * 4], inside ? 255 : 0) << x << ", " << y;
        }
}

TEST_F(TextureTest, CopyToTextureWithASizeCopiesThatRectangle) {
    ScratchFramebuffer framebuffer(64, 64);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Texture* target = textureCreate(false, 16, "small", 16, nullptr, GL_RGBA);
    // Copies an 8 x 4 rectangle into a 16 x 16 texture. The green byte of (7,3) is inside it,
    // while (7,4) and (8,3) are just outside. An unknown name returns nullptr.
    EXPECT_EQ(copyToTexture(8, 4, "small"), target);
    const std::vector<unsigned char> pixels = texturePixels(*target);
    EXPECT_EQ(pixels[(3 * 16 + 7) * 4 + 1], 255);
    EXPECT_EQ(pixels[(4 * 16 + 7) * 4 + 1], 0);
    EXPECT_EQ(pixels[(3 * 16 + 8) * 4 + 1], 0);
    EXPECT_EQ(copyToTexture(0, 0, "unknown"), nullptr);
}

TEST_F(TextureTest, DrawTextureQuadCoversTheViewportBottomRowFirst) {
    // Rows in upload order: the first row is texture coordinate t = 0, the bottom.
    const std::vector<unsigned char> texels = {255, 0, 0,   255, 0,   255, 0,   255,   // red, green
                                               0,   0, 255, 255, 255, 255, 255, 255};  // blue, white
    Texture* texture = textureCreate(false, 2, "quad", 2, texels.data(), GL_RGBA);
    // Nearest filtering with edge clamp, so each quarter of the 16 x 16 viewport shows exactly one
    // texel. Bottom-left (4,4) is red and top-left (4,12) is blue.
    setTextureParams(*texture, GL_CLAMP_TO_EDGE, GL_NEAREST);
    ScratchFramebuffer framebuffer(16, 16);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    drawTextureQuad("quad");
    EXPECT_EQ(readPixel(4, 4), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(12, 4), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(4, 12), (std::vector<unsigned char>{0, 0, 255, 255}));
    EXPECT_EQ(readPixel(12, 12), (std::vector<unsigned char>{255, 255, 255, 255}));
    // The corner pixels show the quad reaches the edges of the viewport.
    EXPECT_EQ(readPixel(0, 0), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(readPixel(15, 15), (std::vector<unsigned char>{255, 255, 255, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    // An unknown name draws nothing, so the buffer keeps its cleared colour of zero.
    drawTextureQuad("unknown");
    EXPECT_EQ(readPixel(8, 8), (std::vector<unsigned char>{0, 0, 0, 0}));
}

// [SECTION] Render targets

float drawAdditiveTwice(const RenderTarget& target) {
    bindRenderTarget(target);
    glViewport(0, 0, target.width, target.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.75f, 0.75f, 0.75f, 0.75f);
    for (int pass = 0; pass < 2; ++pass) {
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
    }
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    float rgba[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, rgba);
    bindDefaultFramebuffer();
    return rgba[0];
}

TEST_F(TextureTest, RenderTargetsAreCompleteAtTheRenderSize) {
    createRenderTargets();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    // Each target must be complete at the render size, have a depth buffer, and use nearest
    // filtering on its colour texture.
    for (const RenderTarget* target : {&g_floatTarget, &g_byteTarget}) {
        EXPECT_EQ(target->width, 32);
        EXPECT_EQ(target->height, 16);
        bindRenderTarget(*target);
        EXPECT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        GLint depthBits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        EXPECT_GT(depthBits, 0);
        bindDefaultFramebuffer();
        glBindTexture(GL_TEXTURE_2D, target->colourTexture);
        GLint width = 0, filter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(filter, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, g_floatTarget.colourTexture);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // A 16-bit float colour format, which is what lets values above 1 survive.
    EXPECT_EQ(internal, GL_RGBA16F_ARB);
    // The float target keeps values above 1; the byte target saturates.
    EXPECT_FLOAT_EQ(drawAdditiveTwice(g_floatTarget), 1.5f);
    EXPECT_FLOAT_EQ(drawAdditiveTwice(g_byteTarget), 1.0f);
}

TEST(RenderTargetDeathTest, UnsupportedFormatShowsTheMessageAndExitsWithMinusOne) {
    // The threadsafe style re-runs the test binary for the child, so the exit happens in that
    // separate process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no hook and headless messages, the text has to reach stderr for the regex to match.
    // Exit code 255 is -1 reduced to 8 bits.
    EXPECT_EXIT(
        {
            platform::setMessageHook(nullptr);
            platform::setMessagesHeadless(true);
            handleRenderTargetStatus(GL_FRAMEBUFFER_UNSUPPORTED_EXT, "float");
        },
        ::testing::ExitedWithCode(255), "ERROR: GL framebuffer format GL_RGBA16f unsupported, sorry\\. Quit\\.");
}

TEST(RenderTargetStatus, OtherStatusesContinueWithADebugLogLine) {
    // The capture runs with the debug log on, and the log is switched off again before the check
    // so later tests stay quiet.
    platform::enableDebugLog(true);
    testing::internal::CaptureStderr();
    handleRenderTargetStatus(GL_FRAMEBUFFER_COMPLETE_EXT, "float");
    handleRenderTargetStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "byte");
    const std::string log = testing::internal::GetCapturedStderr();
    platform::enableDebugLog(false);
    // A complete status logs nothing. Only the incomplete attachment writes one line, with the
    // target name and the status in hex.
    EXPECT_EQ(log, "render target byte: framebuffer status 0x8cd6\n");
}

}  // namespace
