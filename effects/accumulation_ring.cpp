/*
 * Names, creates, sizes and composites the sub-frame ring that several effects share. The textures
 * are reached only by the names ringTextureName builds, so createRingTextures and composeRing
 * agree through that one function. Each effect's index is stepped by advanceRingIndex, and the
 * tint is interpolated per slot when the ring is added up.
 */
#include "effects/accumulation_ring.h"

#include <algorithm>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"
#include "platform/format_text.h"

std::string ringTextureName(int index) {
    return platform::formatText("meshiAccum%d", index);
}

// Example: 0 or a negative accumNum gives a ring of 1, and 40 gives 32.
int ringSizeOf(int accumNum) {
    return std::clamp(accumNum, 1, kMaxRingTextures);
}

int subFrameCountOf(int accumTimes) {
    return std::clamp(accumTimes, 0, kMaxRingSubFrames);
}

void createRingTextures(int size) {
    for (int i = 0; i < size; ++i) textureCreate(false, 0, ringTextureName(i), 0, nullptr, GL_RGBA);
}

int advanceRingIndex(int& index, int size) {
    // Trace with size 4: -1 becomes 0, 2 becomes 3, and 3 becomes 0. An index of 10 left by a
    // larger ring also becomes 0. With size 1 the index always stays 0.
    index = index >= 0 && index < size - 1 ? index + 1 : 0;
    return index;
}

float subFrameTime(float time, int k, int count) {
    // With count 4 and k from 0 to 3 the offsets are 0, 0.0125, 0.025 and 0.0375 s, so the end of
    // the span is never reached. count must be positive.
    return time + static_cast<float>(k) / static_cast<float>(count) * kRingSubFrameSpan;
}

RingTint averageRingTint(int size) {
    // The max keeps a size of 0 from dividing by zero. With size 4 each slot adds a quarter of its
    // texture under GL_SRC_ALPHA, GL_ONE, so the sum is the mean.
    const Vec4 white{1.0f, 1.0f, 1.0f, 1.0f / static_cast<float>(std::max(size, 1))};
    return {white, white};
}

Vec4 ringSlotColour(const RingTint& tint, int slot, int size) {
    // A ring of one has no spread: its slot takes the first colour.
    const float a = size > 1 ? static_cast<float>(slot) / static_cast<float>(size - 1) : 0.0f;
    // Example: slot 2 of a ring of 5 gives a = 0.5, halfway between first and last.
    return {tint.first.x + (tint.last.x - tint.first.x) * a, tint.first.y + (tint.last.y - tint.first.y) * a,
            tint.first.z + (tint.last.z - tint.first.z) * a, tint.first.w + (tint.last.w - tint.first.w) * a};
}

void composeRing(int size, const RingTint& tint, const RingCompose& how) {
    const int width = g_renderGeometry.renderWidth;
    const int height = g_renderGeometry.renderHeight;
    if (how.use16) {
        bindRenderTarget(g_floatTarget);
        glPushAttrib(GL_VIEWPORT_BIT);
        glViewport(0, 0, width, height);
    }
    glEnable(GL_BLEND);
    // Each slot adds its texture times its tint alpha; this is how the per-slot weights build the
    // sum.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The float target is always cleared, or the sums of earlier frames
    // would pile up to white.
    if (how.use16 || how.clearFirst) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    resetMatrices();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    for (int i = 0; i < size; ++i) {
        const Texture* ring = findTexture(ringTextureName(i));
        if (!ring) continue;
        const Vec4 colour = ringSlotColour(tint, i, size);
        glColor4f(colour.x, colour.y, colour.z, colour.w);
        glBindTexture(GL_TEXTURE_2D, ring->id);
        drawViewportQuad();
    }
    if (how.use16) {
        glPopAttrib();
        bindDefaultFramebuffer();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        resetMatrices();
        glEnable(GL_TEXTURE_2D);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, g_floatTarget.colourTexture);
        drawViewportQuad();
    }
}
