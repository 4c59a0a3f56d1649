/*
 * Runs the springy effect each render: advances the SpringyBody from the time since the effect's
 * start, then passes the soft tube, the small tube with its fanned placement, the hidden driver
 * and the swarm setup to drawSpringFrame. Unlike springer, the script runs once per render, and
 * the drive time starts at zero with the effect. GL attributes are pushed before drawing and
 * popped before the output copy.
 */
#include "effects/springy.h"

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

// Copy c of the small tube: stepped along z, fanned about a pivot below it,
// stretched into a long thin blade.
void placeSmallTube(Placement& placement, int c, int /*copies*/) {
    const float fc = static_cast<float>(c);
    // Example: copy 2 sits 2.5 along z, and its fan angle is 60*2 + 45 = 165 degrees plus the
    // random part.
    addComponents(placement.position, 0.0f, -3.5f, 1.25f * fc);
    addComponents(placement.centre, 0.0f, 3.5f, 0.0f);
    const float r1 = static_cast<float>(nextRandom());
    // Two draws per copy, r1 then r2, keep the sequence aligned from copy to copy after a reseed.
    const float r2 = static_cast<float>(nextRandom());
    addComponents(placement.rotation, 0.0f, 3.0f * r2 / 32767.0f, 60.0f * fc + 12.0f * r1 / 32767.0f + 45.0f);
    scaleComponents(placement.scale, 15.0f, 0.2f, 1.0f);
}

const SpringSwarm kSwarm = [] {
    SpringSwarm swarm;
    swarm.motion = {{true, 0.0f, 0.01f, 0.02f, 0.025f}, 0.95f, false};
    // The swarm is reseeded on each render, unlike springer's.
    swarm.reseed = true;
    swarm.emitterHalfSize = kSpringyEmitterHalfSize;
    swarm.sizeJitter = 0.1f;
    swarm.distanceScale = 0.005f;
    swarm.distanceCap = 1000.0f;
    swarm.sizeFromCamera = true;
    swarm.sizeBase = 2.0f;
    swarm.particleAlpha = 1.0f;
    return swarm;
}();

}  // namespace

void springy::prepare() {
    body_.build();
    // Unit size and no taper, so the per-copy scale alone stretches it into a blade.
    buildBoxTube(smallTube_, 8, 5.0f, 1.0f, 4, 4, {1.0f, 1.0f, 1.0f});
}

void springy::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    resetPhongParams();
    glDisable(GL_CULL_FACE);

    // [SECTION] Simulation
    lastSubSteps_ = body_.advance(springyDriveState(), time - start, timeStep);

    // [SECTION] Lit tubes, flares, particles
    drawSpringFrame(*this, {&body_.soft(), &smallTube_, placeSmallTube, &body_.driver(), &kSwarm}, timeStep, sprites_);

    glPopAttrib();
    copyToTextureOut();
}
