#include "effects/glow.h"

#include <algorithm>
#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"

namespace {

// The glow works on the shared "glow" texture, this many pixels square.
constexpr int kGlowSize = 256;
// Three glow texels per unit of blur spread.
constexpr float kSpreadToTexels = 3.0f / 256.0f;
// Without an int `loops` in the script.
constexpr int kDefaultLoops = 6;
// Beyond this a script's `loops` only costs time (each pass is four
// full-texture draws); the cap keeps a mistyped count from stalling the demo.
constexpr int kMaxLoops = 256;

}  // namespace

void glow::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT);

    // Bright pass of the input into the lower-left 256 x 256 pixels.
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    float limitSub = 0.0f;
    float limitMul = 0.0f;
    float limitExp = 0.0f;
    std::string textureIn;
    getFloats("limitSub", limitSub);
    getFloats("limitMul", limitMul);
    getFloats("limitExp", limitExp);
    getTextureName("textureIn", textureIn);
    glViewport(0, 0, kGlowSize, kGlowSize);

    const Texture* input = nullptr;
    if (!textureIn.empty() && textureIn != "screen") {
        input = findTexture(textureIn);
        bindTextureOrNone(input, GL_CLAMP_TO_EDGE, GL_LINEAR);
    } else {
        input = copyToTexture(0, 0, "screen");
        bindTextureOrNone(input, GL_REPEAT, GL_LINEAR);
    }

    resetMatrices();
    bindProgramPair(programs.limit);
    setFragmentEnv(0, {limitSub, limitMul, limitExp, 0.0f});
    setFragmentEnv(1, kLuminanceWeights);
    drawViewportQuad();
    unbindProgramPair();

    const Texture* glowTexture = copyToTexture(kGlowSize, kGlowSize, "glow");
    bindTextureOrNone(glowTexture, GL_CLAMP_TO_EDGE, GL_LINEAR);

    // Blur: each pass adds four offset copies of the glow (flipped) and
    // copies the sum back; the spread grows pass by pass up to blurSize.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    float glowFactor = 0.0f;
    getFloats("glowFactor", glowFactor);
    glColor4f(glowFactor, glowFactor, glowFactor, 1.0f);
    resetMatrices();

    int32_t loops = kDefaultLoops;
    float blurSize = 0.0f;
    getInt("loops", loops);
    getFloats("blurSize", blurSize);
    loops = std::min(loops, kMaxLoops);
    glMatrixMode(GL_TEXTURE);
    for (int u = 1; u <= loops; ++u) {
        const float spread = static_cast<float>(u) * blurSize / static_cast<float>(loops);
        for (int jy = 0; jy < 2; ++jy) {
            for (int jx = 0; jx < 2; ++jx) {
                glLoadIdentity();
                glTranslatef((static_cast<float>(jx) - 0.5f) * spread * kSpreadToTexels,
                             (static_cast<float>(jy) - 0.5f) * spread * kSpreadToTexels, 0.0f);
                drawFlippedViewportQuad();
            }
        }
        copyToTexture(kGlowSize, kGlowSize, "glow");
        // Only the glow square was drawn since the full clear above.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kGlowSize, kGlowSize);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        bindTextureOrNone(glowTexture, GL_CLAMP_TO_EDGE, GL_LINEAR);
    }
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // Composite of input (unit 0) and glow (unit 1) over the render size,
    // opaque: it covers all the glow passes drew (the rest is still clear).
    glViewport(0, 0, g_renderGeometry.renderWidth, g_renderGeometry.renderHeight);
    resetMatrices();
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    bindTextureOrNone(glowTexture, GL_REPEAT, GL_LINEAR);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    bindTextureOrNone(input, GL_REPEAT, GL_LINEAR);

    float expScreen = 0.0f;
    float expGlow = 0.0f;
    float mulScreen = 0.0f;
    float mulGlow = 0.0f;
    getFloats("expScreen", expScreen);
    getFloats("expGlow", expGlow);
    getFloats("mulScreen", mulScreen);
    getFloats("mulGlow", mulGlow);
    bindProgramPair(programs.exponentialSum);
    setFragmentEnv(0, {expScreen, expGlow, 0.0f, 0.0f});
    setFragmentEnv(1, kLuminanceWeights);
    setFragmentEnv(2, {mulScreen, mulGlow, 0.0f, 0.0f});
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawViewportQuad();

    releaseTextureUnits(1);
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
