/*
 * Drives the cubetube effect over sub-frames. render runs drawSubFrame accumTimes times; each
 * sub-frame clears, runs the script at its own time, steps the shared spectrum and energy, and
 * bends every tube vertex from its remapped rest point with cubetubeShape. It then lights the tube
 * with one pass per light, moves and draws the particle swarm, and copies the frame into the next
 * ring texture. The ring is then composed with tints from orange to blue. The ring index, spectrum
 * and energy are process-wide, so every cubetube instance steps the same ones.
 */
#include "effects/cubetube.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/accumulation_ring.h"
#include "effects/breaker.h"
#include "effects/material_mesh.h"
#include "effects/twist.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "script/builtins.h"

namespace {

// Separate from meshi's and twist's, so each kind walks its own ring.
int g_ringIndex = -1;

constexpr float kHalfPi = 1.5707964f;
constexpr int kEnergyBins = 1024;
constexpr float kEnergySmoothing = 0.02f;
constexpr int kVerticesPerEmitter = 15;
constexpr int kParticleStride = 5;

// The tube's pull: the z distance counts half again, a stronger swirl and
// push than breaker's, and heavier damping.
// The emitters' pull: depth counted 1.5 times, swirl 0.005, push 0.025,
// pull 0.075, damping 0.95 per second.
constexpr SwarmMotion kCubetubeSwarm{{true, 0.0f, 0.005f, 0.025f, 0.075f, 1.5f}, 0.95f, false};
constexpr SpriteSizing kCubetubeSpriteSizing{0.1f, 0.005f, 1000.0f, 3.0f};

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// signedPow(1, a, 0.5): the square root with the sign kept.
float signedRoot(float a) {
    return signedPow(1, a, 0.5f);
}

}  // namespace

SmoothedSpectrum& cubetubeSpectrum() {
    static SmoothedSpectrum spectrum;
    return spectrum;
}

float& cubetubeEnergy() {
    static float energy = 0.0f;
    return energy;
}

void stepCubetubeEnergy(float& energy, const SmoothedSpectrum& spectrum) {
    // Exponential smoothing towards the filtered sum, closing 2% of the gap per sub-frame: from E
    // = 0 with a sum of 10, E becomes 0.2, then 0.396.
    energy += (spectrum.filteredSum(kEnergyBins) - energy) * kEnergySmoothing;
}

int cubetubeRingIndex() {
    return g_ringIndex;
}

float cubetubeRemap(float x) {
    // x = 0.25 gives 4x = 1, which stays 1; x = 0.5 gives 16, and x = -0.5 gives -16, the sign
    // kept as in signedRoot.
    return signedPow(1, 4.0f * x, 4.0f);
}

bool cubetubeShape(int mode, const Vec3& rest, float t, const SmoothedSpectrum& spectrum, float energy,
                   Vec3& position) {
    const float x = rest.x;
    const float y = rest.y;
    const float z = rest.z;
    Vec3 q;
    // Each mode scales the rest point, turns it about axis 0 and then axis 1 by angles built from
    // a smoothed bin picked by the rest x, the energy and t, and then bends or swells it. position
    // is written only when a mode matched.
    switch (mode) {
    case 0: {
        // The bin follows x: x = 1.5 hands 32 * signedRoot(4) = 64 to spectrumBin.
        const float g = spectrum.smoothed(spectrumBin(32.0f * signedRoot(x + 2.5f)));
        q = {(2.5f + g) * x, 1.5f * y, 0.5f * z};
        rotateAxis(q, 0, 0.5f * q.x + 0.05f * energy + 100.0f * g + t);
        rotateAxis(q, 1, signedRoot(q.x) * (0.5f - 2.5f * energy));
        q.y += 0.65f * x;
        break;
    }
    case 1: {
        const float v = spectrum.smoothed(spectrumBin((x + 0.5f) * (x + 0.5f) * 1024.0f));
        q = {2.0f * x, 0.6f * y, 0.2f * z};
        rotateAxis(q, 0, 1.25f * q.y + t);
        rotateAxis(q, 1, 3.0f * v + 1.9f * q.x + 0.2f * t + kHalfPi);
        const float f = tubeWaveFactor(q.x, t);
        q.y *= f;
        q.z *= f;
        q = q * 20.0f;
        break;
    }
    case 2: {
        const float g = spectrum.smoothed(spectrumBin(std::pow(x + 0.5f, 6.0f) * 1024.0f));
        q = {2.5f * x, 0.4f * y, 0.2f * z};
        rotateAxis(q, 0, 4.75f * x + energy + t);
        rotateAxis(q, 1, (0.5f * energy + 0.05f) * q.x);
        const float swell = 1.0f + 50.0f * g;
        q.y *= swell;
        q.z *= swell;
        q.y += x;
        break;
    }
    default: return false;
    }
    position = q;
    return true;
}

