#include "effects/layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/render_geometry.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"

namespace {

constexpr const char* kMidTexture = "midTexture";

enum BlendMode { kAlpha = 0, kMultiply = 1, kScreen = 2, kAdd = 3, kSubtract = 4 };

const GpuProgram& blendProgram(int mode) {
    switch (mode) {
    case kMultiply: return programs.blendMultiply;
    case kScreen: return programs.blendScreen;
    case kAdd: return programs.blendAdd;
    default: return programs.blendSub;
    }
}

// True when the viewport is the render size at the origin: only then is a
// full-viewport draw of a frame-buffer copy the picture it was copied from.
bool viewportIsRenderSize() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[0] == 0 && viewport[1] == 0 && viewport[2] == g_renderGeometry.renderWidth &&
           viewport[3] == g_renderGeometry.renderHeight;
}

// Nothing that can drop a fragment of a quad is on, beyond the quad's own edges.
bool fragmentsPassUntested() {
    if (glIsEnabled(GL_CULL_FACE) || glIsEnabled(GL_ALPHA_TEST) || glIsEnabled(GL_STENCIL_TEST) ||
        glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_CLIP_PLANE0))
        return false;
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    return polygonMode[0] == GL_FILL && polygonMode[1] == GL_FILL;
}

// The quad (corners in drawing order) through the current matrices, in
// normalised device coordinates. False when a corner is not in front of the
// eye (a not-a-number or infinite coordinate makes w not a number too): the
// quad then has no finite projection. `withinDepth`: every corner
// lies between the depth planes, so nothing of the (planar) quad is clipped.
bool projectQuad(const std::array<Vec3, 4>& corners, std::array<Vec2, 4>& screen, bool& withinDepth) {
    float modelview[16];
    float projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    withinDepth = true;
    for (size_t i = 0; i < corners.size(); ++i) {
        const float in[4] = {corners[i].x, corners[i].y, corners[i].z, 1.0f};
        float eye[4];
        float clip[4];
        for (int row = 0; row < 4; ++row) {
            eye[row] = 0.0f;
            for (int k = 0; k < 4; ++k) eye[row] += modelview[k * 4 + row] * in[k];
        }
        for (int row = 0; row < 4; ++row) {
            clip[row] = 0.0f;
            for (int k = 0; k < 4; ++k) clip[row] += projection[k * 4 + row] * eye[k];
        }
        const float w = clip[3];
        if (!(w > 1e-6f)) return false;
        if (!(clip[2] >= -w && clip[2] <= w)) withinDepth = false;
        screen[i] = {clip[0] / w, clip[1] / w};
    }
    return true;
}

