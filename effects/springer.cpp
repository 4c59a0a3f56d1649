/*
 * Runs the springer effect each render: advances the shared-state SpringerBody from demo time,
 * then hands the simulated tube, the trumpet with its placement function, the driven tube and a
 * fixed swarm setup to drawSpringFrame. The trumpet is a short 8-segment box tube flared by a
 * positive taper slope. GL attributes are pushed before drawing and popped before the output copy,
 * including when the second script run fails.
 */
#include "effects/springer.h"

#include <algorithm>

#include "effects/material_mesh.h"
#include "effects/spring_scene.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "script/builtins.h"

namespace {

// Copy c of backNum trumpets: raised, turned evenly about z around a pivot
// 5 below, each with a little random lift and twist.
void placeTrumpet(Placement& placement, int c, int copies) {
    addComponents(placement.position, 0.0f, 5.0f, 0.0f);
    // Each copy draws three random numbers in a fixed order, so after a reseed the copies get the
    // same offsets every frame.
    placement.centre.y += static_cast<float>(nextRandom()) * 7.629627e-6f - 5.0f;
    const float u1 = static_cast<float>(nextRandom()) * kRandomScale;
    // Example: with 4 copies, copy 1 turns 90 degrees plus 5*u1.
    placement.rotation.z += static_cast<float>(c) / static_cast<float>(copies) * 360.0f + 5.0f * u1;
    const float u2 = static_cast<float>(nextRandom()) * kRandomScale;
    // The y turn grows by 0.75 per copy on top of the random part.
    placement.rotation.y += u2 + 0.75f * static_cast<float>(c);
    scaleComponents(placement.scale, 5.0f, 0.2f, 1.0f);
}

const SpringSwarm kSwarm = [] {
    SpringSwarm swarm;
    // Pushed out near an attractor, pulled in far from it.
    swarm.motion = {{false, kSpringerMaxReach, 0.001f, -0.025f, -0.01f}, 0.95f, true};
    // reseed is false here, while springy's swarm sets it to true.
    swarm.reseed = false;
    swarm.emitterHalfSize = kSpringerAttractorHalfSize;
    swarm.sizeJitter = 0.1f;
    swarm.distanceScale = 0.0005f;
    swarm.distanceCap = 10000.0f;
    swarm.sizeFromCamera = false;
    swarm.sizeBase = 2.0f;
    swarm.particleAlpha = 0.15f;
    return swarm;
}();

}  // namespace

void springer::prepare() {
    body_.build();
    buildBoxTube(trumpet_, 8, 16.0f, 1.0f, 4, 4, {64.0f, 0.5f, 2.0f});
    // A positive slope widens the tube away from x = 0, the opposite of the spring tube's negative
    // slope.
    taperBoxTube(trumpet_, 0.03125f, 9);
    // Seeded after the meshes are built.
    seedRandom(123);
}

void springer::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    resetPhongParams();
    glDisable(GL_CULL_FACE);
    if (!runFrameScript(time, timeStep)) {
        // Pops the attributes pushed above so a failed second script run leaves GL state as it
        // was.
        glPopAttrib();
        return;
    }

    // [SECTION] Simulation
    lastSubSteps_ = body_.advance(springerDriveState(), time, timeStep, start);

    // [SECTION] Lit tubes, light sprites, swarm
    drawSpringFrame(*this, {&body_.simulated(), &trumpet_, placeTrumpet, &body_.driven(), &kSwarm}, timeStep, sprites_);

    glPopAttrib();
    copyToTextureOut();
}
