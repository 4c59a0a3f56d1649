// The breaker effect: a particle burst around a cross of 100 emitters.
//
// Owns the breaker class (kind "breaker"). The particles are the vertices of
// the script's `meshParticles` mesh: `position` is where a particle is,
// `normal` its velocity, `basePosition`.x its sprite size and .y its sprite
// angle in degrees. The emitters sit on two crossed arms (x and y, 50 each)
// placed by the script; each swirls the particles about the z axis around
// itself and pushes them away when near, pulls them in when far. Velocities
// are damped and integrated with the frame's time step; the particles (and,
// when asked, the emitters) are drawn as alpha-blended camera-facing sprites,
// farthest first.
//
// Also owns the swarm pieces springy and springer share with it: the
// swirl/push law of an emitter (its constants as a parameter), moving one
// particle by split steps, the sprite depth key, the stable farthest-first
// sort and the drawing of the sorted sprites.
//
// Rules:
// - Script variables, read every render in this order: particleAlpha
//   (float), meshParticles, meshBreaker (meshes; the second is only read),
//   useMeshBreaker, useGenBreaker, drawBreakerParticles (ints; only the last
//   counts), the camera block, breakerPos, breakerCen, breakerRot (vec3:
//   offset after and before the turn, turn in radians about x, y, z),
//   textureParticle, textureDistor, textureOut. A missing one stops the demo
//   with the getters' message.
// - The shared random generator is reseeded with 123 every render, so a
//   given particle gets the same size jitter and angle every frame (as long
//   as the particle count is unchanged) and the emitter strengths never
//   change.
// - The state lives in the mesh and accumulates from frame to frame, so the
//   picture depends on the frames before it. To keep that sound whatever
//   the clock does:
//   * a step longer than kBreakerMaxStep is split into equal steps no longer
//     than it (explicit integration with the 0.75/s damping turns unstable
//     from 1.33 s up);
//   * at most kBreakerMaxFrameTime is simulated per render: a jump forward
//     by many seconds moves the burst on by that much, not by the jump;
//   * a negative step (a seek backwards) or one that is not a number does
//     not move the particles: the burst cannot run backwards, it stays as it
//     was (sizes, angles and the sort are still computed, as for a step of 0);
//   * a particle whose position or velocity stops being finite is put back
//     where it was before the render, at rest (at the origin when even that
//     was not finite); an emitter whose place is not finite (NaN in the
//     script) neither acts nor is drawn; a sort key that is not a number
//     sorts as the nearest.
// - At most kBreakerMaxParticles vertices are simulated and drawn (100
//   emitter interactions each per step); further vertices stay as they are.
// - Sprite textures that name no registered texture draw untextured.
// - GL state changed here (enables, blend function, depth mask, current
//   colour, texture binding) is restored before the `textureOut` copy; the
//   projection and modelview are the camera's.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/mesh.h"
#include "gfx/texture.h"
#include "gfx/vecmath.h"
#include "script/effect.h"

inline constexpr int kBreakerEmitterCount = 100;
// The longest single integration step, seconds.
inline constexpr float kBreakerMaxStep = 0.05f;
// The most simulated time per render, seconds.
inline constexpr float kBreakerMaxFrameTime = 0.25f;
// Particles beyond this many vertices are neither moved nor drawn.
inline constexpr int kBreakerMaxParticles = 16384;

struct BreakerEmitter {
    Vec3 position;       // P_e
    float halfSize = 0;  // S_e, the sprite's half size in x and y
    float strength = 0;  // k_e, 1 ... 1.1
};

using BreakerEmitters = std::array<BreakerEmitter, kBreakerEmitterCount>;

// The emitters for this placement: emitter e sits at a = e*0.02 - 0.5 (e <
// 50) or (e - 50)*0.02 - 0.5 on the x (y) arm, turned about x, y, z by
// rotation after adding centre, offset by position, all times 30; half size
// (0.65 - |a|)*4. Draws one random number per emitter for its strength, so
// reseed first.
BreakerEmitters placeBreakerEmitters(const Vec3& position, const Vec3& centre, const Vec3& rotation);

// How one emitter acts on a particle over dt seconds, with f its force
// factor: the particle turns about the emitter (about z) by dt*f*swirl
// radians, and its velocity gains d*(dt*f*(f*pushGain - pushBias)) with
// d = position - emitter (before the turn). A falling law has
// f = strength/(|d'|^2*0.01 + 0.01), d' being d with its z times
// depthWeight: it pushes near the emitter and pulls weakly far from it. A growing law has f = min(|d|^2*0.01,
// maxFactor): with a negative gain and bias it pushes near and pulls far, harder with distance up to the cap. At the
// emitter itself d is 0: no push, and the turn leaves the particle where it is.
struct SwirlPushLaw {
    bool falling = true;
    float maxFactor = 0;  // growing law only
    float swirl = 0;
    float pushGain = 0;
    float pushBias = 0;
    float depthWeight = 1;  // falling law only
};

