// The player end to end: demoplayer run headless on small demo directories.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "shell/demo_player.h"
#include "shell/presentation.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

std::vector<unsigned char> shortTrack(double seconds) {
    const int rate = 44100;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const auto value = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / rate));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return tools::encodeMp3(samples, 2, rate, 128);
}

// A demo directory: index, config (the given lines), an empty timeline, a music track.
void writeDemo(const TempDir& dir, const std::string& configLines, bool withMusic = true) {
    testing_support::writeTestDemo(
        dir, testing_support::TestDemo{.timeline = "",
                                       .config = "dialog 0\n" + configLines,
                                       .music = withMusic ? shortTrack(2.0) : std::vector<unsigned char>{}});
}

testing_support::ProgramRun play(const TempDir& dir, const std::string& arguments) {
    return testing_support::runPlayer(dir.path(), arguments);
}

TEST(Player, CaptureWritesEveryFrameAtOutputSize) {
    TempDir dir;
    writeDemo(dir, "resolution 640 480\n");
    const auto run =
        play(dir, "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 10 --from 0.5 --to 1.5");
    ASSERT_EQ(run.status, 0) << run.output;
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("frames"))) {
        (void)entry;
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    const Image last = readPng(dir.file("frames/frame_000009.png"));
    ASSERT_EQ(last.width, 640);
    ASSERT_EQ(last.height, 480);
    // Nothing on the timeline: every pixel is the cleared black.
    for (size_t i = 0; i < last.rgba.size(); i += 4)
        ASSERT_EQ(last.rgba[i] + last.rgba[i + 1] + last.rgba[i + 2], 0) << "pixel " << i / 4;
    EXPECT_FALSE(std::filesystem::exists(dir.file("frames/frame_000010.png")));
}

