// What springy and springer draw alike: the lit tubes (one pass per light,
// each object with its Material and its copies) and the particle swarm
// circling points taken from the driver tube.
//
// Rules:
// - drawLitObjects reads per light lightPos [l], lightColor [l], then per
//   object k meshMaterial [k] and, per copy, meshPos, meshCen, meshRot,
//   meshSca [k]. Light 0 draws opaque, later lights add (GL_ONE, GL_ONE).
//   Before the copies of any object but the first the shared generator is
//   reseeded with 123, so the copies' random turns are the same every frame
//   and for every light. A meshMaterial that is no material draws with an
//   all-zero one.
// - runSpringSwarm reads meshParticles, then (after moving the particles)
//   textureParticle and textureDistor. Particles are the first half of the
//   particle mesh's vertices (a one-vertex mesh has none), at most
//   kBreakerMaxParticles; emitters sit at 0.4 times every 20th driver
//   vertex. The particles move by the frame's step split as breaker splits
//   it: a step that is not positive moves nothing (a seek backwards leaves
//   the swarm as it was), a long one moves it by at most
//   kBreakerMaxFrameTime. Sprites are drawn farthest first.
// - Both leave blending on and depth writes as the billboards leave them;
//   the callers restore GL state with glPushAttrib/glPopAttrib.
#pragma once
#include <vector>

#include "effects/breaker.h"
#include "gfx/camera.h"
#include "gfx/mesh.h"
#include "script/effect.h"

// Lights one effect draws; a larger numLights draws this many.
inline constexpr int kMaxSpringLights = 64;
// Copies of an object; a larger count draws this many.
inline constexpr int kMaxSpringCopies = 256;

// One lit object: its mesh, how many copies (at most kMaxSpringCopies) and
// how a copy's placement is changed (null: unchanged).
struct SpringObject {
    const Mesh* mesh = nullptr;
    int copies = 1;
    void (*placeCopy)(Placement& placement, int copy, int copies) = nullptr;
};

void drawLitObjects(Effect& effect, int numLights, const std::vector<SpringObject>& objects);

// How a spring swarm moves and looks. Sprite size = sizeJitter*u^2 +
// distanceScale*min(|position - reference|^2, distanceCap) + sizeBase with
// u uniform in [0, 1] and reference the camera (sizeFromCamera) or the
// origin; angle 180 + 40*(u' - 0.5) degrees.
struct SpringSwarm {
    SwarmMotion motion;
    bool reseed = false;  // reseed with 123 and give emitters random strengths 1 ... 1.1
    float emitterHalfSize = 0.0f;
    float sizeJitter = 0.0f;
    float distanceScale = 0.0f;
    float distanceCap = 0.0f;
    bool sizeFromCamera = false;
    float sizeBase = 0.0f;
    float particleAlpha = 1.0f;  // sprite alpha = particleAlpha / size
};

// The emitters of a driver tube: one at 0.4 times every 20th vertex; strengths
// drawn from the generator when withStrengths, else 1.
std::vector<BreakerEmitter> springEmitters(const Mesh& driver, float halfSize, bool withStrengths);

// Moves, sorts and draws the swarm (see the rules); sprites is scratch.
void runSpringSwarm(Effect& effect, const Mesh& driver, const SpringSwarm& swarm, float timeStep,
                    std::vector<BreakerSprite>& sprites);

// A frame of springy or springer after its simulation step.
struct SpringFrame {
    Mesh* tube = nullptr;    // object 0, drawn once
    Mesh* copied = nullptr;  // object 1, drawn backNum times
    void (*placeCopy)(Placement& placement, int copy, int copies) = nullptr;
    const Mesh* driver = nullptr;  // where the swarm's emitters sit
    const SpringSwarm* swarm = nullptr;
};

// Reads numLights (at most kMaxSpringLights), backNum and meshNormalInv [0],
// [1] in that order; rebuilds both objects' normals; draws them lit
// through "phong with specular map" (drawLitObjects), then the light
// flares, then the swarm.
void drawSpringFrame(Effect& effect, const SpringFrame& frame, float timeStep, std::vector<BreakerSprite>& sprites);
