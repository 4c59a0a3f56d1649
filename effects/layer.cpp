#include "effects/layer.h"

#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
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

}  // namespace

void layer::prepare() { textureCreate(false, 0, kMidTexture, 0, nullptr, GL_RGBA); }

void layer::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);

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

    for (int i = 0; i < numLayers; ++i) drawLayer(i);

    glPopAttrib();
    copyToTextureOut();
}

void layer::drawLayer(int index) {
    copyToTexture(0, 0, kMidTexture);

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
    bindRenderTarget(g_floatTarget);
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT);
    glViewport(0, 0, g_floatTarget.width, g_floatTarget.height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    bindTextureOrNone(textureName, GL_REPEAT, GL_LINEAR);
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
    glPopAttrib();
    bindDefaultFramebuffer();
    resetMatrices();

    const Texture* midTexture = findTexture(kMidTexture);
    if (blendMode == kAlpha) {
        // The base repaints the screen as it was, untinted by the layer colour.
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        if (midTexture) setTextureParams(*midTexture, GL_REPEAT, GL_LINEAR);
        drawViewportQuad();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(colour.x, colour.y, colour.z, alpha);
        glBindTexture(GL_TEXTURE_2D, g_floatTarget.colourTexture);
        drawFlippedViewportQuad();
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
