// The springy effect: a soft tube trailing a hidden driver tube.
//
// Owns the springy class (kind "springy"): through SpringyBody the hidden
// driver tube R and the visible soft tube Q (64-segment tapered box tubes,
// x over [-16, 16]) with their anchor springs, and the small tube S (8
// segments, size (1, 1, 1)) drawn in a fanned row of copies. R is bent and
// swept procedurally; Q follows it vertex by vertex through damped springs
// in fixed 0.01 s sub-steps (effects/spring_tube.h). Q and the copies of S
// are lit per light with Materials, a flare marks each light, and a swarm
// of sprite particles circles emitters taken from R.
//
// Rules:
// - prepare builds the tubes without running the script.
// - Render reads, in this order: the camera block, numLights, backNum,
//   meshNormalInv [0] and [1]; per light lightPos [l], lightColor [l] and per
//   object m (0: Q, 1: S) meshMaterial [m], then per copy meshPos, meshCen,
//   meshRot, meshSca [m]; per light again lightPos, lightColor, lightTexture
//   [l] and lightSize for the flares; meshParticles, textureParticle,
//   textureDistor; textureOut. A missing one stops the demo.
// - The simulation runs before anything is read but the camera: tau is the
//   demo time minus the effect's start; 1 to 16 sub-steps per render.
// - Copy c of S sits 1.25 c further along z and fans out by 60 c + 45
//   degrees about its pivot 3.5 below, with a small random turn that is the
//   same every frame (the generator is reseeded with 123 before the copies).
//   backNum 0 draws Q only; numLights is held to kMaxSpringLights and backNum
//   to kMaxSpringCopies.
// - Particles: the first half of meshParticles' vertices, 52 emitters at 0.4
//   times every 20th vertex of R, strengths reseeded from 123 every render;
//   emitter sprites of half size kSpringyEmitterHalfSize.
// - The driver's smoothed state is process-wide and shared with every other
//   springy; Q's positions and velocities carry over from frame to frame.
// - GL state changed here is restored before the textureOut copy; the
//   projection and modelview are the camera's.
#pragma once
#include <vector>

#include "effects/breaker.h"
#include "effects/spring_tube.h"
#include "script/effect.h"

// The emitter sprites' half size.
inline constexpr float kSpringyEmitterHalfSize = 0.35f;

class springy : public Effect {
public:
    // Builds R, Q and S and Q's normals.
    void prepare() override;

    // Advances the soft tube, draws it, the copies of S, the flares and the
    // particles, then copies the frame into `textureOut` when that name is
    // not empty.
    void render(float time, float timeStep) override;

    SpringyBody& body() { return body_; }
    const Mesh& smallTube() const { return smallTube_; }
    // How many sub-steps the last render ran.
    int lastSubSteps() const { return lastSubSteps_; }

private:
    SpringyBody body_;
    Mesh smallTube_;
    std::vector<BreakerSprite> sprites_;
    int lastSubSteps_ = 0;
};
