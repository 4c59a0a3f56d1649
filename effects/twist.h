// The twist effect: a generated box tube bent every sub-frame by one of
// three formulas driven by time and the music spectrum, lit through the
// plain "phong" pair, and blurred over time through the ring of
// "meshiAccum" textures it shares with meshi and cubetube.
//
// Owns the twist class (kind "twist"), its tube (48 segments, 4 + 4 points
// a side, unit size, so the rest shape lies in [-0.5, 0.5]), the
// process-wide twist ring index and the process-wide smoothed spectrum of
// every twist (twistSpectrum()).
//
// Rules:
// - Script variables: accumNum (int) once in prepare. Every render:
//   accumTimes (1 when it is no int), use16 (ints, before any sub-frame
//   runs the script). Per sub-frame: backColor (vec3, before the script
//   runs, so it is the previous run's), then after the run the camera
//   block, mode (int), specLow, specHigh (read, no effect), twistAxis,
//   twistPow, twistY, twistTimeY, twistMulY, twistX, twistTimeX, twistMulX
//   (read, no effect), the phong set-up of effects/phong_mesh.h (meshSpec
//   ... textureMeshBumpHeight), meshPos, meshCen, meshRot, meshSca; finally
//   textureOut. A missing one stops the demo with the getters' message.
// - Sub-frame k clears the bound frame buffer to (backColor, 0), steps the
//   twist ring index, runs the script at t + k / accumTimes * 0.05 (timeStep
//   0.05), updates the spectrum, bends the tube, draws it and copies the
//   frame into the ring texture of the index.
// - mode 0, 1 and 2 pick a formula (twistShape); any other mode leaves the
//   tube as the previous sub-frame left it. Normals are rebuilt in
//   sub-frame 0 only (with the winding; mode 1 turns them inwards) and
//   serve the later sub-frames of the render.
// - Ring size and sub-frame count are limited as in
//   effects/accumulation_ring.h; accumTimes 0 draws no sub-frame and the
//   composite shows the ring as it was.
// - The composite clears the bound frame buffer and adds the ring with
//   weight 1 / accumNum, so the effect replaces what was drawn before it;
//   with use16 the sum is made in the float target and drawn onto frame
//   buffer 0, which is then left bound.
// - Enables, blend function, clear colour, current colour and the viewport
//   are restored; unit 0 is left active, the matrices identity.
#pragma once
#include "effects/smoothed_spectrum.h"
#include "gfx/mesh.h"
#include "gfx/vecmath.h"
#include "script/effect.h"

// The one spectrum every twist reads and smooths, kept for the whole run.
SmoothedSpectrum& twistSpectrum();

// The process-wide twist ring index (-1 before the first sub-frame).
int twistRingIndex();

// The wave factor of the mode-1 formulas (twist and cubetube):
// 1 - 0.5 P(cos(sin(9 x + t))) + 2 P(sin(cos(5.6 x + t))), with P the
// sign-keeping twelfth power. Always within [0.25, 1.25].
float tubeWaveFactor(float x, float t);

// Where a rest-shape point goes under formula `mode` at script time t with
// raw spectrum S and smoothed G of spectrum. False for a mode without a
// formula (position is left alone).
bool twistShape(int mode, const Vec3& rest, float t, const SmoothedSpectrum& spectrum, Vec3& position);

class twist : public Effect {
public:
    // Builds the tube, runs the script at time 0, reads accumNum and makes
    // the ring textures.
    void prepare() override;

    // Draws the sub-frames into the ring and composes the ring, then copies
    // the frame into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

    const Mesh& tube() const { return tube_; }

private:
    // Sub-frame k of count; false when the script failed (tests only).
    bool drawSubFrame(float time, int k, int count);

    Mesh tube_;
    int accumNum_ = 1;
};