void cubetube::prepare() {
    buildBoxTube(tube_, 96, 2.0f, 1.0f, 4, 4, {1.0f, 1.0f, 1.0f});
    // Only basePosition is remapped; every sub-frame rebuilds position from it, so the shapes
    // never compound.
    for (MeshVertex& vertex : tube_.vertices) vertex.basePosition.x = cubetubeRemap(vertex.basePosition.x);
    // When the load script fails, accumNum_ stays 1, and neither the ring textures nor
    // "cubetubeBack" are made.
    if (!runLoadScript()) return;
    int32_t accumNum = 1;
    getInt("accumNum", accumNum);
    accumNum_ = ringSizeOf(accumNum);
    createRingTextures(accumNum_);
    textureCreate(false, 0, "cubetubeBack", 0, nullptr, GL_RGBA);
}

void cubetube::drawTube() {
    int32_t numLights = 0;
    getInt("numLights", numLights);
    // A count of 0 or less draws no tube at all, only the flares.
    numLights = std::clamp(numLights, 0, kMaxCubetubeLights);
    // LEQUAL lets every pass after the first pass the depth test at the very depths the first pass
    // wrote, so the additive lights are not rejected.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    bindProgramPair(programs.phongSpecularMap);
    static const Material kNoMaterial{};
    glMatrixMode(GL_MODELVIEW);
    for (int l = 0; l < numLights; ++l) {
        Vec3 lightPos, lightColor;
        getFloatsAt("lightPos", lightPos, l);
        getFloatsAt("lightColor", lightColor, l);
        // Light 0 replaces the colour; each later light adds with ONE, ONE, so the tube shows the
        // sum of all lights.
        if (l == 0) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        }
        Material* material = nullptr;
        getMaterial("meshMaterial", material);
        bindMaterial(material ? *material : kNoMaterial, lightColor, eyeSpaceLight(lightPos));
        glPushMatrix();
        applyPlacementAboutPivot(readPlacement("mesh"));
        drawMaterialTriangles(tube_);
        glPopMatrix();
    }
    releaseTextureUnits(3);
    glDisable(GL_TEXTURE_2D);
    unbindProgramPair();

    drawLightFlares(*this, numLights);
}