TEST(Player, StartupOutcomes) {
    struct Case {
        const char* name;
        std::string config;
        bool withMusic;
        const char* arguments;
        int status;
        const char* output;  // expected in stdout/stderr
    };
    const Case cases[] = {
        {"CheckPasses", "", true, "--check", 0, ""},
        {"MissingMusicEndsStartup", "", false, "--check", 1, "Error: Error: datafile ./tovrik/quellon.mp3 not found."},
        {"MusicOffNeedsNoTrack", "music 0\n", false, "--check", 0, ""},
        {"UnknownOption", "", true, "--frobnicate", 2, "unknown option --frobnicate"},
        {"BadCaptureRate", "", true, "--capture-rate 0", 2, "--capture-rate"},
        {"Version", "", true, "--version", 0, "build revision 1759"},
        {"StartTimeNotANumber", "demoStartTime nan\n", true, "--check", 255,
         "Error: Error: config file demo.cfg, line 3: demoStartTime nan is not a finite number of seconds."},
        // Past the end, the loop ends after its first pass.
        {"StartTimeBeyondTheEnd", "demoStartTime 400\n", true, "--headless", 0, ""},
        {"StartTimeBeyondTheClock", "demoStartTime 1e30\n", true, "--headless", 0, ""},
        {"JumpMarksAreTimes", "rewind 1\ndemoStartTime 302\n", true, "--headless --jump-marks 20,5.5,-1", 0, ""},
        {"JumpMarkNaN", "", true, "--jump-marks 1,nan", 2, "--jump-marks takes times in seconds"},
        {"JumpMarkInfinite", "", true, "--jump-marks inf", 2, "--jump-marks takes times in seconds"},
        {"JumpMarkEmptyPiece", "", true, "--jump-marks 1,,2", 2, "--jump-marks takes times in seconds"},
        {"FromNaN", "", true, "--from nan", 2, "--from takes a time in seconds"},
        {"StartNaN", "", true, "--start nan", 2, "--start takes a time in seconds"},
        {"StartMissing", "", true, "--start", 2, "--start needs a value"},
        {"CaptureRateNaN", "", true, "--capture-rate nan", 2, "--capture-rate"},
        // No glyph meshes: three of their 188 messages, the rest summed up.
        {"ManyMissingFilesSummedUp", "", true, "--check", 0,
         "Error: and 185 more files not found; see standard error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeDemo(dir, c.config, c.withMusic);
        const auto run = play(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    }
}

// A directory without a demo (neither demo.vtl nor a pack holding it) gets
// one message naming it, and nothing is loaded: no glyphs, no music.
TEST(Player, NoDemoHereIsOneMessage) {
    struct Case {
        const char* name;
        const char* packEntry;  // the one entry of datapack.dat, or null for no pack
    };
    const Case cases[] = {{"EmptyDirectory", nullptr}, {"PackWithoutIndex", "demo.cfg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.packEntry) dir.write("datapack.dat", testing_support::archiveEntry(c.packEntry, "x"));
        const auto run = play(dir, "--check");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Error: Error: no demo here: " + std::filesystem::canonical(dir.path()).string() +
                                  " holds no demo.vtl (neither the file nor an entry of datapack.dat).\n"
                                  "Start demoplayer in a demo's directory, or name one with -C DIR.\n");
    }
}

// Without --headless the player needs a display: none (the driver SDL is
// told to use cannot start, or SDL falls back to one without windows) ends
// start-up with one message before anything is loaded. A windowless driver
// asked for by name is a choice, and plays.
TEST(Player, NoDisplayEndsStartupAtOnce) {
    struct Case {
        const char* name;
        const char* driver;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"DriverCannotStart", "x11", 1, "demoplayer: no display to play the demo on (x11 not available).\n"},
        {"FallbackWithoutWindows", "x11,offscreen", 1,
         "demoplayer: no display to play the demo on (SDL found no display, only its windowless offscreen driver)."},
        {"WindowlessByName", "offscreen", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeDemo(dir, "music 0\ndemoStartTime 400\n");
        const auto run = runProgram(
            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=" + std::string(c.driver) + " " +
            DEMOPLAYER_BINARY + " -C " + shellQuote(dir.path().string()));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        if (c.status != 0) {
            EXPECT_NE(run.output.find("--headless --capture OUT.mp4"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("datafile"), std::string::npos) << run.output;
        }
    }
}

// Through the message path (boxes on a display) only three of the 188
// missing glyph meshes show, then one sum; the rest go to stderr. Every run
// counts afresh.
TEST(Player, ManyMissingFilesShowThreeMessagesAndASum) {
    TempDir dir;
    writeDemo(dir, "");
    testing_support::ScopedCwd cwd{std::filesystem::current_path()};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> shown;
        platform::setMessageHook(
            [&](const std::string& caption, const std::string& text) { shown.push_back(caption + ": " + text); });
        const std::string path = dir.path().string();
        const char* argv[] = {"demoplayer", "-C", path.c_str(), "--check"};
        testing::internal::CaptureStderr();
        const int status = runDemoPlayer(4, argv);
        const std::string err = testing::internal::GetCapturedStderr();
        platform::setMessageHook(nullptr);

        EXPECT_EQ(status, 0);
        const std::vector<std::string> expected = {
            "Error: Error: datafile tovrik/meshes/123and/font_033.lwo not found.\n",
            "Error: Error: datafile tovrik/meshes/123and/font_034.lwo not found.\n",
            "Error: Error: datafile tovrik/meshes/123and/font_035.lwo not found.\n",
            "Error: and 185 more files not found; see standard error",
        };
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 185) << err;
        EXPECT_EQ(err.rfind("Error: Error: datafile tovrik/meshes/123and/font_036.lwo not found.\n", 0), 0u) << err;
        EXPECT_NE(err.find("Error: Error: datafile tovrik/meshes/font/porscha_126.lwo not found.\n"),
                  std::string::npos);
    }
}

// scripts/play.sh plays with a display and renders a video without one.
// The build directory here is a stand-in: the real player and a small demo.
TEST(Player, PlayScriptCapturesWithoutADisplay) {
    struct Case {
        const char* name;
        const char* display;  // environment settings
        const char* arguments;
        bool video;
    };
    const Case cases[] = {
        {"NoDisplay", "env -u DISPLAY -u WAYLAND_DISPLAY", "--to 0.5 --capture-rate 4", true},
        // --check stands for playing: it needs no display and ends at once.
        {"Display", "env -u WAYLAND_DISPLAY DISPLAY=:0", "--check", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir build;
        std::filesystem::create_symlink(DEMOPLAYER_BINARY, build.file("demoplayer"));
        TempDir demo;
        writeDemo(demo, "resolution 640 360\n");
        std::filesystem::create_directory_symlink(demo.path(), build.file("demo"));
        const std::filesystem::path video = build.file("out.mp4");
        const auto run =
            runProgram(std::string(c.display) + " PLAY_BUILD_DIR=" + shellQuote(build.path().string()) +
                       " PLAY_VIDEO=" + shellQuote(video.string()) + " " +
                       shellQuote(std::string(DEMOPLAYER_SOURCE_DIR) + "/scripts/play.sh") + " " + c.arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(std::filesystem::exists(video), c.video) << run.output;
        EXPECT_EQ(run.output.find("The demo is in " + video.string()) != std::string::npos, c.video) << run.output;
        if (c.video) {
            EXPECT_GT(std::filesystem::file_size(video), 1000u);
        }
    }
}

// A headless run has no screen to fill: fullscreen in the config still
// gives a window of the configured size.
TEST(Player, HeadlessForcesWindowedMode) {
    TempDir dir;
    writeDemo(dir, "fullscreen 1\nresolution 800 450\n");
    const auto run =
        play(dir, "--capture " + shellQuote(dir.file("frames").string()) + " --capture-rate 1 --from 0 --to 0.5");
    ASSERT_EQ(run.status, 0) << run.output;
    const Image frame = readPng(dir.file("frames/frame_000000.png"));
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.height, 450);
}

// A driver without a needed extension ends start-up with a message naming
// it, whatever entry points its loader hands out.
TEST(Player, MissingGlExtensionEndsStartup) {
    TempDir dir;
    writeDemo(dir, "");
    const auto run = runProgram("MESA_EXTENSION_OVERRIDE=-GL_ARB_fragment_program " + std::string(DEMOPLAYER_BINARY) +
                                " -C " + shellQuote(dir.path().string()) + " --check");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Missing: GL_ARB_fragment_program"), std::string::npos) << run.output;
}

// SIGINT and SIGTERM end the demo through the normal shutdown: the file list
// is written and the status is 0.
TEST(Player, QuitRequestsShutDownNormally) {
    for (const char* signal : {"TERM", "INT"}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        writeDemo(dir, "makefilelist 1\n");
        // Job control keeps SIGINT deliverable to a background job.
        const std::string script = "set -m; " + std::string(DEMOPLAYER_BINARY) + " -C " +
                                   shellQuote(dir.path().string()) + " --headless & pid=$!; sleep 2; kill -" + signal +
                                   " $pid; wait $pid";
        const auto run = runProgram("bash -c " + shellQuote(script));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(dir.read("datapack.txt").find("./tovrik/quellon.mp3\n"), std::string::npos);
    }
}

TEST(Player, BrokenMusicIsNamed) {
    TempDir dir;
    writeDemo(dir, "", false);
    dir.write("tovrik/quellon.mp3", std::string(5000, 'x'));
    const auto run = play(dir, "--check");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("./tovrik/quellon.mp3"), std::string::npos) << run.output;
}

TEST(Player, FileListNamesEveryRequestInOrder) {
    TempDir dir;
    writeDemo(dir, "makefilelist 1\n");
    const auto run = play(dir, "--check");
    ASSERT_EQ(run.status, 0) << run.output;
    // First-request order: description, the two glyph sets (94 each), timeline, music.
    const std::string list = dir.read("datapack.txt");
    EXPECT_EQ(list.rfind("demo.vtl\ndemo.cfg\ntovrik/meshes/123and/font_033.lwo\n", 0), 0u) << list;
    const std::string tail = "tovrik/meshes/font/porscha_126.lwo\ntimeline.txt\n./tovrik/quellon.mp3\n";
    ASSERT_GE(list.size(), tail.size());
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 188 + 2);
}

