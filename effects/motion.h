// The motion effect: the face mask morphing between its open and closed
// shapes ("naamari_meta_open.lwo" and "naamari_meta_close2.lwo"), twisted by
// a time- and position-dependent angle, lit through the plain "phong" pair
// and blurred along its own screen motion.
//
// Owns the motion class (kind "motion"), its three meshes (morph sources A
// (open) and B (closed), and the working mesh that is drawn), the projected
// vertex positions of its last velocity pass, and the process-wide toggle
// that picks which of "motionVelocity0" / "motionVelocity1" a velocity pass
// writes.
//
// Every render: two velocity passes, at t - motionTimeStep and at t, each
// running the script, shaping the mesh and drawing each vertex's screen
// motion since the pass before (encoded around 0.5 grey) with the "motion
// vector" pair; one lit colour pass of the mesh of the second pass into
// "motionRGB"; and one full-screen "motion blur" quad that smears the
// colour picture along the longer of the two motions. The result replaces
// whatever the frame buffer held.
//
// Rules:
// - Script variables, in this order: use16 and motionTimeStep (before the
//   passes run the script; use16 changes nothing); per velocity pass after
//   its script run: the camera block, animFactor, twistAxis, twistPow,
//   twistY, twistTimeY, twistMulY, twistX, twistTimeX, twistMulX, meshPos,
//   meshCen, meshRot, meshSca, motionVelocityScale; then backColor, the
//   phong set-up of effects/phong_mesh.h (meshSpec ... textureMeshBumpHeight),
//   motionBlurScale and textureOut. A missing one stops the demo with the
//   getters' message.
// - The twist angle is sin(x * twistX + twistTimeX * T) * twistMulX +
//   sin(y * twistY + twistTimeY * T) * twistMulY on the morphed position,
//   raised to twistPow keeping its sign, turning the vertex about twistAxis
//   (taken as unit length). An angle of 0 stays 0 whatever twistPow, and an
//   angle that comes out infinite or NaN counts as 0.
// - A non-finite motionTimeStep counts as 0 (both passes at t).
// - motionBlurScale as a vector is fragment environment 0 of the blur as it
//   stands (x first sample, y step); a plain float is the blur length: the
//   16 samples then run from the pixel to that length (x 0, y length / 15).
// - Screen motion is measured in clip coordinates without the division by
//   w, from the previous velocity pass of this effect (the last one of the
//   frame before for the first pass); the very first pass sees no motion.
// - Morph sources of differing vertex counts morph where both have the
//   vertex; a vertex only one of them has takes that shape's position.
// - Enables, blend and depth functions, clear colour and current colour are
//   restored; unit 0 is left active, the matrices identity, the programs
//   unbound.
#pragma once
#include <vector>

#include "datapack/demo_files.h"
#include "gfx/mesh.h"
#include "script/effect.h"

class motion : public Effect {
public:
    // Loads the open shape (A), the closed shape (B) and the working mesh
    // (the open shape again); a missing file leaves that mesh empty. Runs
    // the script at time 0 and creates "motionVelocity0", "motionVelocity1"
    // and "motionRGB" (render size, RGBA, black).
    void prepare() override;

    // The two velocity passes, the colour pass and the blur, then the copy
    // into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

private:
    // One velocity pass at script time `passTime`; false when the script
    // failed (tests only).
    bool velocityPass(float passTime, float motionTimeStep);
    // Morph and twist of the working mesh at script time `passTime`.
    void shapeMesh(float passTime);

    Mesh shapeA_;
    Mesh shapeB_;
    Mesh working_;
    std::vector<Vec3> previous_;  // projected positions of the last velocity pass
    bool havePrevious_ = false;
};
