#include "shell/demo_player.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "datapack/datapack.h"
#include "effects/effect_classes.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/format_text.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/music.h"
#include "platform/window.h"
#include "script/timeline.h"
#include "shell/command_line.h"
#include "shell/comment_editor.h"
#include "shell/comment_file.h"
#include "shell/comment_overlay.h"
#include "shell/demo_clock.h"
#include "shell/demo_config.h"
#include "shell/demo_description.h"
#include "shell/frame_benchmark.h"
#include "shell/frame_capture.h"
#include "shell/hot_reload.h"
#include "shell/outline_font.h"
#include "shell/presentation.h"
#include "shell/setup_dialog.h"

namespace {

// [SECTION] Constants

constexpr const char* kWindowTitle = "demoplayer";
constexpr float kDemoEndTime = 300.0f;  // the loop runs while end + 1 s is ahead
constexpr const char* kMissingGlFeatures =
    "This OpenGL driver lacks ARB vertex and fragment programs or framebuffer objects, which the demo needs.";
constexpr const char* kNoDisplayWaysOn =
    "Render it to a video with its music instead: --headless --capture OUT.mp4; "
    "or play it on a virtual display, e.g. xvfb-run -a demoplayer ...";

// [SECTION] Window

// Opens the window the config asks for; false after the message that ends start-up.
bool openDemoWindow(DemoConfig& config, bool headless) {
    if (!platform::initVideo(headless)) {
        platform::showMessage("ERROR", "Failed To Register The Window Class.", platform::MessageIcon::Warning);
        return false;
    }
    platform::WindowRequest request;
    request.title = kWindowTitle;
    request.width = config.width;
    request.height = config.height;
    request.hidden = headless;
    request.fullscreen = config.fullscreen;
    request.changeDisplayMode =
        config.fullscreen && (config.desktopWidth < config.width || config.desktopHeight < config.height);

    platform::WindowStatus status = platform::openWindow(request);
    if (status == platform::WindowStatus::DisplayModeFailed) {
        const bool windowed = platform::askYesNo(
            "OPENGL", "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?",
            platform::MessageIcon::Warning);
        if (!windowed) return false;
        fallBackToWindowed(config);
        request.width = config.width;
        request.height = config.height;
        request.fullscreen = false;
        request.changeDisplayMode = false;
        status = platform::openWindow(request);
    }
    const char* failure = nullptr;
    switch (status) {
    case platform::WindowStatus::Ok: break;
    case platform::WindowStatus::DisplayModeFailed:
    case platform::WindowStatus::NoPixelFormat: failure = "Can't Find A Suitable PixelFormat."; break;
    case platform::WindowStatus::NoContext: failure = "Can't Create A GL Rendering Context."; break;
    case platform::WindowStatus::MakeCurrentFailed: failure = "Can't Activate GLRC."; break;
    }
    if (failure) {
        platform::showMessage("Error", failure, platform::MessageIcon::Error);
        return false;
    }
    if (config.fullscreen) {
        const platform::DisplayMode screen = platform::windowSize();
        config.width = screen.width;
        config.height = screen.height;
        platform::hideCursor();
    }
    // The size the picture is shown at, now final; the render size stays.
    g_renderGeometry.outputWidth = config.width;
    g_renderGeometry.outputHeight = config.height;
    return true;
}

// [SECTION] Music

// Loads and starts the track, paused at 0; null after the message that ends start-up.
std::unique_ptr<platform::Music> startMusic(bool silent) {
    std::vector<unsigned char> mp3;
    if (loadFile(kMusicFileName, mp3) == LoadResult::NotFound) return nullptr;
    std::string reason;
    auto music = platform::Music::create(std::move(mp3), silent, reason);
    if (!music) {
        platform::showMessage("Error", std::string("Error: music ") + kMusicFileName + " cannot be played: " + reason,
                              platform::MessageIcon::Error);
        return nullptr;
    }
    music->play();
    platform::setDemoMusic(music.get());
    return music;
}

// [SECTION] Frames

void renderFrame(const DemoConfig& config, float demoTime, float frameDelta) {
    beginFrame(g_renderGeometry);
    renderActiveEffects(demoTime, frameDelta);
    presentFrame(config.outputAspect, g_renderGeometry);
}

// The keys as the last poll saw them over the pass.
NavigationKeys readNavigationKeys() {
    using platform::Key;
    using platform::keyActivity;
    NavigationKeys keys;
    keys.focus = platform::hasFocus();
    keys.space = keyActivity(Key::Space).down;
    keys.spacePressed = keyActivity(Key::Space).pressed;
    keys.leftMs = keyActivity(Key::Left).heldMs;
    keys.rightMs = keyActivity(Key::Right).heldMs;
    keys.leftShift = keyActivity(Key::LeftShift).down;
    keys.keypadPlus = keyActivity(Key::KeypadPlus).down;
    keys.keypadPlusPressed = keyActivity(Key::KeypadPlus).pressed;
    keys.keypadMinus = keyActivity(Key::KeypadMinus).down;
    keys.keypadMinusPressed = keyActivity(Key::KeypadMinus).pressed;
    return keys;
}

// The comment editor's keys as the last poll saw them: the typing keys
// pressed, in the order they went down, then those held from before.
CommentKeys readCommentKeys() {
    using platform::Key;
    using platform::keyActivity;
    CommentKeys keys;
    keys.deletePressed = keyActivity(Key::Delete).pressed;
    keys.tabPressed = keyActivity(Key::Tab).pressed;
    keys.enterPressed = keyActivity(Key::Enter).pressed;
    keys.leftShift = keyActivity(Key::LeftShift).down;
    // A press types with the Shift of its moment; a held key repeats with Shift as it is now.
    const bool shiftHeld = keyActivity(Key::LeftShift).held || keyActivity(Key::RightShift).held;
    const auto typingKey = [&](Key key, bool shift, bool pressed) {
        const platform::KeyActivity activity = keyActivity(key);
        return TypingKey{static_cast<int>(key), typedCharacter(key, shift), pressed, activity.held, activity.heldMs};
    };
    for (const platform::KeyPress& press : platform::keyPresses())
        if (typedCharacter(press.key, press.shift) >= 0) keys.typing.push_back(typingKey(press.key, press.shift, true));
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key key = static_cast<Key>(i);
        const platform::KeyActivity activity = keyActivity(key);
        if (activity.down && !activity.pressed && typedCharacter(key, shiftHeld) >= 0)
            keys.typing.push_back(typingKey(key, shiftHeld, false));
    }
    return keys;
}

