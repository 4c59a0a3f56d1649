/*
 * Simulates and draws the breaker burst and supplies swarm helpers for other effects. Each render
 * reseeds the shared generator and places the emitters, keeping only those with finite positions
 * as forces. It moves every particle through the sub-steps from breakerSteps, keys it by depth and
 * resizes its sprite. The sprites are then stably sorted farthest first and drawn. Particle state
 * lives in the mesh vertices, with normal as velocity, so each frame continues from the one
 * before.
 */
#include "effects/breaker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"
#include "script/builtins.h"

namespace {

// Scales the placed point as a whole: an arm end at a = -0.5 with zero centre and position lands
// at -15.
constexpr float kEmitterScale = 30.0f;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// [SECTION] Simulation pieces

BreakerEmitters placeBreakerEmitters(const Vec3& position, const Vec3& centre, const Vec3& rotation) {
    BreakerEmitters emitters;
    for (int e = 0; e < kBreakerEmitterCount; ++e) {
        const bool xArm = e < kBreakerEmitterCount / 2;
        // Emitter 0 gives a = -0.5 and emitter 49 gives 0.48. Emitter 50 starts the y arm again at
        // -0.5.
        const float a = static_cast<float>(xArm ? e : e - kBreakerEmitterCount / 2) * 0.02f - 0.5f;
        Vec3 point = xArm ? Vec3{a, 0.0f, 0.0f} : Vec3{0.0f, a, 0.0f};
        // Order matters: centre is added before the three turns, so it shifts the pivot, and
        // position after them, so it moves the whole cross.
        add(point, centre);
        rotateAxis(point, 0, rotation.x);
        rotateAxis(point, 1, rotation.y);
        rotateAxis(point, 2, rotation.z);
        add(point, position);
        BreakerEmitter& emitter = emitters[static_cast<size_t>(e)];
        emitter.position = point * kEmitterScale;
        // The half size shrinks toward the arm ends: a = 0 gives 2.6, and a = ±0.5 gives 0.6.
        emitter.halfSize = (0.65f - std::fabs(a)) * 4.0f;
        // A draw of 32767 gives about 1.1. There is one draw per emitter in index order, so the
        // strengths depend on the reseed before the call.
        emitter.strength = static_cast<float>(nextRandom()) * 3.051851e-6f + 1.0f;
    }
    return emitters;
}

void applySwirlPush(Vec3& position, Vec3& velocity, const Vec3& centre, float strength, const SwirlPushLaw& law,
                    float dt) {
    const Vec3 d = position - centre;
    const Vec3 weighted{d.x, d.y, d.z * law.depthWeight};
    // q is the weighted squared distance over 100. A particle 10 units away in x gives q = 1, and
    // strength 1 then gives a falling f of 1/1.01, about 0.99. At the emitter f reaches
    // strength/0.01 = 100.
    const float q = dot(weighted, weighted) * 0.01f;
    const float f = law.falling ? strength / (q + 0.01f) : std::min(q, law.maxFactor);
    Vec3 turned = position - centre;
    rotateAxis(turned, 2, dt * f * law.swirl);
    position = turned + centre;
    // With kBreakerLaw the factor is f*(0.01f - 0.02), which pushes only when f exceeds 2. For
    // strength 1 that means q below 0.49, within about 7 units. Farther out it pulls d back toward
    // the emitter.
    add(velocity, d * (dt * f * (f * law.pushGain - law.pushBias)));
}

void applyBreakerEmitter(Vec3& position, Vec3& velocity, const BreakerEmitter& emitter, float dt) {
    applySwirlPush(position, velocity, emitter.position, emitter.strength, kBreakerLaw, dt);
}

void moveSwarmParticle(MeshVertex& particle, std::span<const BreakerEmitter> emitters, const SwarmMotion& motion,
                       const BreakerSteps& steps) {
    const Vec3 before = particle.position;
    for (int step = 0; step < steps.count; ++step) {
        const float dt = steps.step;
        for (const BreakerEmitter& emitter : emitters)
            applySwirlPush(particle.position, particle.normal, emitter.position, emitter.strength, motion.law, dt);
        const Vec3 velocity = particle.normal;
        // Damping is explicit: with 0.75/s and a 0.05 s step the velocity is multiplied by 0.9625
        // each step.
        particle.normal = velocity * (1.0f - motion.damping * dt);
        add(particle.position, (motion.moveWithDampedVelocity ? particle.normal : velocity) * dt);
    }
    // Checked once after all steps, so a blow-up anywhere in the frame restores the state from
    // before the render, not a partial state.
    if (!finite(particle.position) || !finite(particle.normal)) {
        particle.position = finite(before) ? before : Vec3{};
        particle.normal = Vec3{};
    }
}

void sizeSwarmSprite(MeshVertex& particle, const SpriteSizing& sizing) {
    const float jitter = static_cast<float>(nextRandom()) / 32767.0f;
    particle.basePosition.x =
        sizing.jitter * jitter * jitter +
        sizing.distanceScale * std::min(dot(particle.position, particle.position), sizing.distanceCap) + sizing.base;
    // Set, not added to: the angle would otherwise wander from frame to frame.
    particle.basePosition.y = (static_cast<float>(nextRandom()) / 32767.0f - 0.5f) * 2.0f * 20.0f;
}

float spriteDepthKey(const Vec3& point) {
    const float key = dot(point - g_camera.position, g_camera.direction);
    // A NaN key would break the ordering the sort needs. Minus infinity instead sorts last in the
    // descending order, so the sprite is drawn as the nearest.
    return std::isnan(key) ? -std::numeric_limits<float>::infinity() : key;
}

void drawSwarmSprites(const std::vector<BreakerSprite>& sprites, const Mesh* particles,
                      std::span<const BreakerEmitter> emitters, const Texture* particleTexture,
                      const Texture* distorTexture, const SwarmLook& look) {
    bool distorBound = true;  // rebind only when the kind of sprite changes
    for (const BreakerSprite& sprite : sprites) {
        if (sprite.emitter != distorBound) {
            bindTextureOrNone(sprite.emitter ? distorTexture : particleTexture, GL_REPEAT, GL_LINEAR);
            distorBound = sprite.emitter;
        }
        if (sprite.emitter) {
            if (sprite.index < 0 || static_cast<size_t>(sprite.index) >= emitters.size()) continue;
            const BreakerEmitter& emitter = emitters[static_cast<size_t>(sprite.index)];
            drawBillboard(emitter.position, {emitter.halfSize, emitter.halfSize}, {1.0f, 0.8f, 0.5f},
                          static_cast<float>(sprite.index) * look.emitterTurn, look.emitterAlpha);
        } else {
            if (!particles || sprite.index < 0 || static_cast<size_t>(sprite.index) >= particles->vertices.size())
                continue;
            const MeshVertex& vertex = particles->vertices[static_cast<size_t>(sprite.index)];
            const float s = vertex.basePosition.x;
            // Alpha falls with size: particleAlpha 0.5 and alphaScale 2 on a sprite of size 10
            // give alpha 0.1.
            drawBillboard(vertex.position, {look.particleWidth * s, s}, {1.0f, 1.0f, 1.0f}, vertex.basePosition.y,
                          look.particleAlpha / s * look.alphaScale);
        }
    }
}

void drawSwarm(Effect& effect, const std::vector<BreakerSprite>& sprites, const Mesh* particles,
               std::span<const BreakerEmitter> emitters, const SwarmLook& look) {
    std::string particleName, distorName;
    effect.getTextureName("textureParticle", particleName);
    effect.getTextureName("textureDistor", distorName);
    beginBillboards();
    const Texture* particleTexture = findTexture(particleName);
    const Texture* distorTexture = findTexture(distorName);
    bindTextureOrNone(distorTexture, GL_REPEAT, GL_LINEAR);
    glEnable(GL_DEPTH_TEST);
    // Sprites are depth-tested but write no depth, so overlapping translucent sprites do not cut
    // each other out. The far-to-near order handles their blending.
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    drawSwarmSprites(sprites, particles, emitters, particleTexture, distorTexture, look);
    endBillboards();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void sortBreakerSprites(std::vector<BreakerSprite>& sprites) {
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](const BreakerSprite& a, const BreakerSprite& b) { return a.key > b.key; });
}

