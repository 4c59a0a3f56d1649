/*
 * Draws a box tube that one of three time- and music-driven formulas reshapes every sub-frame.
 * Each sub-frame goes into the next slot of a texture ring, and the ring is then composed into one
 * time-blurred frame. prepare must run first, because it builds the tube and creates the ring
 * textures. render calls drawSubFrame once per sub-frame; each call steps the shared ring index,
 * runs the script, fetches the shared spectrum and recomputes every vertex from its rest position.
 */
#include "effects/twist.h"

#include <cmath>
#include <initializer_list>

#include "effects/accumulation_ring.h"
#include "effects/phong_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"

namespace {

// Separate from meshi's and cubetube's, so each kind walks its own ring.
int g_ringIndex = -1;

constexpr float kHalfPi = 1.5707964f;

// Reads each name, in the given order, into a throwaway Vec4, so the getter's presence check still
// runs while the value is dropped.
void readUnusedFloats(Effect& effect, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        Vec4 unused;
        effect.getFloats(name, unused);
    }
}

}  // namespace

// A function-local static built on the first call; every twist shares it, so smoothing carries
// over between effects and frames.
SmoothedSpectrum& twistSpectrum() {
    static SmoothedSpectrum spectrum;
    return spectrum;
}

int twistRingIndex() {
    return g_ringIndex;
}

// Example at x = 0, t = 0: a = P(cos(sin 0)) = P(1) = 1 and b = P(sin 1) ≈ 0.8415^12 ≈ 0.126, so
// the factor is 1 - 0.5 + 0.25 ≈ 0.75.
float tubeWaveFactor(float x, float t) {
    const float a = signedPow(1, std::cos(std::sin(9.0f * x + t)), 12.0f);
    const float b = signedPow(1, std::sin(std::cos(5.6f * x + t)), 12.0f);
    return 1.0f - 0.5f * a + 2.0f * b;
}

bool twistShape(int mode, const Vec3& rest, float t, const SmoothedSpectrum& spectrum, Vec3& position) {
    const float x = rest.x;
    const float y = rest.y;
    const float z = rest.z;
    // The bin of the n-th power of the place along the tube: low notes at
    // the start, spread ever thinner towards the end.
    const auto bin = [x](float n) { return spectrumBin(std::pow(x + 0.5f, n) * 1024.0f); };
    Vec3 q;
    switch (mode) {
    case 0:
        q = {1.5f * x, 0.3f * y, 0.1f * z};
        // At the tube's middle (x = 0) the bin argument is 0.5^8 · 1024 = 4 here, 256 for bin(2)
        // and 64 for bin(4).
        rotateAxis(q, 0, 0.6f * y + 5.0f * spectrum.raw(bin(8.0f)) + t);
        rotateAxis(q, 1, 0.6f * q.x);
        break;
    case 1: {
        q = {1.5f * x, 0.3f * y, 0.1f * z};
        rotateAxis(q, 0, 1.25f * q.y + t);
        rotateAxis(q, 1, 3.0f * spectrum.raw(bin(2.0f)) + 1.9f * q.x + 0.2f * t + kHalfPi);
        const float f = tubeWaveFactor(q.x, t);
        q.y *= f;
        q.z *= f;
        q = q * 18.0f;
        break;
    }
    case 2: {
        q = {2.5f * x, 0.2f * y, 0.1f * z};
        rotateAxis(q, 0, 4.75f * x + t);
        const float swell = 1.0f + 100.0f * spectrum.smoothed(bin(4.0f));
        q.y *= swell;
        q.z *= swell;
        break;
    }
    // Returns before position is written, so the caller's vertex keeps the previous sub-frame's
    // shape.
    default: return false;
    }
    position = q;
    return true;
}

void twist::prepare() {
    buildBoxTube(tube_, 48, 2.0f, 1.0f, 4, 4, {1.0f, 1.0f, 1.0f});
    // The tube is built before the script runs; when the load script fails, accumNum_ stays 1 and
    // no ring textures are created.
    if (!runLoadScript()) return;
    int32_t accumNum = 1;
    getInt("accumNum", accumNum);
    accumNum_ = ringSizeOf(accumNum);
    createRingTextures(accumNum_);
}

bool twist::drawSubFrame(float time, int k, int count) {
    Vec3 backColor;
    getFloats("backColor", backColor);
    glClearColor(backColor.x, backColor.y, backColor.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Stepped before the script runs, so every sub-frame moves to a new ring slot, even one whose
    // script then fails.
    advanceRingIndex(g_ringIndex, accumNum_);

    // With count 4, sub-frame 2 runs at time + 2/4 · 0.05 = time + 0.025.
    const float subTime = subFrameTime(time, k, count);
    if (!runFrameScript(subTime, kRingSubFrameSpan)) return false;

    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    int32_t mode = 0;
    getInt("mode", mode);

    // [SECTION] Spectrum and shape
    SmoothedSpectrum& spectrum = twistSpectrum();
    spectrum.fetch();
    // Scripts carry these; nothing here uses them, but they must exist.
    readUnusedFloats(*this, {"specLow", "specHigh"});
    // Always starts from basePosition, so bends never build up across sub-frames; the result is
    // ignored, which lets an unknown mode keep the previous positions.
    for (MeshVertex& vertex : tube_.vertices) twistShape(mode, vertex.basePosition, subTime, spectrum, vertex.position);
    readUnusedFloats(
        *this, {"twistAxis", "twistPow", "twistY", "twistTimeY", "twistMulY", "twistX", "twistTimeX", "twistMulX"});
    // Later sub-frames reuse these normals even though their vertices have moved.
    if (k == 0) {
        // Mode 1 turns the tube inside out: its normals go inwards.
        if (mode == 1) {
            recomputeNormals(tube_, 0);
        } else {
            rebuildWindingNormals(tube_, false);
        }
    }

    // [SECTION] Lit tube
    bindScriptPhong(*this);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Applied inside the push/pop, so the camera's modelview is back in place for the next
    // sub-frame.
    applyPlacementAboutPivot(readPlacement("mesh"));
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    drawMeshTriangles(tube_);
    glPopMatrix();
    releaseScriptPhong();

    copyToTexture(0, 0, ringTextureName(g_ringIndex));
    return true;
}

void twist::render(float time, float /*timeStep*/) {
    int32_t accumTimes = 1;
    int32_t use16 = 0;
    getInt("accumTimes", accumTimes);
    getInt("use16", use16);
    accumTimes = subFrameCountOf(accumTimes);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT);
    for (int k = 0; k < accumTimes; ++k) {
        // On failure the attributes are popped here so the stack stays balanced, and the ring is
        // not composed.
        if (!drawSubFrame(time, k, accumTimes)) {
            glPopAttrib();
            return;
        }
    }
    composeRing(accumNum_, averageRingTint(accumNum_), {use16 != 0, true});
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();

    copyToTextureOut();
}
