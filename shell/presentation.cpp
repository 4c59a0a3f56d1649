/*
 * Frames are rendered at render size, copied into the texture "screen", and drawn as one quad into
 * a letterboxed viewport of the output window. beginFrame opens a frame and presentFrame ends it.
 * drawLoadingBar draws into the whole window instead of into a rendered frame.
 */
#include "shell/presentation.h"

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"

// Example: outputAspect 16:9 with content 4:3 and outputWidth 1920 gives bar = (1 - 0.75) x 1920 =
// 480, so x = 240 and width = 1440. Equal aspects take the else branch with a bar of 0.
Viewport letterboxViewport(float outputAspect, const RenderGeometry& geometry) {
    const float contentAspect = geometry.contentAspect;
    Viewport viewport{0, 0, geometry.outputWidth, geometry.outputHeight};
    if (outputAspect > contentAspect) {
        // Wider than the content: bars left and right, so nothing is cut off.
        const float bar = (1.0f - contentAspect / outputAspect) * static_cast<float>(geometry.outputWidth);
        viewport.x = static_cast<int>(bar * 0.5f);
        viewport.width = static_cast<int>(static_cast<float>(geometry.outputWidth) - bar);
    } else {
        const float bar = (1.0f - outputAspect / contentAspect) * static_cast<float>(geometry.outputHeight);
        viewport.y = static_cast<int>(bar * 0.5f);
        viewport.height = static_cast<int>(static_cast<float>(geometry.outputHeight) - bar);
    }
    return viewport;
}

void beginFrame(const RenderGeometry& geometry) {
    glViewport(0, 0, geometry.renderWidth, geometry.renderHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void presentFrame(float outputAspect, const RenderGeometry& geometry) {
    resetMatrices();
    // The copy comes before the window-size clear below, which would otherwise erase the rendered
    // picture.
    const Texture* screen = copyToTexture(geometry.renderWidth, geometry.renderHeight, "screen");
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // Modulating by the white colour set below leaves the texture's colours unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glViewport(0, 0, geometry.outputWidth, geometry.outputHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Viewport picture = letterboxViewport(outputAspect, geometry);
    glViewport(picture.x, picture.y, picture.width, picture.height);
    // Clamped: a repeating edge would filter the picture's bottom row into its top.
    bindTextureOrNone(screen, GL_CLAMP_TO_EDGE, GL_LINEAR);
    drawViewportQuad();
}

void drawLoadingBar(float done, const RenderGeometry& geometry) {
    constexpr float kLeft = -0.6f, kRight = 0.6f, kHalfHeight = 0.03f;
    done = done < 0.0f ? 0.0f : (done > 1.0f ? 1.0f : done);
    // With identity matrices, the rectangle coordinates are clip-space fractions of the window,
    // from -1 to 1.
    resetMatrices();
    glViewport(0, 0, geometry.outputWidth, geometry.outputHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    const auto rectangle = [](float left, float right) {
        glBegin(GL_QUADS);
        glVertex2f(left, -kHalfHeight);
        glVertex2f(right, -kHalfHeight);
        glVertex2f(right, kHalfHeight);
        glVertex2f(left, kHalfHeight);
        glEnd();
    };
    glColor4f(0.25f, 0.25f, 0.25f, 1.0f);
    rectangle(kLeft, kRight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Example: done 0.5 fills from -0.6 to -0.6 + 1.2 x 0.5 = 0; done 0 draws only the grey track.
    if (done > 0.0f) rectangle(kLeft, kLeft + (kRight - kLeft) * done);
}