TEST(Letterbox, BarsFollowTheAspects) {
    struct Case {
        int width, height;
        float outputAspect;
        Viewport expected;
    };
    const Case cases[] = {
        // 4:3 output of 16:9 content: bars of height/8 at top and bottom.
        {1920, 1080, 4.0f / 3.0f, {0, 135, 1920, 810}},
        {1920, 1080, 1.7777778f, {0, 0, 1920, 1080}},
        {1024, 768, 1024.0f / 768.0f, {0, 96, 1024, 576}},
        // Wider than the content: bars left and right, the whole picture shows.
        {1280, 500, 2.56f, {195, 0, 888, 500}},
        {2560, 1080, 2560.0f / 1080.0f, {320, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        RenderGeometry geometry;
        geometry.outputWidth = c.width;
        geometry.outputHeight = c.height;
        geometry.contentAspect = kContentAspect;
        const Viewport viewport = letterboxViewport(c.outputAspect, geometry);
        EXPECT_NEAR(viewport.x, c.expected.x, 1);
        EXPECT_NEAR(viewport.y, c.expected.y, 1) << c.width << "x" << c.height;
        EXPECT_NEAR(viewport.width, c.expected.width, 1);
        EXPECT_NEAR(viewport.height, c.expected.height, 1);
    }
}

// The picture's top edge is its own top row: a bright bottom row must not
// bleed into it through a repeating texture edge.
TEST(Letterbox, EdgesDoNotWrapAround) {
    ASSERT_TRUE(testing_support::ensureHiddenGlContext(64, 64));
    ASSERT_TRUE(fetchGlEntryPoints());
    const RenderGeometry saved = g_renderGeometry;
    g_renderGeometry = RenderGeometry{64, 32, kContentAspect, 64, 48};
    deleteAllTextures();
    createSharedTextures();
    gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    beginFrame(g_renderGeometry);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 1);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the bottom row white, the rest black
    glDisable(GL_SCISSOR_TEST);
    presentFrame(4.0f / 3.0f, g_renderGeometry);
    const Viewport picture = letterboxViewport(4.0f / 3.0f, g_renderGeometry);
    unsigned char top[4] = {}, bottom[4] = {};
    glReadPixels(32, picture.y + picture.height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    glReadPixels(32, picture.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    EXPECT_LT(top[0], 8);
    EXPECT_GT(bottom[0], 100);
    deleteAllTextures();
    g_renderGeometry = saved;
}

}  // namespace
