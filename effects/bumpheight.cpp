/*
 * Turns an input picture into a bump picture in one pass: the input is bound on unit 0, and the
 * bumpHeight program pair draws it over the whole viewport, reading the sample offset and the
 * luminance weights from fragment parameters 0 and 1.
 */
#include "effects/bumpheight.h"

#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"

namespace {

// Slopes are sampled this many output pixels either side.
constexpr float kSampleDistance = 4.0f;

}  // namespace

void bumpheight::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);

    std::string textureIn;
    getTextureName("textureIn", textureIn);
    const Texture* input = nullptr;
    if (textureIn.empty() || textureIn == "screen") {
        input = copyToTexture(0, 0, "screen");
    } else {
        input = findTexture(textureIn);
    }
    bindTextureOrNone(input, GL_CLAMP_TO_EDGE, GL_LINEAR);

    resetMatrices();
    bindProgramPair(programs.bumpHeight);
    // 4 / 1024 = 0.0039 for a 1024-pixel-wide output: four output pixels, expressed in texture
    // units.
    setFragmentEnv(0, {kSampleDistance / static_cast<float>(g_renderGeometry.outputWidth),
                       kSampleDistance / static_cast<float>(g_renderGeometry.outputHeight), 0.0f, 0.0f});
    setFragmentEnv(1, kLuminanceWeights);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawViewportQuad();
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
