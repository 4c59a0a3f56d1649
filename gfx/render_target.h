// Render targets: the two process-wide framebuffer objects effects draw
// into off screen, both at the render size, each with a depth renderbuffer
// and one colour texture (nearest filtering, no data):
// - g_floatTarget: 16-bit float colour (GL_RGBA16F_ARB), for the effects
//   that accumulate or composite beyond 8 bits;
// - g_byteTarget: 8-bit colour (GL_RGBA), for sub-frames copied out with
//   copyToTexture.
// Created once by createRenderTargets() when the timeline is built; they
// live until the process ends. Their colour textures are not in the
// TextureRegistry.
#pragma once
#include "gfx/gl.h"

struct RenderTarget {
    GLuint framebuffer = 0;
    GLuint depthBuffer = 0;  // renderbuffer, GL_DEPTH_COMPONENT
    GLuint colourTexture = 0;
    int width = 0;  // the render size when created
    int height = 0;
};

inline RenderTarget g_floatTarget;
inline RenderTarget g_byteTarget;

// Viewer-facing text when the driver refuses a target's format.
inline constexpr const char* kFramebufferUnsupportedCaption = "ERROR";
inline constexpr const char* kFramebufferUnsupportedText = "GL framebuffer format GL_RGBA16f unsupported, sorry. Quit.";

// Creates the float target, then the byte target, at the render size and
// leaves framebuffer 0 bound. When the driver answers
// GL_FRAMEBUFFER_UNSUPPORTED_EXT for either, shows the message above with
// the error icon and ends the process fatally (platform::endProcessFatally:
// status 255). Other incomplete states go to the debug log.
// Needs a current context and fetched entry points.
void createRenderTargets();

// The check createRenderTargets applies to each target's framebuffer
// status: GL_FRAMEBUFFER_UNSUPPORTED_EXT shows the message and ends the
// process fatally; any other incomplete status is logged under `label`.
void handleRenderTargetStatus(GLenum status, const char* label);

// Binds the target's framebuffer; drawing then goes into its colour texture.
void bindRenderTarget(const RenderTarget& target);

// Binds framebuffer 0, the window.
void bindDefaultFramebuffer();