// breaker's emitters.
inline constexpr SwirlPushLaw kBreakerLaw{true, 0.0f, 0.002f, 0.01f, 0.02f};

void applySwirlPush(Vec3& position, Vec3& velocity, const Vec3& centre, float strength, const SwirlPushLaw& law,
                    float dt);

// One breaker emitter's pull on one particle over dt seconds (kBreakerLaw).
void applyBreakerEmitter(Vec3& position, Vec3& velocity, const BreakerEmitter& emitter, float dt);

// One sprite to draw: a particle (its vertex index) or an emitter, with its
// depth along the camera direction.
struct BreakerSprite {
    int32_t index = 0;
    bool emitter = false;
    float key = 0;
};

// Farthest first (largest key first); equal keys keep their order.
void sortBreakerSprites(std::vector<BreakerSprite>& sprites);

// The steps one render integrates for a frame step of timeStep: none for a
// step that is not positive or not a number; else the step (at most
// kBreakerMaxFrameTime) split into equal parts of at most kBreakerMaxStep.
struct BreakerSteps {
    int count = 0;
    float step = 0;
};
BreakerSteps breakerSteps(float timeStep);

// A swarm: particles (mesh vertices: position, velocity in normal) moved by
// emitters under a law, their velocity damped by `damping` per second. The
// position moves by the velocity before damping, or after it when
// moveWithDampedVelocity is set.
struct SwarmMotion {
    SwirlPushLaw law;
    float damping = 0;
    bool moveWithDampedVelocity = false;
};

inline constexpr SwarmMotion kBreakerSwarm{kBreakerLaw, 0.75f, false};

// Moves one particle on by steps.count steps of steps.step seconds, each
// under every emitter in turn. A particle whose position or velocity stops
// being finite goes back where it was, at rest (to the origin when even that
// was not finite).
void moveSwarmParticle(MeshVertex& particle, std::span<const BreakerEmitter> emitters, const SwarmMotion& motion,
                       const BreakerSteps& steps);

// A point's depth along the camera direction, the sort key of its sprite; a
// NaN (broken camera or point) sorts nearest.
float spriteDepthKey(const Vec3& point);

// A particle's sprite size and angle from two numbers of the shared
// generator, u and u': size = jitter*u^2 + distanceScale*min(|position|^2,
// distanceCap) + base into basePosition.x, the angle (u' - 0.5)*2*20 degrees
// into basePosition.y.
struct SpriteSizing {
    float jitter = 3.0f;
    float distanceScale = 0.01f;
    float distanceCap = 10000.0f;
    float base = 5.0f;
};

inline constexpr SpriteSizing kBreakerSpriteSizing{};

void sizeSwarmSprite(MeshVertex& particle, const SpriteSizing& sizing);

// How the sorted sprites of a swarm look. A particle of size s (its
// basePosition.x) is a quad of half size (particleWidth*s, s) turned by its
// basePosition.y degrees, colour white, alpha particleAlpha/s*alphaScale;
// emitter e a quad of its half size turned by e*emitterTurn degrees, colour
// (1.0, 0.8, 0.5), alpha emitterAlpha.
struct SwarmLook {
    float particleWidth = 1.0f;
    float particleAlpha = 1.0f;
    float alphaScale = 1.0f;
    float emitterAlpha = 1.0f;
    float emitterTurn = 0.0f;
};

// Draws the sprites in their order between beginBillboards and
// endBillboards, particles with particleTexture and emitters with
// distorTexture (bound on entry; rebound only when the kind of sprite
// changes). Null textures draw untextured.
void drawSwarmSprites(const std::vector<BreakerSprite>& sprites, const Mesh* particles,
                      std::span<const BreakerEmitter> emitters, const Texture* particleTexture,
                      const Texture* distorTexture, const SwarmLook& look);

// The whole sprite pass of a swarm: reads textureParticle and
// textureDistor, then between beginBillboards and endBillboards draws the
// sorted sprites (drawSwarmSprites) alpha-blended (GL_SRC_ALPHA,
// GL_ONE_MINUS_SRC_ALPHA), depth-tested without depth writes; leaves texture
// 0 bound and blending on.
void drawSwarm(Effect& effect, const std::vector<BreakerSprite>& sprites, const Mesh* particles,
               std::span<const BreakerEmitter> emitters, const SwarmLook& look);

class breaker : public Effect {
public:
    // Runs the script once at time 0 (the common preamble); nothing else.
    void prepare() override;

    // Moves the particles on by timeStep and draws them (and the emitters
    // when drawBreakerParticles is set), then copies the frame into
    // `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

private:
    std::vector<BreakerSprite> sprites_;  // this frame's draw order; keeps its capacity
};
