/*
 * Measures what the demo's frames cost, scene by scene, and prints a table to out. It first times
 * bare full-screen passes (a textured quad, a blended quad, a copy to a texture) at the render
 * size as a yardstick. It then cuts [from, to) into scenes at every effect's start and end, and
 * plays each scene's frames as the live loop does, with the music following each frame's time.
 * Each scene's frame time is also given as a count of bare quads, timed just before and after the
 * scene. Scenes slower than kBenchmarkTargetFps are played a second time to get a per-effect
 * breakdown. All drawing reads the shared g_renderGeometry and g_demoTimeline.
 */
#include "shell/frame_benchmark.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/window.h"
#include "script/timeline.h"
#include "shell/presentation.h"

namespace {

// Timed repetitions of each calibration pass; the result is their mean.
constexpr int kCalibrationPasses = 20;

using Clock = std::chrono::steady_clock;

// Wall-clock milliseconds on the steady clock, so changes to the system clock during a run do not
// skew it.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What one bare full-screen pass costs at the render size, in ms.
struct PassCosts {
    double quad = 0.0;
    // Stays 0, as copy does, when calibrate is asked for the quad only.
    double blendedQuad = 0.0;
    double copy = 0.0;
};

// Each pass is finished on its own: the demo's passes are separated by copies
// that flush the GL's queue, and unfinished opaque quads would be merged.
template <class Pass>
double timePass(Pass pass) {
    pass();  // warm-up: the first use compiles the GL's state
    glFinish();
    // The clock starts after the warm-up has been finished, so its queued work is not counted.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kCalibrationPasses; ++i) {
        pass();
        glFinish();
    }
    // For example, 20 passes taking 50 ms in all give 2.5 ms.
    return msSince(start) / kCalibrationPasses;
}

// A render-size texture of its own, so no registry texture an effect reads
// is touched. Leaves it bound to unit 0.
struct CalibrationTexture {
    GLuint id = 0;
    // Allocates an RGBA image of renderWidth × renderHeight × 4 bytes; 1024 × 512 gives 2 MiB.
    explicit CalibrationTexture(const RenderGeometry& geometry) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        std::vector<unsigned char> pixels(static_cast<size_t>(geometry.renderWidth) * geometry.renderHeight * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 / 3);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, geometry.renderWidth, geometry.renderHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        // Both filters are set without mipmaps, because GL's default minifying filter would leave
        // a texture with one level incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // Unbinds the texture and then deletes it; copying is deleted, so the id is deleted only once.
    ~CalibrationTexture() {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &id);
    }
    CalibrationTexture(const CalibrationTexture&) = delete;
    CalibrationTexture& operator=(const CalibrationTexture&) = delete;
};

// The bare passes, each alone over the render-size viewport.
PassCosts calibrate(const RenderGeometry& geometry, bool quadOnly) {
    // Lives until return, so the copy pass has a render-size texture bound as its target.
    const CalibrationTexture texture(geometry);
    glViewport(0, 0, geometry.renderWidth, geometry.renderHeight);
    resetMatrices();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    // Alpha 0.5 makes the blended pass really mix; the opaque pass ignores it because blending is
    // off.
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    PassCosts costs;
    glDisable(GL_BLEND);
    costs.quad = timePass([] { drawViewportQuad(); });
    // The per-scene checks need only the quad, which saves the other two timings.
    if (!quadOnly) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        costs.blendedQuad = timePass([] { drawViewportQuad(); });
        glDisable(GL_BLEND);
        // Copies the render-size region of the framebuffer into the bound calibration texture at
        // its origin.
        costs.copy = timePass(
            [&] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, geometry.renderWidth, geometry.renderHeight); });
    }
    // Back to opaque white, so later drawing is not left half-transparent.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    return costs;
}

struct Scene {
    double from = 0.0;
    double to = 0.0;
};

