#include "effects/spektrometri.h"

#include <algorithm>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "gfx/vecmath.h"
#include "platform/music.h"

namespace {

constexpr int kSamplesPerStrip = 1024;
// Seconds over which the camera backs away before the demo time reaches the length.
constexpr float kPushAwaySeconds = 1.5f;
// The time scale of the camera's pull-in (and its exact inverse for the fade).
constexpr float kPullInRate = 3.5874999f;
constexpr float kPullInRateInverse = 0.27874565f;
// Line width per pixel of render height: 1.5 pixels at 512.
constexpr float kLineWidthPerPixel = 0.0029296875f;

// Bin position of sample i: the square of its place along the strip, so the
// low frequencies get most of the width.
float squaredBinPosition(int i) {
    const float f = static_cast<float>(i) / 1024.0f;
    return f * f * 1024.0f;
}

}  // namespace

void spektrometri::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;

    // 0 until the demo time is 1.5 s short of the length, then up to 1 as
    // the fourth power of a linear ramp.
    const float fadeTime = time * kPullInRate * kPullInRateInverse;
    const float pushAway = signedIntPower(4, 1, rampOn(fadeTime, length - kPushAwaySeconds, kPushAwaySeconds));

    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);

    Camera& camera = g_camera;
    getFloats("cameraLookAt", camera.lookAt);
    getFloats("cameraPosition", camera.position);
    float positionMul = 1.0f;
    float positionMulDecrease = 0.0f;
    getFloats("cameraPositionMul", positionMul);
    getFloats("cameraPositionMulDecrease", positionMulDecrease);
    scale(camera.position,
          (1.0f - positionMulDecrease / length * time * kPullInRate) * (1.0f + 5.0f * pushAway) * positionMul);
    applyCamera();  // also points the camera's direction at lookAt

    std::fill(std::begin(spectrum_), std::end(spectrum_), 0.0f);
    platform::demoSpectrum(spectrum_, kSpectrumValues, 0);  // without music: untouched, zeros
    // Scripts carry these two; nothing here uses them, but they must exist.
    float beatSpecLow = 0.0f;
    float beatSpecHigh = 0.0f;
    getFloats("glenzBeatSpecLow", beatSpecLow);
    getFloats("glenzBeatSpecHigh", beatSpecHigh);

    glLineWidth(static_cast<float>(g_renderGeometry.renderHeight) * kLineWidthPerPixel);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);

    float brightness = 1.0f;
    int32_t strips = 0;
    float scaleX = 1.0f;
    float amplitude = 1.0f;
    getFloats("kirkkaus", brightness);
    getInt("numRevol", strips);
    getFloats("scaleX", scaleX);
    getFloats("suuruus", amplitude);
    const int stripCount = std::min(strips, kMaxStrips);

    // The turns are applied outside each strip's push, so strip r ends up
    // turned by the sum of the turns 0..r. The step follows the script's
    // count even when fewer strips are drawn.
    glPushMatrix();
    for (int r = 0; r < stripCount; ++r) {
        glRotatef(static_cast<float>(r) / static_cast<float>(strips) * 360.0f, 1.0f, 0.0f, 0.0f);
        glPushMatrix();
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < kSamplesPerStrip; ++i) {
            const float x = static_cast<float>(i - 512) * 0.001953125f;
            const int bin = std::clamp(static_cast<int>(squaredBinPosition(i)), 0, kSpectrumValues - 1);
            // Bin spacing at this sample; negative at i = 0, zero at i = 1.
            const float width = (squaredBinPosition(i) - squaredBinPosition(i - 2)) * amplitude;
            const float value = spectrum_[bin];
            const float grey = value * width * brightness;
            glColor4f(grey, grey, grey, 1.0f);
            glVertex3f(x * scaleX * -8.0f, value * width * 200.0f, 0.0f);
        }
        glEnd();
        glPopMatrix();
    }
    glPopMatrix();

    glPopAttrib();  // line smoothing off, the other states back
    copyToTexture(0, 0, "back");
}
