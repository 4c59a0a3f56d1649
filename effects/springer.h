// The springer effect: a mass-spring tube trailing a swung, twisted driven
// tube, with flared trumpet copies around it and a particle swarm.
//
// Owns the springer class (kind "springer"): through SpringerBody the driven
// and the simulated tube (64-segment tapered box tubes, x over [-16, 16])
// with one zero-length anchor spring per vertex and three edge springs per
// triangle of the simulated tube (effects/spring_tube.h), and the trumpet (8
// segments, size (64, 0.5, 2), flaring as (|x|/32 + 1)^9).
//
// Rules:
// - prepare builds the meshes and springs and seeds the shared generator
//   with 123; it does not run the script.
// - Render runs the script, reads the camera block, then runs the script a
//   second time (so `frame` grows by 2 per render), and the simulation: 1
//   to 16 sub-steps of 0.01 s from the demo time.
// - Then it reads, in this order: numLights, backNum, meshNormalInv [0] and
//   [1]; per light lightPos [i], lightColor [i] and per object k (0: the
//   simulated tube, 1: the trumpet) meshMaterial [k], then per copy
//   meshPos, meshCen, meshRot, meshSca [k]; per light again lightPos,
//   lightColor, lightTexture [i] and lightSize for the light sprites;
//   meshParticles, textureParticle, textureDistor; textureOut. A missing one
//   stops the demo.
// - The backNum trumpet copies turn evenly about z (c/backNum of a turn),
//   each with small random offsets that are the same every frame (reseeded
//   with 123 before the copies). backNum 0 draws no trumpet; numLights is
//   held to kMaxSpringLights and backNum to kMaxSpringCopies.
// - Particles: the first half of meshParticles' vertices circle 52
//   attractors at 0.4 times every 20th driven vertex: pushed out when nearer
//   than about 6.3 units, pulled in beyond, the pull growing with distance up
//   to kSpringerMaxReach (so the swarm holds together and stays stable);
//   attractor sprites of half size kSpringerAttractorHalfSize.
// - The head/heading/speed state is process-wide and shared with every other
//   springer; the tubes, springs and particles carry over from frame to
//   frame and are never reset.
// - GL state changed here is restored before the textureOut copy.
#pragma once
#include <vector>

#include "effects/breaker.h"
#include "effects/spring_tube.h"
#include "script/effect.h"

// The attractor sprites' half size.
inline constexpr float kSpringerAttractorHalfSize = 0.5f;
// The largest force factor of an attractor (|d|^2/100, reached 20 units away).
inline constexpr float kSpringerMaxReach = 4.0f;

class springer : public Effect {
public:
    void prepare() override;

    // Advances the tubes, draws them and the trumpet copies, the light
    // sprites and the swarm, then copies the frame into `textureOut` when
    // that name is not empty.
    void render(float time, float timeStep) override;

    SpringerBody& body() { return body_; }
    const Mesh& trumpet() const { return trumpet_; }
    int lastSubSteps() const { return lastSubSteps_; }

private:
    SpringerBody body_;
    Mesh trumpet_;
    std::vector<BreakerSprite> sprites_;
    int lastSubSteps_ = 0;
};