// Spans between consecutive start and end times of the timeline's effects
// within [from, to).
std::vector<Scene> scenesOf(const DemoTimeline& timeline, double from, double to) {
    // from and to are always bounds, so a range with no effect edge inside it is one scene; equal
    // from and to collapse to one bound and no scene.
    std::vector<double> bounds{from, to};
    for (const auto& effect : timeline.effects) {
        for (const double time : {static_cast<double>(effect->start),
                                  static_cast<double>(effect->start) + static_cast<double>(effect->length)})
            if (time > from && time < to) bounds.push_back(time);
    }
    std::sort(bounds.begin(), bounds.end());
    // Coinciding edges would otherwise make empty scenes.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<Scene> scenes;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) scenes.push_back({bounds[i], bounds[i + 1]});
    return scenes;
}

// Frame times of a scene: its start, then every 1 / kBenchmarkFramesPerSecond.
std::vector<float> frameTimes(const Scene& scene) {
    std::vector<float> times;
    for (int k = 0;; ++k) {
        const double time = scene.from + static_cast<double>(k) / kBenchmarkFramesPerSecond;
        // Frame 0 is always kept, so a scene shorter than one step still has a frame. With a step
        // of 0.04 s, the scene 2.0–2.1 gives 2.0, 2.04 and 2.08.
        if (k > 0 && time >= scene.to) break;
        times.push_back(static_cast<float>(time));
    }
    return times;
}

// "layer/dawn.fx" for "tovrik/fx/layer/dawn.fx": enough to tell lines apart.
std::string shortName(const std::string& effectFile) {
    // For "tovrik/fx/layer/dawn.fx", last is 15 and before is 9, giving "layer/dawn.fx". A name
    // with a single slash is returned whole.
    const size_t last = effectFile.rfind('/');
    // The test for 0 also keeps last - 1 from wrapping around.
    if (last == std::string::npos || last == 0) return effectFile;
    const size_t before = effectFile.rfind('/', last - 1);
    return before == std::string::npos ? effectFile : effectFile.substr(before + 1);
}

void followMusic(platform::Music* music, float time) {
    // Negative times are clamped first, because converting a negative float to uint32_t is
    // undefined.
    if (music) music->setPositionMs(static_cast<uint32_t>(std::max(0.0f, time) * 1000.0f));
}

// The constant frame delta the effects are given, matching the spacing of frameTimes.
constexpr float kFrameStep = 1.0f / kBenchmarkFramesPerSecond;

// One frame as the live loop renders it, finished. False when a quit
// request (SIGINT, SIGTERM) came in.
bool playFrame(float outputAspect, platform::Music* music, float time) {
    followMusic(music, time);
    beginFrame(g_renderGeometry);
    renderActiveEffects(time, kFrameStep);
    presentFrame(outputAspect, g_renderGeometry);
    platform::swapWindow();
    // Waiting for the GPU makes the frame's cost include its drawing, not only the queuing of
    // commands.
    glFinish();
    return !platform::pollEvents(platform::ticksMs()).quitRequested;
}

// Plays the scene again with glFinish around every effect and the
// presentation, and writes what each costs per frame.
void writeBreakdown(const std::vector<float>& times, float outputAspect, platform::Music* music, double quadMs,
                    std::FILE* out) {
    // One sum per timeline effect, by index; effects never active stay 0 and get no line.
    std::vector<double> effectMs(g_demoTimeline.effects.size(), 0.0);
    double startMs = 0.0;
    double presentMs = 0.0;
    for (const float time : times) {
        followMusic(music, time);
        // Finishing earlier work first keeps the previous frame's GPU time out of frame start.
        glFinish();
        Clock::time_point start = Clock::now();
        beginFrame(g_renderGeometry);
        glFinish();
        startMs += msSince(start);
        for (size_t i = 0; i < g_demoTimeline.effects.size(); ++i) {
            Effect& effect = *g_demoTimeline.effects[i];
            if (!effectActiveAt(effect, time)) continue;
            start = Clock::now();
            effect.render(time, kFrameStep);
            glFinish();
            effectMs[i] += msSince(start);
        }
        start = Clock::now();
        presentFrame(outputAspect, g_renderGeometry);
        platform::swapWindow();
        glFinish();
        presentMs += msSince(start);
    }
    // Each line is a mean per frame and that mean in bare quads: 3 ms with a 0.5 ms quad is 6.0
    // quads. frames is never 0, since every scene has a frame.
    const double frames = static_cast<double>(times.size());
    auto line = [&](const std::string& what, double totalMs) {
        std::fprintf(out, "      %-32s %8.2f ms %7.1f quads\n", what.c_str(), totalMs / frames,
                     totalMs / frames / quadMs);
    };
    line("frame start (viewport, clear)", startMs);
    for (size_t i = 0; i < effectMs.size(); ++i)
        if (effectMs[i] > 0.0) line(shortName(g_demoTimeline.effects[i]->name()), effectMs[i]);
    line("presentation (copy, letterbox)", presentMs);
}

}  // namespace

