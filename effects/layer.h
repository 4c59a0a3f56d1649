// The layer effect: the 2D/2.5D compositor. Every render stacks the script's
// layers, textured quads, onto the picture already in the frame buffer.
//
// Owns the layer class (kind "layer") and the registry texture "midTexture"
// (render size, GL_RGBA; created by prepare, reused when it exists).
//
// Each layer is first drawn, with its own transform and corners, into the
// shared float render target (gfx/render_target.h) as its plain image; it
// is then composited over "midTexture", a copy of the screen taken just
// before the layer, with the layer's colour and opacity:
//   mode 0  alpha blending (source alpha, one minus source alpha);
//   mode 1  multiply, 2 screen, 3 add, 4 subtract (the blend program pairs);
//   other   nothing is composited (the layer only reaches the target).
//
// Rules:
// - Script variables, read every render in this order: numLayers,
//   clearScreen (int); cameraPos, cameraLookAt (vec3, written into g_camera
//   every render); then per layer i: layerPos, layerScale, layerRot,
//   layerBL, layerBR, layerTL, layerTR (vec3 arrays), layerBlendMode (int
//   array), layerColor (vec3 array), layerAlpha (float array), layerClear
//   (int array), layerTexture (texture, name i; a string gives its text for
//   every layer), layer3D (int array); finally textureOut. A missing one, or
//   an array shorter than numLayers, stops the demo with the getters'
//   message.
// - Orientation, which scripts plan for: the target is composited upside
//   down, so on screen corner y counts downwards while layerPos y (negated)
//   and the layer's image count upwards; the quad samples the image mirrored
//   left to right (texture u 1 at layerBL). Image files come out upright, a
//   frame buffer copy ("back", "midTexture") upside down. Modes 1 to 4 also
//   draw the screen copy upside down, so each such layer turns the picture
//   below it over; mode 0 keeps it upright.
// - Blending is off at the start of a render; after a mode 0 layer it stays
//   on for the later layers of the render, so a later mode 1 to 4 result is
//   blended over the screen by the alpha its program writes.
// - "midTexture" is copied before layerClear clears the screen, and modes 0
//   to 4 repaint the whole screen from it: layerClear only shows under a
//   layer whose mode composites nothing.
// - With layer3D 0 the corners are normalised device coordinates of the
//   target (-1 to 1); otherwise they are placed with the camera (applyCamera).
// - A layerTexture naming no texture draws the quad untextured: a flat layer
//   of its colour.
// - Leaves enables, blend function, clear colour, current colour and
//   viewport as it found them, framebuffer 0 bound, texture unit 0 active;
//   after a layer all matrices are identity.
#pragma once
#include "script/effect.h"

class layer : public Effect {
public:
    // Creates "midTexture" at the render size (GL_RGBA) unless it exists.
    void prepare() override;

    // Composites the layers over the frame buffer, then copies the frame
    // buffer into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;

private:
    // Draws layer `index` into the float target and composites it.
    // `lastLayer`: the render's last layer, whose "midTexture" copy outlives
    // the render; `fullViewport`: the viewport is the render size;
    // `confinable`: besides, no scissor is set, so a mode 0 layer may keep
    // its passes to its quad's bounds.
    void drawLayer(int index, bool lastLayer, bool fullViewport, bool confinable);
};
