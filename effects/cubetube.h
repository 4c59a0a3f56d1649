// The cubetube effect: a box tube stretched along x and bent every
// sub-frame by the music (its own three formulas and a smoothed energy),
// lit per pixel by any number of lights with a Material, with flares at the
// lights and a swirl of sprite particles pulled by emitter points on the
// tube itself; blurred over time through the shared ring of "meshiAccum"
// textures, composed with a tint from orange (first slot) to blue (last).
//
// Owns the cubetube class (kind "cubetube"), its tube (96 segments, 4 + 4
// points a side, x remapped to signedPow(4x, 4) so it spans -16 ... 16 with
// a steep middle), the "cubetubeBack" texture (made, never used), and the
// process-wide cubetube ring index, smoothed spectrum (cubetubeSpectrum())
// and energy (cubetubeEnergy()).
//
// Rules:
// - Script variables: accumNum (int) once in prepare. Every render:
//   accumTimes (1 when it is no int), use16 (ints, before any sub-frame
//   runs the script). Per sub-frame: backColor (vec3, before the script
//   runs, so it is the previous run's), then the camera block, mode,
//   meshNormalInv [0], numLights (ints); per light lightPos [l],
//   lightColor [l] and meshMaterial [0], meshPos, meshCen, meshRot,
//   meshSca [0]; the flares' lightPos, lightColor, lightTexture [l],
//   lightSize (effects/material_mesh.h); meshParticles (mesh),
//   textureParticle, textureDistor; finally textureOut. A missing one
//   stops the demo with the getters' message.
// - Each sub-frame steps the spectrum once (effects/smoothed_spectrum.h)
//   and the energy E += (sum of the first 1024 filtered bins - E) * 0.02.
//   The formulas read smoothed bins; bins past the filtered ones (the ends
//   of the long tube in modes 1 and 2 reach them) stay 0.
// - mode 0, 1, 2 pick a formula (cubetubeShape); another mode leaves the
//   tube as it was. Normals are rebuilt every sub-frame.
// - numLights is limited to kMaxCubetubeLights; light 0 draws opaque, every
//   later one adds. A meshMaterial that is no material draws with an
//   all-zero one.
// - Particles: the shared generator is reseeded with 123 every sub-frame.
//   Emitter e (m = tube vertices / 15 of them, 103 for this tube) sits at
//   tube vertex 15 e, as the tube's positions are (before the placement);
//   one that is not finite neither pulls nor is drawn. The particles are the
//   vertices 0, 5, 10 ... below vertexCount / 5 of meshParticles (at most
//   kMaxCubetubeParticles of them); the others are neither moved nor drawn.
//   Each sub-frame moves them on by the frame's time step with the splitting
//   and bounds of effects/breaker.h (long steps split, at most a quarter
//   second per sub-frame, none for a negative or broken step, a particle
//   that stops being finite put back at rest), so the swarm stays finite
//   after any jump in time.
// - Emitter sprites have the half size kCubetubeEmitterHalfSize.
// - The composite clears the bound frame buffer (or, with use16, the float
//   target, then frame buffer 0, which is left bound) and adds ring slot i
//   with colour (1 - a, 0.5, a) and weight 2 / accumNum, a = i / (accumNum -
//   1); a ring of one takes a = 0.
// - Enables, blend function, depth mask, clear colour, current colour and
//   the viewport are restored; unit 0 is left active, the matrices
//   identity.
#pragma once
#include <vector>

#include "effects/breaker.h"
#include "effects/smoothed_spectrum.h"
#include "gfx/mesh.h"
#include "gfx/vecmath.h"
#include "script/effect.h"

// Lights one cubetube draws; a larger numLights draws this many.
inline constexpr int kMaxCubetubeLights = 64;
// Particles one sub-frame moves and draws at most (vertices 0, 5, 10 ...).
inline constexpr int kMaxCubetubeParticles = 16384;
// The half size of an emitter sprite: the middle of breaker's emitter range.
inline constexpr float kCubetubeEmitterHalfSize = 1.6f;

SmoothedSpectrum& cubetubeSpectrum();
// The smoothed energy of every cubetube, kept for the whole run.
float& cubetubeEnergy();
// One energy step from the spectrum's filtered bins.
void stepCubetubeEnergy(float& energy, const SmoothedSpectrum& spectrum);

// The process-wide cubetube ring index (-1 before the first sub-frame).
int cubetubeRingIndex();

// The x of a tube rest point after the remap: signedPow(4x, 4).
float cubetubeRemap(float x);

// Where a remapped rest point goes under formula `mode` at script time t
// with the smoothed spectrum and energy E. False for a mode without a
// formula (position is left alone).
bool cubetubeShape(int mode, const Vec3& rest, float t, const SmoothedSpectrum& spectrum, float energy, Vec3& position);

class cubetube : public Effect {
public:
    // Builds and remaps the tube, runs the script at time 0, reads
    // accumNum and makes the ring and "cubetubeBack".
    void prepare() override;

    // Draws the sub-frames into the ring and composes it, then copies the
    // frame into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

    const Mesh& tube() const { return tube_; }

private:
    // Sub-frame k of count; false when the script failed (tests only).
    bool drawSubFrame(float time, float timeStep, int k, int count);
    void drawTube();
    void drawParticles(float timeStep);

    Mesh tube_;
    int accumNum_ = 1;
    std::vector<BreakerSprite> sprites_;  // one sub-frame's draw order; keeps its capacity
};
