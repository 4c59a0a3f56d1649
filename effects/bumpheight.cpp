#include "effects/bumpheight.h"

#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "shell/demo_config.h"

namespace {

// Slopes are sampled this many output pixels either side.
constexpr float kSampleDistance = 4.0f;

const float kLuminanceWeights[4] = {0.299f, 0.587f, 0.114f, 0.0f};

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
    if (input) {
        setTextureParams(*input, GL_CLAMP_TO_EDGE, GL_LINEAR);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    resetMatrices();
    bindProgramPair(programs.bumpHeight);
    const float offsets[4] = {kSampleDistance / static_cast<float>(g_demoConfig.width),
                              kSampleDistance / static_cast<float>(g_demoConfig.height), 0.0f, 0.0f};
    gl::ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, offsets);
    gl::ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, kLuminanceWeights);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawViewportQuad();
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