// True when the quad, drawn with the current matrices into a width x height
// viewport, covers every pixel centre of it with nothing able to drop a
// fragment: then clearing the target first changes no pixel. Errs on the
// side of false.
bool quadCoversViewport(const std::array<Vec3, 4>& corners, int width, int height) {
    if (!fragmentsPassUntested()) return false;
    std::array<Vec2, 4> screen;
    bool withinDepth = false;
    if (!projectQuad(corners, screen, withinDepth) || !withinDepth) return false;
    // Convex (either winding): the fan of two triangles GL draws is the quad.
    float sign = 0.0f;
    for (size_t i = 0; i < 4; ++i) {
        const Vec2 a = screen[i];
        const Vec2 b = screen[(i + 1) % 4];
        const Vec2 c = screen[(i + 2) % 4];
        const float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (!(std::fabs(turn) > 1e-6f) || turn * sign < 0.0f) return false;
        sign = turn;
    }
    // The outermost pixel centres, a quarter pixel further out for rounding.
    const float insetX = 1.0f - 0.25f / static_cast<float>(width);
    const float insetY = 1.0f - 0.25f / static_cast<float>(height);
    for (const Vec2 point :
         {Vec2{-insetX, -insetY}, Vec2{insetX, -insetY}, Vec2{insetX, insetY}, Vec2{-insetX, insetY}}) {
        for (size_t i = 0; i < 4; ++i) {
            const Vec2 a = screen[i];
            const Vec2 b = screen[(i + 1) % 4];
            const float side = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
            if (!(side * sign > 0.0f)) return false;
        }
    }
    return true;
}

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixels of a width x height viewport the quad can reach through the
// current matrices, grown by `margin` pixels and kept inside the viewport;
// the whole viewport when the quad has no finite projection (a corner behind
// the eye, or not a number).
PixelRect quadPixelBounds(const std::array<Vec3, 4>& corners, int width, int height, int margin) {
    std::array<Vec2, 4> screen;
    bool withinDepth = false;
    if (!projectQuad(corners, screen, withinDepth)) return {0, 0, width, height};
    float left = screen[0].x, right = left, bottom = screen[0].y, top = bottom;
    for (const Vec2 point : screen) {
        left = std::min(left, point.x);
        right = std::max(right, point.x);
        bottom = std::min(bottom, point.y);
        top = std::max(top, point.y);
    }
    const auto toPixel = [](float ndc, int size, float rounded) {
        const float pixel = rounded + (ndc + 1.0f) * 0.5f * static_cast<float>(size);
        return static_cast<int>(std::clamp(pixel, -1.0f, static_cast<float>(size) + 1.0f));
    };
    const int x0 = std::max(toPixel(left, width, 0.0f) - margin - 1, 0);
    const int y0 = std::max(toPixel(bottom, height, 0.0f) - margin - 1, 0);
    const int x1 = std::min(toPixel(right, width, 1.0f) + margin + 1, width);
    const int y1 = std::min(toPixel(top, height, 1.0f) + margin + 1, height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Scissor to the rect turned upside down in a viewport `height` pixels high,
// as the target's picture is composited.
void scissorFlipped(const PixelRect& rect, int height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x, height - rect.y - rect.height, rect.width, rect.height);
}

// The layer's quad; its image mirrored left to right (texture u 1 at bottomLeft).
void drawLayerQuad(const Vec3& bottomLeft, const Vec3& bottomRight, const Vec3& topRight, const Vec3& topLeft) {
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(bottomLeft.x, bottomLeft.y, bottomLeft.z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(bottomRight.x, bottomRight.y, bottomRight.z);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(topRight.x, topRight.y, topRight.z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(topLeft.x, topLeft.y, topLeft.z);
    glEnd();
}

}  // namespace

void layer::prepare() {
    textureCreate(false, 0, kMidTexture, 0, nullptr, GL_RGBA);
}

void layer::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    const bool scissorOff = !glIsEnabled(GL_SCISSOR_TEST);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT);

    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t numLayers = 0;
    int32_t clearScreen = 0;
    getInt("numLayers", numLayers);
    getInt("clearScreen", clearScreen);
    if (clearScreen != 0) glClear(GL_COLOR_BUFFER_BIT);

    getFloats("cameraPos", g_camera.position);
    getFloats("cameraLookAt", g_camera.lookAt);
    g_camera.direction = g_camera.lookAt - g_camera.position;
    normalize(g_camera.direction);

    const bool fullViewport = viewportIsRenderSize();
    for (int i = 0; i < numLayers; ++i) drawLayer(i, i == numLayers - 1, fullViewport, fullViewport && scissorOff);

    glPopAttrib();
    copyToTextureOut();
}