void cubetube::drawParticles(float timeStep) {
    Mesh* particles = nullptr;
    getMesh("meshParticles", particles);

    // [SECTION] Emitters on the tube
    seedRandom(123);
    // Emitter e sits on tube vertex 15e as bent this sub-frame, before the placement.
    const int emitterCount = tube_.vertexCount / kVerticesPerEmitter;
    std::vector<BreakerEmitter> emitters(static_cast<size_t>(emitterCount));
    std::vector<BreakerEmitter> active;
    active.reserve(emitters.size());
    for (int e = 0; e < emitterCount; ++e) {
        BreakerEmitter& emitter = emitters[static_cast<size_t>(e)];
        emitter.position = tube_.vertices[static_cast<size_t>(e) * kVerticesPerEmitter].position;
        emitter.halfSize = kCubetubeEmitterHalfSize;
        // The generator was reseeded with 123 just above, so each emitter gets the same strength
        // every sub-frame.
        emitter.strength = static_cast<float>(nextRandom()) * 3.051851e-6f + 1.0f;
        // Every emitter stays in emitters for drawing, but only a finite one joins active and
        // pulls the particles.
        if (finite(emitter.position)) active.push_back(emitter);
    }

    // [SECTION] Every fifth particle of the first fifth
    const BreakerSteps steps = breakerSteps(timeStep);
    const int vertexLimit =
        particles ? std::min<int>(particles->vertexCount, static_cast<int>(particles->vertices.size())) : 0;
    // Indices stop below a fifth of the usable vertices and step by five: 1000 vertices give limit
    // 200 and particles 0, 5 ... 195, 40 of them. A missing mesh gives limit 0.
    const int limit = std::min(std::max(vertexLimit, 0) / kParticleStride, kMaxCubetubeParticles * kParticleStride);
    sprites_.clear();
    for (int i = 0; i < limit; i += kParticleStride) {
        MeshVertex& vertex = particles->vertices[static_cast<size_t>(i)];
        moveSwarmParticle(vertex, active, kCubetubeSwarm, steps);
        sprites_.push_back({i, false, spriteDepthKey(vertex.position)});
        sizeSwarmSprite(vertex, kCubetubeSpriteSizing);
    }
    for (int e = 0; e < emitterCount; ++e) {
        const BreakerEmitter& emitter = emitters[static_cast<size_t>(e)];
        if (finite(emitter.position)) sprites_.push_back({e, true, spriteDepthKey(emitter.position)});
    }
    sortBreakerSprites(sprites_);

    // [SECTION] Sprites
    SwarmLook look;
    look.particleWidth = 1.25f;
    look.particleAlpha = 0.5f;
    // With no emitters, the turn is 0 instead of a division by zero.
    look.emitterTurn = emitterCount > 0 ? 360.0f / static_cast<float>(emitterCount) : 0.0f;
    drawSwarm(*this, sprites_, particles, emitters, look);
    // Depth writes come back on, because glClear at the next sub-frame clears depth only while the
    // depth mask allows writing.
    glDepthMask(GL_TRUE);
}

bool cubetube::drawSubFrame(float time, float timeStep, int k, int count) {
    advanceRingIndex(g_ringIndex, accumNum_);
    Vec3 backColor;
    // backColor is read before runFrameScript, so the clear uses the values the previous script
    // run left.
    getFloats("backColor", backColor);
    glClearColor(backColor.x, backColor.y, backColor.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const float subTime = subFrameTime(time, k, count);
    // A failing script ends the whole render: the attributes are popped, and nothing is composed
    // or copied to textureOut.
    if (!runFrameScript(subTime, kRingSubFrameSpan)) return false;
    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    int32_t mode = 0;
    getInt("mode", mode);

    // [SECTION] Spectrum, energy and shape
    SmoothedSpectrum& spectrum = cubetubeSpectrum();
    spectrum.fetch();
    float& energy = cubetubeEnergy();
    stepCubetubeEnergy(energy, spectrum);
    for (MeshVertex& vertex : tube_.vertices)
        cubetubeShape(mode, vertex.basePosition, subTime, spectrum, energy, vertex.position);
    int32_t meshNormalInv = 0;
    getInt("meshNormalInv", meshNormalInv);
    recomputeNormals(tube_, meshNormalInv);

    drawTube();
    drawParticles(timeStep);

    copyToTexture(0, 0, ringTextureName(g_ringIndex));
    return true;
}

void cubetube::render(float time, float timeStep) {
    int32_t accumTimes = 1;
    int32_t use16 = 0;
    getInt("accumTimes", accumTimes);
    getInt("use16", use16);
    accumTimes = subFrameCountOf(accumTimes);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_VIEWPORT_BIT);
    for (int k = 0; k < accumTimes; ++k) {
        if (!drawSubFrame(time, timeStep, k, accumTimes)) {
            glPopAttrib();
            return;
        }
    }
    // Oldest-index slot orange, newest-index slot blue; the sum is twice as
    // bright as a plain average.
    const float weight = 2.0f / static_cast<float>(accumNum_);
    composeRing(accumNum_, {{1.0f, 0.5f, 0.0f, weight}, {0.0f, 0.5f, 1.0f, weight}}, {use16 != 0, true});
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();

    // The copy runs after the pop, so textureOut gets the composed picture with the state already
    // restored.
    copyToTextureOut();
}
