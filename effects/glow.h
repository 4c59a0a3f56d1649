// The glow effect: a full-screen post-process that lifts the bright parts of
// a picture into a soft halo around them.
//
// Owns the glow class (kind "glow"). It has no geometry and no prepare: every
// render takes the input picture (the current screen, or the texture named
// by `textureIn`), bright-passes it into the shared 256 x 256 "glow"
// texture, blurs that by repeated additive, offset redraws, and composites
// picture and glow with the exponential sum program pair.
//
// Rules:
// - Script variables, read every render in this order: limitSub, limitMul,
//   limitExp (floats), textureIn (texture or string), glowFactor (float),
//   loops (int; 6 when the variable is no int), blurSize, expScreen,
//   expGlow, mulScreen, mulGlow (floats), textureOut. A missing one stops
//   the demo with the getters' message.
// - Every blur iteration redraws the glow upside down, so an odd `loops`
//   composites it mirrored; the default 6 keeps it upright.
// - The bright pass and the blur overwrite the lower-left 256 x 256 pixels of
//   the frame buffer; with a named textureIn the screen that was there is
//   lost, the finished picture being that texture plus its glow.
// - Uses the registry textures "screen" and "glow" (start-up textures); a
//   textureIn naming no texture samples as black.
// - Leaves blending, depth test, 2D texturing, blend function, clear colour
//   and the current colour as it found them; the texture matrix and the
//   other matrices are identity afterwards, the viewport the render size.
#pragma once
#include "script/effect.h"

class glow : public Effect {
public:
    // Draws the picture with its glow over the whole render-size viewport,
    // then copies the frame buffer into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;
};