// The glide targets: the command line's and every note's time.
std::vector<float> jumpMarksWith(std::vector<float> marks, const CommentEditor* comments) {
    if (comments)
        for (const Comment& comment : comments->comments()) marks.push_back(comment.time);
    return marks;
}

// Loop passes per second, shown in the title read-out.
struct FpsCounter {
    uint32_t startTick = 0;
    int passes = 0;
    int shown = 0;

    void count(uint32_t now) {
        if (now - startTick < 1000) {
            ++passes;
        } else {
            startTick = now;
            shown = passes;
            passes = 0;
        }
    }
};

enum class LoopEnd { Finished, WindowClosed };

std::function<void(const PassReport&)> g_passHook;
std::function<void(const LoadingReport&)> g_loadingHook;

// comments: the editor, or null without `comments 1`; reload: null unless
// the makers' mode watches the files.
LoopEnd runMainLoop(const DemoConfig& config, platform::Music* music, const std::vector<float>& jumpMarks,
                    CommentEditor* comments, HotReload* reload) {
    FpsCounter fps;
    fps.startTick = platform::ticksMs();
    DemoClock clock;
    const uint32_t loopStart = platform::ticksMs();
    clock.start(loopStart, config.demoStartTime, config.rewind, jumpMarksWith(jumpMarks, comments));
    int commentListChanges = comments ? comments->listChanges() : 0;
    uint32_t lastRenderTick = 0;
    platform::pollEvents(platform::ticksMs());  // key activity starts with the loop

    for (int passNumber = 0;; ++passNumber) {
        // Events first, so the keys cover the whole time since the previous pass.
        const uint32_t now = platform::ticksMs();
        const platform::InputEvents events = platform::pollEvents(now);
        if (events.closeRequested) return LoopEnd::WindowClosed;
        NavigationKeys keys = readNavigationKeys();
        keys.commentEditing = comments && comments->editing();
        const ClockPass pass = clock.pass(now, keys, music != nullptr);
        if (music && pass.pauseChange != PauseChange::None) music->setPaused(clock.paused());
        if (music && pass.seekMusic) music->setPositionMs(static_cast<uint32_t>(pass.demoTime * 1000.0f));

        if (config.showFps) {
            platform::setWindowTitle(platform::formatText("BUILD-REV: %d   FPS: %d   TIME: %4.3f", config.buildRevision,
                                                          fps.shown, static_cast<double>(pass.demoTime)));
            fps.count(now);
        }

        // Between frames, so no effect is replaced while it draws.
        if (reload) reload->pass(now);
        const bool render = now != lastRenderTick;
        if (render) {
            lastRenderTick = platform::ticksMs();
            renderFrame(config, pass.demoTime, pass.frameDelta);
        } else {
            platform::sleepMs(1);
        }
        // The editor sees every pass's keys; its lines show on rendered frames.
        if (comments) {
            const std::vector<OverlayLine> lines =
                comments->pass(pass.demoTime, clock.paused(), now - loopStart, readCommentKeys());
            if (render) drawCommentOverlay(lines);
            if (comments->listChanges() != commentListChanges) {
                commentListChanges = comments->listChanges();
                clock.setJumpMarks(jumpMarksWith(jumpMarks, comments));
            }
        }
        if (reload && render) reload->drawNotice();
        platform::swapWindow();
        if (g_passHook)
            g_passHook({passNumber, now, pass.demoTime, clock.paused(),
                        reload ? reload->noticeLines() : std::vector<std::string>{}});

        if (events.quitRequested || platform::keyDown(platform::Key::Escape)) return LoopEnd::Finished;
        if (!(kDemoEndTime + 1.0f > pass.demoTime)) return LoopEnd::Finished;
    }
}

