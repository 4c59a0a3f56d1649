// The bumpheight effect: turns a picture into a bump texture at run time.
//
// Owns the bumpheight class (kind "bumpheight"). The input's luminance is
// taken as a height field; over the whole viewport it draws red and green =
// the horizontal and vertical luminance slopes around 0.5 and blue = the
// height, the layout the bump lookups of the phong programs read. The result
// is meant to be captured with `textureOut` and used as a bump map by a later
// effect.
//
// Rules:
// - Script variables, read every render in this order: textureIn, textureOut
//   (texture or string). A missing one stops the demo with the getters'
//   message.
// - An empty textureIn, or "screen", takes the current frame buffer (copied
//   into "screen" first); any other name samples that texture, and a name
//   not in the registry samples as black.
// - The slopes are sampled four output pixels (g_renderGeometry's output
//   size) either side; the input is clamped at its edges.
// - The result's alpha is 0: drawn later with alpha blending it shows nothing.
// - Enables, blend state and the current colour are restored before the
//   `textureOut` copy; the matrices are left at identity, texture unit 0
//   keeps the input bound. No prepare step.
#pragma once
#include "script/effect.h"

class bumpheight : public Effect {
public:
    // Draws the bump picture of the input over the viewport, then copies the
    // frame buffer into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;
};