BreakerSteps breakerSteps(float timeStep) {
    if (!(timeStep > 0.0f)) return {};  // negative, zero or NaN
    const float total = std::min(timeStep, kBreakerMaxFrameTime);
    // A 0.12 s frame gives ceil(2.4) = 3 steps of 0.04 s. For 0.1 s the small subtraction keeps
    // rounding from turning 2 steps into 3. A 2 s jump is cut to 0.25 s, which is 5 steps.
    const int count = static_cast<int>(std::ceil(total / kBreakerMaxStep - 1e-4f));
    // A tiny positive step can make count 0. The max then gives one step covering the whole time.
    return {std::max(count, 1), total / static_cast<float>(std::max(count, 1))};
}

// [SECTION] Effect

void breaker::prepare() {
    runLoadScript();
}

void breaker::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;

    // [SECTION] Parameters
    float particleAlpha = 0.0f;
    getFloats("particleAlpha", particleAlpha);
    Mesh* particles = nullptr;
    getMesh("meshParticles", particles);
    Mesh* unusedMesh = nullptr;
    getMesh("meshBreaker", unusedMesh);
    // Three reads into one integer: only the last one counts.
    int32_t drawEmitters = 0;
    getInt("useMeshBreaker", drawEmitters);
    getInt("useGenBreaker", drawEmitters);
    getInt("drawBreakerParticles", drawEmitters);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    Vec3 breakerPos, breakerCen, breakerRot;
    getFloats("breakerPos", breakerPos);
    getFloats("breakerCen", breakerCen);
    getFloats("breakerRot", breakerRot);

    // [SECTION] Emitters and forces
    seedRandom(123);
    const BreakerEmitters emitters = placeBreakerEmitters(breakerPos, breakerCen, breakerRot);
    BreakerEmitter active[kBreakerEmitterCount];
    int activeCount = 0;
    for (const BreakerEmitter& emitter : emitters)
        if (finite(emitter.position)) active[activeCount++] = emitter;

    const BreakerSteps steps = breakerSteps(timeStep);
    // The script's vertexCount, the cap and the real vector size each limit the loop, and the
    // smallest wins, so the index never passes the vertex array.
    const int particleCount = particles ? std::clamp(particles->vertexCount, 0, kBreakerMaxParticles) : 0;
    const int vertexLimit = particles ? static_cast<int>(particles->vertices.size()) : 0;
    const int count = std::min(particleCount, vertexLimit);
    sprites_.clear();
    for (int i = 0; i < count; ++i) {
        MeshVertex& vertex = particles->vertices[static_cast<size_t>(i)];
        moveSwarmParticle(vertex, std::span<const BreakerEmitter>(active, static_cast<size_t>(activeCount)),
                          kBreakerSwarm, steps);
        sprites_.push_back({i, false, spriteDepthKey(vertex.position)});
        sizeSwarmSprite(vertex, kBreakerSpriteSizing);
    }
    if (drawEmitters != 0) {
        for (int e = 0; e < kBreakerEmitterCount; ++e) {
            const BreakerEmitter& emitter = emitters[static_cast<size_t>(e)];
            if (finite(emitter.position)) sprites_.push_back({e, true, spriteDepthKey(emitter.position)});
        }
    }
    sortBreakerSprites(sprites_);

    // [SECTION] Sprites
    SwarmLook look;
    look.particleWidth = 1.5f;
    look.particleAlpha = particleAlpha;
    look.alphaScale = 2.0f;
    look.emitterAlpha = particleAlpha;
    // Emitter e is turned by 3.6e degrees: one full turn across the 100 emitters.
    look.emitterTurn = 3.6f;
    drawSwarm(*this, sprites_, particles, emitters, look);
    glPopAttrib();

    copyToTextureOut();
}