void layer::drawLayer(int index, bool lastLayer, bool fullViewport, bool confinable) {
    Vec3 pos;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 rot;
    Vec3 bottomLeft;
    Vec3 bottomRight;
    Vec3 topLeft;
    Vec3 topRight;
    int32_t blendMode = kAlpha;
    Vec3 colour{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    int32_t clear = 0;
    std::string textureName;
    int32_t placedWithCamera = 0;
    getFloatsAt("layerPos", pos, index);
    getFloatsAt("layerScale", scale, index);
    getFloatsAt("layerRot", rot, index);
    getFloatsAt("layerBL", bottomLeft, index);
    getFloatsAt("layerBR", bottomRight, index);
    getFloatsAt("layerTL", topLeft, index);
    getFloatsAt("layerTR", topRight, index);
    getIntAt("layerBlendMode", blendMode, index);
    getFloatsAt("layerColor", colour, index);
    getFloatsAt("layerAlpha", alpha, index);
    getIntAt("layerClear", clear, index);
    getTextureName("layerTexture", textureName, index);
    getIntAt("layer3D", placedWithCamera, index);

    // A mode 0 layer over an uncleared full viewport blends straight onto the
    // picture that the base pass would repaint from "midTexture".
    const bool repaintBase = blendMode == kAlpha && (clear != 0 || !fullViewport);
    const bool readsMidTexture =
        repaintBase || (blendMode >= kMultiply && blendMode <= kSubtract) || textureName == kMidTexture;
    // Between two layers of one render no other effect runs, so only the
    // last copy can be seen outside this layer: it stays for later readers.
    if (readsMidTexture || lastLayer) copyToTexture(0, 0, kMidTexture);

    if (clear != 0) glClear(GL_COLOR_BUFFER_BIT);

    if (placedWithCamera != 0) {
        applyCamera();
    } else {
        resetMatrices();
    }
    glTranslatef(pos.x, -pos.y, pos.z);
    glRotatef(rot.x, 1.0f, 0.0f, 0.0f);
    glRotatef(rot.y, 0.0f, 1.0f, 0.0f);
    glRotatef(rot.z, 0.0f, 0.0f, 1.0f);
    glScalef(scale.x, scale.y, scale.z);

    // The target only stages the layer's image: drawn plain (white, no
    // blending), so colour and opacity act once, in the composite, and an
    // earlier mode 0 layer's blending cannot premultiply it.
    const std::array<Vec3, 4> corners{bottomLeft, bottomRight, topRight, topLeft};
    const int targetWidth = g_floatTarget.width;
    const int targetHeight = g_floatTarget.height;
    const bool quadFillsTarget = quadCoversViewport(corners, targetWidth, targetHeight);
    // A mode 0 layer changes only what its quad covers (elsewhere the staged
    // image is clear and blends to nothing), so its composite keeps to the
    // quad's bounds, a margin around them for rounding, and the target is
    // cleared only where the composite reads.
    const bool confined = confinable && blendMode == kAlpha && !quadFillsTarget;
    const PixelRect compositeRect = confined ? quadPixelBounds(corners, targetWidth, targetHeight, 2) : PixelRect{};
    bindRenderTarget(g_floatTarget);
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT);
    glViewport(0, 0, targetWidth, targetHeight);
    if (confined) {
        // A pixel beyond the composite's rect, for rounding in its lookups.
        const int left = std::max(compositeRect.x - 1, 0);
        const int bottom = std::max(compositeRect.y - 1, 0);
        const int right = std::min(compositeRect.x + compositeRect.width + 1, targetWidth);
        const int top = std::min(compositeRect.y + compositeRect.height + 1, targetHeight);
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, bottom, right - left, top - bottom);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    } else if (!quadFillsTarget) {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    bindTextureOrNone(textureName, GL_REPEAT, GL_LINEAR);
    drawLayerQuad(bottomLeft, bottomRight, topRight, topLeft);
    glPopAttrib();
    bindDefaultFramebuffer();
    resetMatrices();

    const Texture* midTexture = findTexture(kMidTexture);
    if (blendMode == kAlpha) {
        glEnable(GL_TEXTURE_2D);
        if (repaintBase) {
            // The base repaints the screen as it was, untinted by the layer colour.
            glDisable(GL_BLEND);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            if (midTexture) setTextureParams(*midTexture, GL_REPEAT, GL_LINEAR);
            drawViewportQuad();
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(colour.x, colour.y, colour.z, alpha);
        glBindTexture(GL_TEXTURE_2D, g_floatTarget.colourTexture);
        if (confined) scissorFlipped(compositeRect, targetHeight);
        drawFlippedViewportQuad();
        if (confined) glDisable(GL_SCISSOR_TEST);
    } else if (blendMode >= kMultiply && blendMode <= kSubtract) {
        glColor4f(colour.x, colour.y, colour.z, alpha);
        gl::ActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, g_floatTarget.colourTexture);
        gl::ActiveTextureARB(GL_TEXTURE0_ARB);
        if (midTexture) setTextureParams(*midTexture, GL_REPEAT, GL_LINEAR);
        bindProgramPair(blendProgram(blendMode));
        drawFlippedViewportQuad();
        unbindProgramPair();
        releaseTextureUnits(1);  // the next layer draws into the target
    }
}