// Progress of a long capture on a terminal: one line rewritten in place.
void showCaptureProgress(long frame, long total, double startedSeconds) {
    const double elapsed = platform::ticksMs() / 1000.0 - startedSeconds;
    const double fps = elapsed > 0.0 ? static_cast<double>(frame) / elapsed : 0.0;
    const double left = fps > 0.0 ? static_cast<double>(total - frame) / fps : 0.0;
    std::fprintf(stderr, "\rcapture: frame %ld of %ld, %.1f fps, %.0f s left   ", frame, total, fps, left);
}

// Renders demo time from + k/rate for k = 0, 1, ... while below to; the music
// is silent and positioned at each frame's time, so captures are reproducible.
// A target ending in .mp4, .mkv or .webm becomes one video with the music of
// the range; any other target is a directory of PNG frames.
bool runCapture(const DemoConfig& config, const PlayerOptions& options, platform::Music* music,
                CommentEditor* comments) {
    const double from = options.captureFrom.value_or(config.demoStartTime);
    const double to = options.captureTo.value_or(kDemoEndTime + 1.0f);
    // Frames k with from + k/rate below to, counted the way the loop steps.
    long total = to > from ? static_cast<long>(std::ceil((to - from) * options.captureRate)) : 0;
    while (total > 0 && !(from + static_cast<double>(total - 1) / options.captureRate < to)) --total;
    while (from + static_cast<double>(total) / options.captureRate < to) ++total;

    FrameCapture capture;
    std::string error;
    bool opened = false;
    if (FrameCapture::isVideoTarget(options.captureDir)) {
        CaptureVideo video;
        video.rate = options.captureRate;
        video.from = from;
        video.to = from + static_cast<double>(total) / options.captureRate;
        if (config.music) loadFile(kMusicFileName, video.music);
        opened = capture.openVideo(options.captureDir, g_renderGeometry.outputWidth, g_renderGeometry.outputHeight,
                                   video, error);
    } else {
        opened = capture.open(options.captureDir, error);
    }
    if (!opened) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    const double startedSeconds = platform::ticksMs() / 1000.0;
    const float frameDelta = 1.0f / static_cast<float>(options.captureRate);
    for (long frame = 0; frame < total; ++frame) {
        const double time = from + static_cast<double>(frame) / options.captureRate;
        const float demoTime = static_cast<float>(time);
        if (music) music->setPositionMs(static_cast<uint32_t>(std::max(0.0f, demoTime) * 1000.0f));
        renderFrame(config, demoTime, frameDelta);
        if (comments) drawCommentOverlay(comments->pass(demoTime, false, 0, {}));
        if (!capture.writeFrame(g_renderGeometry.outputWidth, g_renderGeometry.outputHeight, error)) {
            capture.finish(error);  // a failed ffmpeg's exit names the cause better than its pipe
            if (terminal) std::fputc('\n', stderr);
            std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
            return false;
        }
        platform::swapWindow();
        if (platform::pollEvents(platform::ticksMs()).quitRequested) {
            capture.finish(error);
            if (terminal) std::fputc('\n', stderr);
            std::fprintf(stderr, "capture: interrupted after %d frames\n", capture.framesWritten());
            return false;
        }
        if (terminal) showCaptureProgress(frame + 1, total, startedSeconds);
    }
    const bool finished = capture.finish(error);
    if (terminal) std::fputc('\n', stderr);
    if (!finished) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return false;
    }
    std::fprintf(stderr, "capture: %d frames written to %s\n", capture.framesWritten(), options.captureDir.c_str());
    return true;
}

