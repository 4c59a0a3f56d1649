// The spektrometri effect: the music's current spectrum drawn as
// anti-aliased grey line strips, several copies turned about the x axis,
// seen by a camera that closes in over the effect's life and backs away at
// the end. The frame is always copied into the shared texture "back" (never
// into textureOut), where compositing effects pick it up.
//
// Rules:
// - Reads, in this order: cameraLookAt, cameraPosition, cameraPositionMul,
//   cameraPositionMulDecrease, glenzBeatSpecLow, glenzBeatSpecHigh (read for
//   the script's sake, unused), kirkkaus, numRevol, scaleX, suuruus.
// - Writes the camera (g_camera) itself; the setCamera block is not used.
// - The back-away compares the global demo time with the effect's length,
//   so it happens when the demo time reaches the length, not the effect's
//   end: scripts plan for that.
// - The spectrum is all zeros when music is off; no prepare.
// - Leaves enables, depth function, line width and current colour as it
//   found them; projection and modelview are left as applyCamera set them.
#pragma once

#include "script/effect.h"

class spektrometri : public Effect {
public:
    // Strips drawn at most per frame: a script asking for more gets this
    // many, so a runaway numRevol cannot stall the demo.
    static constexpr int kMaxStrips = 128;
    // Spectrum values fetched per frame; the strips sample the lower half.
    static constexpr int kSpectrumValues = 2048;

    // Draws one frame at demo time `time` and copies it into "back".
    void render(float time, float timeStep) override;

private:
    float spectrum_[kSpectrumValues] = {};
};
