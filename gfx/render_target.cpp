/*
 * Builds the two off-screen targets held in g_floatTarget and g_byteTarget and switches drawing
 * between them and the window. createRenderTargets calls createTarget once per target. Each call
 * takes its size from the render geometry, attaches a depth renderbuffer and an empty colour
 * texture, checks completeness and passes the status to handleRenderTargetStatus. The bind
 * functions only change the framebuffer binding, so the targets must exist before they are used.
 */
#include "gfx/render_target.h"

#include "gfx/render_geometry.h"
#include "platform/debug_log.h"
#include "platform/message.h"

namespace {

void createTarget(RenderTarget& target, GLint colourFormat, const char* label) {
    const int width = g_renderGeometry.renderWidth;
    const int height = g_renderGeometry.renderHeight;
    target.width = width;
    target.height = height;

    // The framebuffer stays bound through the attachment calls below, because each attach acts on
    // whichever framebuffer is currently bound.
    gl::GenFramebuffersEXT(1, &target.framebuffer);
    gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);

    gl::GenRenderbuffersEXT(1, &target.depthBuffer);
    gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depthBuffer);
    gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                   target.depthBuffer);

    glGenTextures(1, &target.colourTexture);
    glBindTexture(GL_TEXTURE_2D, target.colourTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The null pointer only reserves storage. Format and type describe data that is absent, so the
    // colour starts undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, colourFormat, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target.colourTexture, 0);

    const GLenum status = gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    // Unbinding before the status is handled leaves framebuffer 0 bound on every path that
    // returns, including the one that only logs.
    gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    handleRenderTargetStatus(status, label);
}

}  // namespace

void handleRenderTargetStatus(GLenum status, const char* label) {
    if (status == GL_FRAMEBUFFER_UNSUPPORTED_EXT) {
        platform::showMessage(kFramebufferUnsupportedCaption, kFramebufferUnsupportedText,
                              platform::MessageIcon::Error);
        platform::endProcessFatally();
        return;
    }
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        platform::debugLog("render target %s: framebuffer status 0x%x\n", label, static_cast<unsigned>(status));
}

void createRenderTargets() {
    // The float target is made first, so a driver that refuses it ends the process before the byte
    // target is created.
    createTarget(g_floatTarget, GL_RGBA16F_ARB, "float");
    createTarget(g_byteTarget, GL_RGBA, "byte");
}

void bindRenderTarget(const RenderTarget& target) {
    gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
}

void bindDefaultFramebuffer() {
    gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}