// [SECTION] Start-up and shutdown

enum class StartupConfig { Ready, Fatal, Ended };

// The options standing for the setup dialog's choices, before the switches:
// "-window" still forces a window.
void applySetupOptions(const PlayerOptions& options, DemoConfig& config) {
    if (options.width > 0) {
        config.width = options.width;
        config.height = options.height;
    }
    if (options.fullscreen) config.fullscreen = true;
    if (options.noMusic) config.music = false;
    if (options.noDialog) config.dialog = false;
}

// Fatal after the message of a fatal error in the demo description; Ended
// when the viewer chose End in the setup dialog.
StartupConfig settleStartupConfig(DemoConfig& config, const PlayerOptions& options) {
    if (!readDemoDescription(config)) return StartupConfig::Fatal;
    applySetupOptions(options, config);
    applyCommandLineSwitches(options.switchText, config);
    if (options.start) config.demoStartTime = *options.start;
    // A headless run has no screen to fill.
    if (options.headless) config.fullscreen = false;
    const platform::DisplayMode desktop = platform::desktopSize();
    config.desktopWidth = desktop.width;
    config.desktopHeight = desktop.height;
    config.desktopAspect =
        desktop.height > 0 ? static_cast<float>(desktop.width) / static_cast<float>(desktop.height) : 1.0f;
    if (options.aspect) config.desktopAspect = *options.aspect;
    // Nobody is there to answer a dialog in headless runs (captures and checks included).
    if (config.dialog && !options.headless && runSetupDialog(config) == SetupResult::End) return StartupConfig::Ended;
    g_renderGeometry = settleOutputGeometry(config);
    return StartupConfig::Ready;
}

// False when the timeline's scripts are broken (the message was shown): the
// demo cannot be played.
bool setUpResources(const DemoConfig& config) {
    createSharedTextures();
    // The window shows how far the build is instead of standing still.
    const auto showProgress = [](int built, int total) {
        drawLoadingBar(total > 0 ? static_cast<float>(built) / static_cast<float>(total) : 1.0f, g_renderGeometry);
        if (g_loadingHook) g_loadingHook({built, total});
        platform::swapWindow();
    };
    if (!buildTimeline(config.timelineFileName, showProgress)) return false;
    createOutlineFont();
    return true;
}

void shutDown(const DemoConfig& config, std::unique_ptr<platform::Music>& music) {
    deleteOutlineFont();
    platform::setDemoMusic(nullptr);
    music.reset();
    if (config.makeFileList) writeFileList();
    deleteAllTextures();
    platform::shutdownVideo();
}

}  // namespace

void setPassHook(std::function<void(const PassReport&)> hook) {
    g_passHook = std::move(hook);
}
void setLoadingHook(std::function<void(const LoadingReport&)> hook) {
    g_loadingHook = std::move(hook);
}

