// The in-process fixture of the effect tests: a 128 x 64 render size drawn
// into an 8-bit frame buffer object with a depth buffer on the hidden GL
// context; a temporary working directory (the demo reads its cwd); fresh
// shared textures; the messages shown and the fatal ends asked for, which
// then return. Effects are made through the factory from a script, as the
// timeline makes them. Runs of the real player write their demo directory
// with tests/support/demo_dir.h.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "effects/effect_classes.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/render_geometry.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "script/effect_factory.h"
#include "script/timeline.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace effect_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

struct Message {
    std::string caption;
    std::string text;
};

class EffectFixture : public ::testing::Test {
public:
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 64;

protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext(kWidth, kHeight)) << "no GL context";
        static const bool compiled = initGlPrograms();
        ASSERT_TRUE(compiled);
        savedGeometry_ = g_renderGeometry;
        g_renderGeometry.outputWidth = 2 * kWidth;
        g_renderGeometry.outputHeight = 2 * kHeight;
        g_renderGeometry.renderWidth = kWidth;
        g_renderGeometry.renderHeight = kHeight;
        g_renderGeometry.contentAspect = kContentAspect;
        g_camera = Camera{};
        g_phongParams = PhongParams{};
        resetDataPack();
        deleteAllTextures();
        createSharedTextures();
        resetGlState();
        bindFrame();
        fill({0, 0, 0, 0});
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
        setFatalEndHandler([this] { ++fatalEnds; });
    }

    void TearDown() override {
        setFatalEndHandler(nullptr);
        platform::setMessageHook(nullptr);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        deleteAllTextures();
        resetDataPack();
        g_renderGeometry = savedGeometry_;
    }

    // GL's own defaults for what effects change, so no case sees what an
    // earlier one left (the cases share one context).
    static void resetGlState() {
        unbindProgramPair();
        for (int unit = 3; unit >= 0; --unit) {
            gl::ActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            for (GLenum coordinate : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
                glDisable(coordinate);
        }
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LINE_SMOOTH);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        resetMatrices();
    }

    // Binds the fixture's frame buffer object again (after an effect bound a
    // render target of its own and left the default one bound) and sets the
    // render-size viewport.
    static void bindFrame() {
        static const GLuint framebuffer = makeFramebuffer();
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
    }

    // An effect of `kind` named `file`, active from start to end, compiled
    // from script (prepared and run once) through the factory, as the
    // timeline builds it.
    std::unique_ptr<Effect> make(const char* kind, const char* file, const std::string& script, float start = 0.0f,
                                 float end = 10.0f, std::vector<std::string> inNames = {},
                                 std::vector<std::string> outNames = {}) {
        registerEffectClasses();
        const EffectKind* found = findEffectKind(kind);
        if (!found || !found->construct) {
            ADD_FAILURE() << "no class for " << kind;
            return std::make_unique<Effect>();
        }
        std::unique_ptr<Effect> effect = found->construct();
        TimelineEntry entry;
        entry.effectFile = file;
        entry.start = start;
        entry.end = end;
        entry.inNames = std::move(inNames);
        entry.outNames = std::move(outNames);
        EXPECT_TRUE(compileEffect(*effect, entry, script)) << lastMessage();
        return effect;
    }

    // Draws into frame buffer 0 (the hidden window, as the player does; it
    // keeps no alpha) at the render size, with the render targets made for
    // that size.
    static void drawIntoDefaultFramebuffer() {
        if (g_floatTarget.framebuffer == 0 || g_floatTarget.width != kWidth || g_floatTarget.height != kHeight)
            createRenderTargets();
        bindDefaultFramebuffer();
        glViewport(0, 0, kWidth, kHeight);
    }

    // The pixel of frame where world point p lands through the current
    // matrices; (-1, -1, -1, -1) off the frame.
    static Rgba pixelAt(const std::vector<unsigned char>& frame, const Vec3& p) {
        GLdouble model[16], projection[16];
        GLint viewport[4] = {0, 0, kWidth, kHeight};
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        GLdouble x = 0, y = 0, z = 0;
        gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) return {-1, -1, -1, -1};
        return at(frame, px, py);
    }

    // Paints the whole frame buffer (colour and depth cleared).
    static void fill(const Rgba& c) {
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The frame buffer, rows from the bottom, RGBA.
    static std::vector<unsigned char> readFrame() {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Level 0 of the registry texture `name` (render size), rows from the bottom.
    static std::vector<unsigned char> readTexture(const char* name) {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        const Texture* texture = findTexture(name);
        if (!texture) return pixels;
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    static Rgba at(const std::vector<unsigned char>& pixels, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    static int brightness(const Rgba& c) { return c.r + c.g + c.b; }

    // Pixels whose red, green and blue add up to more than threshold.
    static int litPixels(const std::vector<unsigned char>& pixels, int threshold = 30) {
        int lit = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > threshold;
        return lit;
    }

    std::string lastMessage() const { return messages.empty() ? "(no message)" : messages.back().text; }

    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd{dir.path()};
    std::vector<Message> messages;
    int fatalEnds = 0;

private:
    // One frame buffer object for the whole process: the entry points we
    // fetch cannot delete one.
    static GLuint makeFramebuffer() {
        GLuint colour = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLuint depth = 0;
        gl::GenRenderbuffersEXT(1, &depth);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, kWidth, kHeight);
        GLuint framebuffer = 0;
        gl::GenFramebuffersEXT(1, &framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        return framebuffer;
    }

    RenderGeometry savedGeometry_;
};

}  // namespace effect_test
