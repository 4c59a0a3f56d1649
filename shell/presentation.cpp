#include "shell/presentation.h"

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"

Viewport letterboxViewport(const DemoConfig& config) {
    Viewport viewport{0, 0, config.width, config.height};
    if (config.outputAspect > config.contentAspect) {
        // Wider than the content: bars left and right, so nothing is cut off.
        const float bar = (1.0f - config.contentAspect / config.outputAspect) * static_cast<float>(config.width);
        viewport.x = static_cast<int>(bar * 0.5f);
        viewport.width = static_cast<int>(static_cast<float>(config.width) - bar);
    } else {
        const float bar = (1.0f - config.outputAspect / config.contentAspect) * static_cast<float>(config.height);
        viewport.y = static_cast<int>(bar * 0.5f);
        viewport.height = static_cast<int>(static_cast<float>(config.height) - bar);
    }
    return viewport;
}

void beginFrame(const DemoConfig& config) {
    glViewport(0, 0, config.renderWidth, config.renderHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void presentFrame(const DemoConfig& config) {
    resetMatrices();
    copyToTexture(config.renderWidth, config.renderHeight, "screen");
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glViewport(0, 0, config.width, config.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Viewport picture = letterboxViewport(config);
    glViewport(picture.x, picture.y, picture.width, picture.height);
    drawTextureQuad("screen");
}
