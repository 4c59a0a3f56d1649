// The frame-rate benchmark (`demoplayer --benchmark`): plays the demo's
// scenes headless, without capture, as fast as the GL allows, and prints
// frames per second per scene.
//
// A scene is a span of demo time over which the same timeline lines are
// active (the spans between consecutive start and end times). Each frame is
// the live loop's frame (render-size viewport and clear, the active effects,
// the letterboxed presentation, the swap) followed by glFinish, so the GL
// work of that frame is done when its time is taken.
//
// Absolute figures depend on the machine, so the run first times bare
// full-screen passes at the render size on the same context: a textured
// quad, a blended textured quad and a frame-buffer-to-texture copy. Every
// scene is also given in bare quads per frame, which holds from machine to
// machine. A scene below kBenchmarkTargetFps is played once more with
// glFinish around each effect and the presentation, and its report names
// what each costs per frame.
#pragma once
#include <cstdio>

namespace platform {
class Music;
}

inline constexpr int kBenchmarkFramesPerSecond = 1;  // demo frames rendered per second of demo time
inline constexpr double kBenchmarkTargetFps = 24.0;

// Plays demo time [from, to) of g_demoTimeline scene by scene and writes
// the report to `out`. The music (may be null) is kept at each frame's time,
// so spectrum-driven effects see what they see when playing. Needs the
// window, programs and timeline set up.
void runFrameBenchmark(float outputAspect, double from, double to, platform::Music* music, std::FILE* out);
