// Meshes lit through the "phong with specular map" pair, one pass per light
// with a Material, and the flare sprites at the lights: what sorver,
// projectioner and text share (and the tube effects to come).
//
// Rules:
// - Several lights are passes: the first opaque, every later one added.
// - A light reaches the programs in eye space: (light - camera position, 0)
//   through the camera's view matrix, so the camera must be applied first.
// - drawMaterialTriangles sends per corner the tangent as the colour (alpha
//   0, the vertex program reads it there), the texture set the triangle's
//   seam flags choose (set 0 for meshes without seams), the normal and the
//   position.
// - drawLightFlares reads lightPos [l], lightColor [l], lightTexture [l] and
//   lightSize per light, in that order, and draws each flare twice (so its
//   additive brightness doubles) with GL_SRC_ALPHA, GL_ONE, depth-tested
//   without depth writes; an unknown texture name draws it untextured.
//   Blending is left on.
#pragma once
#include "gfx/mesh.h"
#include "gfx/vecmath.h"
#include "script/effect.h"

// A world-space light position in eye space, w 0.
Vec4 eyeSpaceLight(const Vec3& lightPos);

// Light l of a pass per light: its colour and eye-space position.
struct LightPass {
    Vec3 colour;
    Vec4 eyePosition;
};

// Starts the pass of light l: reads lightPos [l] and lightColor [l]; light
// 0 draws opaque, every later light adds (GL_ONE, GL_ONE) onto the ones
// before.
LightPass beginLightPass(Effect& effect, int l);

// The triangles of mesh in one GL_TRIANGLES batch (see the rules).
void drawMaterialTriangles(const Mesh& mesh);

// The flares of the first numLights lights (see the rules).
void drawLightFlares(Effect& effect, int numLights);
