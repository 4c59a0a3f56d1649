// The ring of sub-frame textures behind the temporally blurred effects
// (meshi, twist, cubetube): render-size textures "meshiAccum0" ... shared
// by name between the kinds, one ring index per kind, and the composite
// that adds the whole ring onto a frame buffer with a tint that may run
// from the ring's first slot to its last.
//
// Rules:
// - Ring textures are made black at the render size (get-or-create by
//   name, so every kind writes the same textures).
// - Each kind keeps its own index (starting at -1); advancing it wraps to 0
//   at the ring size, and an index left beyond a smaller ring (another
//   instance with a larger ring) wraps to 0 too, so no texture outside the
//   ring is ever written or read.
// - Sizes are limited to kMaxRingTextures textures and kMaxRingSubFrames
//   sub-frames per render.
// - composeRing leaves blending on (GL_SRC_ALPHA, GL_ONE), depth test off,
//   2D texturing on, the matrices identity, the last ring texture bound;
//   the caller restores state. With the float target it leaves frame
//   buffer 0 bound.
#pragma once
#include <string>

#include "gfx/vecmath.h"

// Ring textures one effect keeps at most (each a render-size RGBA texture).
inline constexpr int kMaxRingTextures = 32;
// Sub-frames one render draws at most.
inline constexpr int kMaxRingSubFrames = 64;
// The spread of one frame's sub-frames in script time, seconds.
inline constexpr float kRingSubFrameSpan = 0.05f;

// "meshiAccum<index>".
std::string ringTextureName(int index);

// accumNum limited to 1 ... kMaxRingTextures.
int ringSizeOf(int accumNum);

// accumTimes limited to 0 ... kMaxRingSubFrames.
int subFrameCountOf(int accumTimes);

// Creates (or finds) ring textures 0 ... size - 1.
void createRingTextures(int size);

// Steps index to the next slot of a ring of `size`: 0 after the last one,
// and 0 from anything outside 0 ... size - 1. Returns the new index.
int advanceRingIndex(int& index, int size);

// Script time of sub-frame k of count: time + k / count * kRingSubFrameSpan.
float subFrameTime(float time, int k, int count);

// The colour and weight ring slot i is added with: first + (last - first) *
// i / (size - 1), the first's for a ring of one.
struct RingTint {
    Vec4 first;
    Vec4 last;
};

// Plain average: every slot white with weight 1 / size.
RingTint averageRingTint(int size);

Vec4 ringSlotColour(const RingTint& tint, int slot, int size);

// How the composite treats the frame buffer it draws onto.
struct RingCompose {
    bool use16 = false;       // sum in the float target, which then replaces frame buffer 0
    bool clearFirst = false;  // clear the bound frame buffer before the sum (always when use16)
};

// Adds ring textures 0 ... size - 1 (a missing one is skipped) onto the
// bound frame buffer, or through the float render target (see the rules).
void composeRing(int size, const RingTint& tint, const RingCompose& how);
