// Shadow maps: fixed-function depth-texture shadows for up to four lights.
//
// Owns g_shadowMaps (the light matrices of each map and the texture units the
// last bindShadowMap set up). The depth textures themselves are the shared
// registry textures "shadowmap0".."shadowmap3" (renderHeight squared,
// GL_DEPTH_COMPONENT), created at start-up by createSharedTextures.
// Rules:
// - Per light: beginShadowPass, draw the casters, endShadowPass; then for the
//   receivers bindShadowMap, draw, unbindShadowMap.
// - The map side S is g_renderGeometry.renderHeight; the frame buffer must be at
//   least S x S. Viewports go back to the render size afterwards.
// - An index outside 0..3 names no map: the calls taking one do nothing.
// Needs a current GL context and fetched entry points.
#pragma once
#include "gfx/vecmath.h"

inline constexpr int kShadowMapCount = 4;

struct ShadowMaps {
    // The projection and modelview current when that map's pass began; they
    // stay until the next pass of the same index.
    Matrix shadowProjection[kShadowMapCount];
    Matrix shadowView[kShadowMapCount];
    // The highest texture unit the last bindShadowMap set generation up on.
    int shadowUnitCount = 0;
};

inline ShadowMaps g_shadowMaps;

// Starts rendering the casters of map `index` from the light. The caller has
// already loaded the light's projection and modelview (e.g. applyCamera with
// the camera at the light); they are remembered and pushed. Sets the S x S
// viewport, clears depth, culls back faces, depth-tests with GL_LEQUAL,
// masks alpha writes and enables polygon offset (1, 0).
void beginShadowPass(int index);

// Copies the depth of the lower-left S x S pixels into "shadowmap<index>",
// clears depth, restores the colour mask, polygon offset, culling (off, with
// the cull face left at GL_FRONT), both matrices (modelview current), the
// render-size viewport and GL_LEQUAL.
void endShadowPass(int index);

// Binds "shadowmap<index>" on the active unit and, on units highestUnit down
// to 0, generates eye-linear texture coordinates that are the light-space
// coordinates of map `index` (bias x projection x view) and clamps the bound
// texture's wrap (a negative highestUnit counts as 0). Call it while the receivers' camera modelview (without
// object transforms) is current. Leaves unit 0 active; the texture bound on
// unit 0 compares r against depth (GL_LESS) as intensity: 1 lit, 0 shadowed.
void bindShadowMap(int index, int highestUnit);

// Turns texture generation off on the units the last bindShadowMap used,
// leaves unit 0 active and disables the alpha test.
void unbindShadowMap();
