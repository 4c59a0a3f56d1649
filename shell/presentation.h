// Showing a rendered frame: the render-size picture is copied into the
// texture "screen" and drawn letterboxed into the window, so effects cost the
// same at any output resolution.
#pragma once

#include "gfx/render_geometry.h"

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window area the content fills: full width, with bars of
// (1 - output/content aspect) x height split between top and bottom; when
// the output is wider than the content, full height with bars of
// (1 - content/output aspect) x width left and right. The whole picture
// stays visible at any output aspect.
Viewport letterboxViewport(float outputAspect, const RenderGeometry& geometry);

// Starts a frame: render-size viewport, cleared colour and depth.
void beginFrame(const RenderGeometry& geometry);

// Copies the frame buffer into "screen" and draws it letterboxed into the
// window (output size), leaving identity matrices behind.
void presentFrame(float outputAspect, const RenderGeometry& geometry);

// The start-up progress bar: the whole window black with a grey track across
// its middle (x -0.6 .. 0.6, y -0.03 .. 0.03 of the window) filled white
// from the left by `done` (0 .. 1, clamped). Leaves identity matrices.
void drawLoadingBar(float done, const RenderGeometry& geometry);