int runDemoPlayer(int argc, const char* const* argv) {
    PlayerOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "demoplayer: %s\n%s", error.c_str(), kPlayerUsage);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kPlayerUsage, stdout);
        return kExitOk;
    }
    if (options.version) {
        std::printf("demoplayer %s, build revision %d\n", DEMOPLAYER_VERSION, DemoConfig{}.buildRevision);
        return kExitOk;
    }
    if (!options.directory.empty()) {
        std::error_code failure;
        std::filesystem::current_path(options.directory, failure);
        if (failure) {
            std::fprintf(stderr, "demoplayer: cannot change to %s: %s\n", options.directory.c_str(),
                         failure.message().c_str());
            return kExitUsage;
        }
    }
    const bool capturing = !options.captureDir.empty();
    if (options.check || capturing || options.benchmark) options.headless = true;
    // A fresh start, also when a process plays more than once (tests).
    g_demoConfig = DemoConfig{};
    g_renderGeometry = RenderGeometry{};
    g_demoTimeline = DemoTimeline{};
    resetDataPack();
    platform::enableDebugLog(options.debugLog);
    registerEffectClasses();
    platform::setMessagesHeadless(options.headless);
    // A first run in the wrong directory gets one message, not one per glyph.
    if (!findDemoIndex()) return kExitStartupEnded;
    capNotFoundMessages();

    DemoConfig& config = g_demoConfig;
    // Desktop metrics need the video subsystem before the window exists.
    if (!platform::initVideo(options.headless)) {
        if (options.headless)
            platform::showMessage("ERROR", "Failed To Register The Window Class.", platform::MessageIcon::Warning);
        else  // no display to show a box on
            std::fprintf(stderr, "demoplayer: no display to play the demo on (%s).\n%s\n",
                         platform::videoError().c_str(), kNoDisplayWaysOn);
        return kExitStartupEnded;
    }
    switch (settleStartupConfig(config, options)) {
    case StartupConfig::Ready: break;
    case StartupConfig::Fatal: platform::shutdownVideo(); return kExitFatal;
    case StartupConfig::Ended: platform::shutdownVideo(); return kExitOk;
    }
    if (!openDemoWindow(config, options.headless)) {
        platform::shutdownVideo();
        return kExitStartupEnded;
    }
    if (!initGlPrograms()) {
        std::string text = kMissingGlFeatures;
        for (const std::string& extension : missingGlExtensions()) text += "\nMissing: " + extension;
        platform::showMessage("Error", text, platform::MessageIcon::Error);
        platform::shutdownVideo();
        return kExitStartupEnded;
    }
    const bool resourcesReady = setUpResources(config);
    std::unique_ptr<platform::Music> music;
    if (resourcesReady && config.music) music = startMusic(options.headless);
    // Start-up's loading is over: the missing files not shown are summed up.
    endNotFoundCap();
    if (!resourcesReady) {
        deleteAllTextures();
        platform::shutdownVideo();
        return kExitFatal;
    }
    if (config.music && !music) {
        shutDown(config, music);
        return kExitStartupEnded;
    }

    std::optional<CommentEditor> comments;
    if (config.comments) comments.emplace(loadComments());
    CommentEditor* editor = comments ? &*comments : nullptr;

    int status = kExitOk;
    if (options.check) {
        renderFrame(config, config.demoStartTime, 0.0f);
    } else if (options.benchmark) {
        runFrameBenchmark(config.outputAspect, options.captureFrom.value_or(config.demoStartTime),
                          options.captureTo.value_or(kDemoEndTime + 1.0f), music.get(), stdout);
    } else if (capturing) {
        if (!runCapture(config, options, music.get(), editor)) status = kExitStartupEnded;
    } else {
        // The makers' mode on plain files: edits show while the demo plays.
        std::error_code ignored;
        std::optional<HotReload> reload;
        if (config.rewind && std::filesystem::is_regular_file(config.timelineFileName, ignored))
            reload.emplace(config.timelineFileName);
        if (music) music->setPaused(false);
        const LoopEnd end = runMainLoop(config, music.get(), options.jumpMarks, editor, reload ? &*reload : nullptr);
        // However the loop ended, no note typed is lost.
        if (comments) saveComments(comments->comments(), config.buildRevision);
        if (end == LoopEnd::WindowClosed) {
            // Closing the window ends the demo at once: no file list.
            deleteAllTextures();
            platform::shutdownVideo();
            return kExitOk;
        }
    }
    shutDown(config, music);
    return status;
}
