// The `text` effect: a string of 3D letters flying along a curve.
//
// Every character is a glyph mesh of one of the two timeline glyph sets
// (g_glyphMeshes, script/timeline.h). The characters follow the path
// `textMove` one after another, each `textSpacing` seconds behind the one
// before; each may turn to face along the path (`textRotateZ`) and tilt by
// its climb (`textRotateY`), wobbles by up to kMaxTextOffsets curve-driven
// offsets, and is lit once per light with `meshMaterial` through the
// "phong with specular map" pair. A glowing sprite is then drawn at each
// light, twice for double additive brightness.
//
// Rules:
// - Parameters are read from the script every render, in the order they are
//   used; a missing one ends the demo with the run-time effect error.
// - A character without a glyph (space, control codes, 127 and every byte of
//   128 and above) draws nothing but still takes its place in the sequence.
// - On an open path a character shows only while its path time lies strictly
//   between 0 and the path's last key time; on a closed path always. An
//   empty path (no keys) shows no character.
// - GL state changed here is restored before the `textureOut` copy; the
//   shared Camera is left as the script set it.
// - No prepare step.
#pragma once
#include <string>

#include "script/effect.h"

// Wobble offsets an effect may use (`numTextOfs` is limited to this).
inline constexpr int kMaxTextOffsets = 10;
// The longest text drawn; longer texts are cut.
inline constexpr size_t kMaxTextLength = 4095;

class text : public Effect {
public:
    // Draws the letters and the light sprites at demo time `time`, then
    // copies the frame into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;

private:
    std::string text_;  // the string drawn, refreshed from the script every render
};
