// The sorver effect (kinds "sorver" and "sorverBreak", one class): solids of
// revolution generated from curves at load time, each morphing between two
// shapes, lit per pixel by any number of point lights through the "phong
// with specular map" pair with its own Material, with a flare at each light.
//
// Owns the sorver class and, through LatheObjects, its meshes (base, target
// and working shape per sorve; effects/lathe_objects.h).
//
// Rules:
// - prepare runs the script once at time 0 and builds the meshes from the
//   prepare variables (effects/lathe_objects.h lists them and their order).
// - Render reads, in this order: numSorves, the camera block (setCamera,
//   ...), numLights; per sorve sorveAnim [i], sorveNormalInv [i] (the
//   morph); per light lightPos [l], lightColor [l] and per sorve within it
//   sorveMaterial [i], sorvePos, sorveCen, sorveRot, sorveSca [i]; then per
//   light again lightPos, lightColor, lightTexture [l], lightSize for the
//   flares; textureOut. A missing one stops the demo.
// - numSorves is limited to the number prepare built; numLights to
//   kMaxSorverLights (each light is one pass over every sorve). numLights 0
//   draws neither solids nor flares.
// - Light 0 draws opaque, every later light adds (GL_ONE, GL_ONE). The
//   flare of a light is drawn twice, doubling its additive brightness.
// - A sorveMaterial that is no material draws with an all-zero one.
// - GL state changed here is restored before the textureOut copy; the
//   projection and modelview are the camera's, the shared Camera as the
//   script set it.
#pragma once
#include "effects/lathe_objects.h"
#include "script/effect.h"

// Lights one sorver draws; a larger numLights draws this many.
inline constexpr int kMaxSorverLights = 64;

class sorver : public Effect {
public:
    // Runs the script at time 0 and builds the lathe meshes.
    void prepare() override;

    // Morphs, draws the lit solids and the flares at demo time `time`, then
    // copies the frame into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;

    const LatheObjects& objects() const { return objects_; }

private:
    LatheObjects objects_;
};