void runFrameBenchmark(float outputAspect, double from, double to, platform::Music* music, std::FILE* out) {
    // The full calibration is printed once as a reference; the scenes redo only the quad.
    const PassCosts costs = calibrate(g_renderGeometry, false);
    std::fprintf(out, "benchmark: render size %d x %d, output %d x %d, %d frames per demo second\n",
                 g_renderGeometry.renderWidth, g_renderGeometry.renderHeight, g_renderGeometry.outputWidth,
                 g_renderGeometry.outputHeight, kBenchmarkFramesPerSecond);
    std::fprintf(out, "bare full-screen passes: textured quad %.2f ms, blended quad %.2f ms, copy to texture %.2f ms\n",
                 costs.quad, costs.blendedQuad, costs.copy);
    std::fprintf(out, "(each scene's quads: its frame time over a bare quad timed just before and after it)\n");
    std::fprintf(out, "%15s %7s %9s %8s %7s %7s  %s\n", "scene (s)", "frames", "ms/frame", "fps", "quad ms", "quads",
                 "effects");

    double totalMs = 0.0;
    double totalQuads = 0.0;
    size_t totalFrames = 0;
    for (const Scene& scene : scenesOf(g_demoTimeline, from, to)) {
        const std::vector<float> times = frameTimes(scene);
        std::string effects;
        // Lists the effects active at the scene's first frame.
        for (const auto& effect : g_demoTimeline.effects)
            if (effectActiveAt(*effect, times.front()))
                effects += (effects.empty() ? "" : " ") + shortName(effect->name());

        playFrame(outputAspect, music, times.front());  // warm-up: first draws compile the GL's state
        // The machine's load may change while the benchmark runs: the quad
        // is timed next to the scene it measures.
        double quadMs = calibrate(g_renderGeometry, true).quad;
        // The clock starts after the calibration, so the scene's time holds only its frames.
        const Clock::time_point start = Clock::now();
        bool quit = false;
        // Once a quit has come in, the || skips playing the remaining frames.
        for (const float time : times) quit = quit || !playFrame(outputAspect, music, time);
        if (quit) {
            std::fprintf(out, "benchmark: interrupted\n");
            // An interrupted run prints no totals.
            return;
        }
        const double sceneMs = msSince(start);
        // The mean of the quad timed before and after, following changes in load during the scene.
        quadMs = (quadMs + calibrate(g_renderGeometry, true).quad) / 2.0;
        // For example, 40 frames in 800 ms give 20 ms per frame and 50 fps; with a 0.5 ms quad
        // that is 40 quads.
        const double frameMs = sceneMs / static_cast<double>(times.size());
        const double fps = 1000.0 / frameMs;
        std::fprintf(out, "%6.1f - %6.1f %7zu %9.2f %8.1f %7.2f %7.1f  %s\n", scene.from, scene.to, times.size(),
                     frameMs, fps, quadMs, frameMs / quadMs, effects.empty() ? "(none)" : effects.c_str());
        // Each scene's line shows as soon as it is measured, even in a long run.
        std::fflush(out);
        if (fps < kBenchmarkTargetFps) writeBreakdown(times, outputAspect, music, quadMs, out);
        totalMs += sceneMs;
        totalFrames += times.size();
        // Summed in quads per scene, so the "all" line gives quads per frame weighted by each
        // scene's frame count.
        totalQuads += sceneMs / quadMs;
    }
    // Without any frames, as when from equals to, the totals line is left out.
    if (totalFrames > 0) {
        const double frameMs = totalMs / static_cast<double>(totalFrames);
        std::fprintf(out, "%15s %7zu %9.2f %8.1f %7s %7.1f\n", "all", totalFrames, frameMs, 1000.0 / frameMs, "",
                     totalQuads / static_cast<double>(totalFrames));
    }
}
