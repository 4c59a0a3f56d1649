// The spektrometri effect: spectrum lines that appear only with sound, the
// camera's pull-in and push-away, the strips' accumulating turns and their
// cap, the always-copy into "back", the GL state it hands back, its
// missing-variable stop, and a golden frame of the demo's scene.
//
// In-process cases draw into a framebuffer of their own on the hidden
// context; end-to-end cases run demoplayer on small demo directories.
#include "effects/spektrometri.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "platform/music.h"
#include "script/timeline.h"
#include "tests/support/demo_dir.h"
#include "tests/support/gl_context.h"
#include "tests/support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"

namespace {

using Image = testing_support::PngImage;
using testing_support::readPng;
using testing_support::writePng;

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

constexpr int kRate = 44100;
// A sine centred on spectrum bin 64 (64 * 44100 / 4096 Hz): sample i = 256 of
// every strip reads that bin.
constexpr double kBinFrequency = 64.0 * kRate / 4096.0;

// Mono 16-bit sine of the given amplitude (fraction of full scale); 0 gives silence.
std::vector<unsigned char> sineTrack(double seconds, double amplitude) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(32767.0 * amplitude *
                                          std::sin(2.0 * M_PI * kBinFrequency * static_cast<double>(i) / kRate));
    return tools::encodeMp3(samples, 1, kRate, 128);
}

// The variables every script below declares, with a camera that sees the
// unrotated strip from the front: the spike of bin 64 stands about 10 units
// tall at x = 4, 25 units away.
struct Scene {
    std::string lookAt = "vec3(0, 0, 0)";
    std::string position = "vec3(0, 0, 1)";
    std::string positionMul = "25";
    std::string positionMulDecrease = "0";
    std::string numRevol = "1";
    std::string omit;  // a variable left out of the script

    std::string script() const {
        std::ostringstream text;
        auto line = [&](const char* type, const char* name, const std::string& value) {
            if (omit != name) text << type << " " << name << " = " << value << ";\n";
        };
        line("vec3", "cameraLookAt", lookAt);
        line("vec3", "cameraPosition", position);
        line("float", "cameraPositionMul", positionMul);
        line("float", "cameraPositionMulDecrease", positionMulDecrease);
        line("float", "glenzBeatSpecLow", "0.1");
        line("float", "glenzBeatSpecHigh", "0.2");
        line("float", "kirkkaus", "40");
        line("int", "numRevol", numRevol);
        line("float", "scaleX", "1");
        line("float", "suuruus", "0.1");
        return text.str();
    }
};

// [SECTION] In-process rendering

constexpr int kWidth = 256;
constexpr int kHeight = 128;

class SpektrometriRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        savedGeometry = g_renderGeometry;
        g_renderGeometry.renderWidth = kWidth;
        g_renderGeometry.renderHeight = kHeight;
        g_renderGeometry.contentAspect = kContentAspect;
        deleteAllTextures();
        createSharedTextures();
        textureCreate(false, 0, "out", 0, nullptr, GL_RGBA);

        bindOwnTarget();
        glViewport(0, 0, kWidth, kHeight);
        clearFrame(0.0f, 0.0f, 0.0f);

        platform::setMessageHook(
            [this](const std::string& caption, const std::string& text) { messages.push_back(caption + ": " + text); });
        setFatalEndHandler([this] { ++fatalEnds; });
    }

    void TearDown() override {
        platform::setDemoMusic(nullptr);
        setFatalEndHandler(nullptr);
        platform::setMessageHook(nullptr);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        deleteAllTextures();
        g_renderGeometry = savedGeometry;
    }

    // Starts the sine track (amplitude 0.5) at 1 s for the effects' spectrum.
    void startSine() {
        std::string error;
        music = platform::Music::create(sineTrack(2.0, 0.5), true, error);
        ASSERT_NE(music, nullptr) << error;
        music->play();
        music->setPositionMs(1000);
        platform::setDemoMusic(music.get());
    }

    // A render-size target of our own, made once per process: the hidden
    // window may be smaller than the render size.
    static void bindOwnTarget() {
        static GLuint framebuffer = 0;
        if (framebuffer == 0) {
            GLuint colour = 0, depth = 0;
            glGenTextures(1, &colour);
            glBindTexture(GL_TEXTURE_2D, colour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl::GenRenderbuffersEXT(1, &depth);
            gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
            gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kWidth, kHeight);
            gl::GenFramebuffersEXT(1, &framebuffer);
            gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
            gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
            gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        }
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    }

    static void clearFrame(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The effect compiled like a timeline line "name=spek.fx start=.. end=.. out=out".
    std::unique_ptr<spektrometri> build(const std::string& script, float start = 0.0f, float end = 10.0f) {
        auto effect = std::make_unique<spektrometri>();
        TimelineEntry entry;
        entry.effectFile = "spek.fx";
        entry.start = start;
        entry.end = end;
        entry.outNames = {"out"};
        EXPECT_TRUE(compileEffect(*effect, entry, script)) << (messages.empty() ? "" : messages.back());
        return effect;
    }

    static std::vector<unsigned char> readFrame() {
        std::vector<unsigned char> rgba(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static std::vector<unsigned char> readTexture(const char* name) {
        std::vector<unsigned char> rgba(kWidth * kHeight * 4);
        glBindTexture(GL_TEXTURE_2D, findTexture(name)->id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    static int litPixels(const std::vector<unsigned char>& rgba) {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 40 ? 1 : 0;
        return lit;
    }

    RenderGeometry savedGeometry;
    std::unique_ptr<platform::Music> music;
    std::vector<std::string> messages;
    int fatalEnds = 0;
};

TEST_F(SpektrometriRender, LinesOnlyWhileTheMusicSounds) {
    struct Case {
        const char* label;
        bool withTrack;  // the player sets no track with music off
        bool lines;
    };
    const Case cases[] = {
        {"sine", true, true},
        {"noTrackOrMusicOff", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.withTrack) startSine();
        clearFrame(0.0f, 0.0f, 0.0f);
        build(Scene().script())->render(2.0f, 0.02f);
        const int lit = litPixels(readFrame());
        if (c.lines)
            EXPECT_GT(lit, 20);
        else
            EXPECT_EQ(lit, 0);
        platform::setDemoMusic(nullptr);
    }
    EXPECT_EQ(fatalEnds, 0);
}

TEST_F(SpektrometriRender, AlwaysCopiesTheFrameIntoBackNotTextureOut) {
    startSine();
    for (const char* numRevol : {"0", "2"}) {
        SCOPED_TRACE(numRevol);
        // "out" and "back" start red; the frame is cleared blue.
        clearFrame(1.0f, 0.0f, 0.0f);
        copyToTexture(0, 0, "out");
        copyToTexture(0, 0, "back");
        clearFrame(0.0f, 0.0f, 1.0f);
        Scene scene;
        scene.numRevol = numRevol;
        build(scene.script())->render(2.0f, 0.02f);

        const auto frame = readFrame();
        EXPECT_EQ(readTexture("back"), frame);
        const auto out = readTexture("out");
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[2], 0);
        if (numRevol[0] == '0')
            EXPECT_EQ(litPixels(frame), 0);  // nothing drawn, still copied
        else
            EXPECT_GT(litPixels(frame), 20);
    }
}

// The strip r is turned by 360 (0 + 1 + ... + r) / n degrees: with three
// strips, at 0, 120 and again 360 degrees, so nothing lies at 240 degrees.
TEST_F(SpektrometriRender, StripTurnsAddUp) {
    startSine();
    Scene scene;
    scene.position = "vec3(1, 0, 0)";  // along the x axis: each strip is a spoke
    scene.numRevol = "3";
    build(scene.script())->render(2.0f, 0.02f);
    const auto frame = readFrame();
    // Seen from +x, screen right is -z: a spoke at angle a points to (-sin a, cos a).
    auto litAlong = [&](float degrees) {
        int lit = 0;
        const float a = degrees * static_cast<float>(M_PI) / 180.0f;
        for (int step = 8; step < 40; ++step) {
            const int x = kWidth / 2 + static_cast<int>(-std::sin(a) * static_cast<float>(step));
            const int y = kHeight / 2 + static_cast<int>(std::cos(a) * static_cast<float>(step));
            lit += frame[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4] > 40 ? 1 : 0;
        }
        return lit;
    };
    EXPECT_GT(litAlong(0.0f), 10);
    EXPECT_GT(litAlong(120.0f), 10);
    EXPECT_EQ(litAlong(240.0f), 0);
    EXPECT_EQ(litAlong(180.0f), 0);
}

// Camera distance over the demo time for an effect of length L = 4:
// position * (1 - k / L * t * 3.5874999) * (1 + 5 d) * m, with d the fourth
// power of a ramp over the 1.5 s before the demo time reaches L, wherever
// the effect starts.
TEST_F(SpektrometriRender, CameraPullInAndPushAway) {
    struct Case {
        float start, time, decrease;
        float distance;  // of cameraPosition (0, 0, 1) times cameraPositionMul 25
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 25.0f},
        {0.0f, 2.5f, 0.0f, 25.0f},             // the push-away starts at L - 1.5
        {0.0f, 3.25f, 0.0f, 25.0f * 1.3125f},  // half way: d = 0.5^4
        {2.0f, 4.5f, 0.0f, 150.0f},            // past L (not the end, 6): six times
        {0.0f, 2.0f, 0.2f, 25.0f * (1.0f - 0.2f / 4.0f * 2.0f * 3.5874999f)},
        {2.0f, 5.0f, 0.2f, 6.0f * 25.0f * (1.0f - 0.2f / 4.0f * 5.0f * 3.5874999f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " time " << c.time << " k " << c.decrease);
        Scene scene;
        scene.lookAt = "vec3(0, 1, 0)";
        scene.positionMulDecrease = std::to_string(c.decrease);
        build(scene.script(), c.start, c.start + 4.0f)->render(c.time, 0.02f);
        EXPECT_NEAR(g_camera.position.z, c.distance, c.distance * 1e-5f);
        EXPECT_EQ(g_camera.position.x, 0.0f);
        EXPECT_EQ(g_camera.lookAt.y, 1.0f);
        EXPECT_NEAR(length(g_camera.direction), 1.0f, 1e-5f);
    }
}

// A runaway strip count draws the capped number of strips instead of
// stalling the demo, each still turned by the step of the real count: with
// two billion strips the steps are so small that the drawn ones all lie on
// the first, as a single strip does.
TEST_F(SpektrometriRender, StripCountIsCappedKeepingItsTurnStep) {
    startSine();
    Scene scene;
    scene.numRevol = "1";
    build(scene.script())->render(2.0f, 0.02f);
    const auto single = readFrame();
    clearFrame(0.0f, 0.0f, 0.0f);
    scene.numRevol = "2000000000";
    build(scene.script())->render(2.0f, 0.02f);
    EXPECT_EQ(readFrame(), single);
    EXPECT_GT(litPixels(single), 20);

    // At the cap itself every strip is drawn at its own angle.
    clearFrame(0.0f, 0.0f, 0.0f);
    scene.numRevol = std::to_string(spektrometri::kMaxStrips);
    build(scene.script())->render(2.0f, 0.02f);
    EXPECT_GT(litPixels(readFrame()), litPixels(single));
}

TEST_F(SpektrometriRender, HandsBackTheGlStateItChanged) {
    startSine();
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_TEXTURE_2D);
    glLineWidth(3.0f);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    auto effect = build(Scene().script());
    effect->render(2.0f, 0.02f);

    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    GLfloat colourNow[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colourNow);
    EXPECT_EQ(colourNow[1], 0.5f);
    // The strips' turns are gone: the modelview is the camera's view.
    Matrix modelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview.m[i], g_camera.viewMatrix.m[i]) << i;
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
}

TEST_F(SpektrometriRender, EveryVariableIsRequiredInReadingOrder) {
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        {"cameraLookAt", "float"},
        {"cameraPosition", "float"},
        {"cameraPositionMul", "float"},
        {"cameraPositionMulDecrease", "float"},
        {"glenzBeatSpecLow", "float"},
        {"glenzBeatSpecHigh", "float"},
        {"kirkkaus", "float"},
        {"numRevol", "int"},
        {"scaleX", "float"},
        {"suuruus", "float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        fatalEnds = 0;
        Scene scene;
        scene.omit = c.name;
        build(scene.script())->render(2.0f, 0.02f);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], std::string("RUNTIME EFFECT ERROR: Missing variable  \n ") + c.type + " " + c.name +
                                   "\n\n from\n spek.fx\n\n");
        EXPECT_EQ(fatalEnds, 1);
    }
}

// A script that keeps suuruus as an int leaves the effect's amplitude at 1:
// the lines stand ten times taller than with the float 0.1.
TEST_F(SpektrometriRender, SuuruusOfAnotherTypeMeansOne) {
    startSine();
    auto spikeTop = [&](const std::string& script) {
        clearFrame(0.0f, 0.0f, 0.0f);
        build(script)->render(2.0f, 0.02f);
        const auto frame = readFrame();
        int top = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (frame[(static_cast<size_t>(y) * kWidth + x) * 4] > 40) top = y;
        return top - kHeight / 2;
    };
    Scene scene;
    scene.positionMul = "250";
    const int tenth = spikeTop(scene.script());
    scene.omit = "suuruus";
    const int whole = spikeTop(scene.script() + "int suuruus = 1;\n");
    EXPECT_GT(tenth, 2);
    EXPECT_NEAR(static_cast<float>(whole) / static_cast<float>(tenth), 10.0f, 2.5f);
}

// [SECTION] The player

// Rows with a pixel whose red exceeds 40 (0 when none).
int litRows(const Image& image) {
    int first = image.height, last = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.rgba[(static_cast<size_t>(y) * image.width + x) * 4] > 40) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
    return last < 0 ? 0 : last - first + 1;
}

// A demo directory at "resolution 640 480" (render size 512 x 256) whose
// timeline holds one spektrometri line.
class SpektrometriPlayer : public ::testing::Test {
protected:
    void writeDemo(const std::string& script, const std::string& line, const std::string& musicLine = "music 1\n") {
        testing_support::writeTestDemo(
            dir,
            testing_support::TestDemo{.timeline = line + "\n", .config = "dialog 0\nresolution 640 480\n" + musicLine});
        dir.write("spek.fx", "code = spektrometri\n" + script);
    }

    void writeTrack(double seconds, double amplitude) {
        dir.write("tovrik/quellon.mp3", sineTrack(seconds, amplitude));
    }

    testing_support::ProgramRun play(const std::string& arguments) {
        return testing_support::runPlayer(dir.path(), arguments);
    }

    // Renders the single frame at time t and reads it back.
    Image frameAt(float t) {
        const auto frames = dir.file("frames_" + std::to_string(captures++));
        const auto run = play("--capture " + shellQuote(frames.string()) + " --capture-rate 100 --from " +
                              std::to_string(t) + " --to " + std::to_string(t + 0.005f));
        EXPECT_EQ(run.status, 0) << run.output;
        return readPng(frames / "frame_000000.png");
    }

    TempDir dir;
    int captures = 0;
};

TEST_F(SpektrometriPlayer, LinesNeedASoundingTrack) {
    struct Case {
        const char* label;
        double amplitude;  // < 0: no track
        const char* musicLine;
        bool lines;
    };
    const Case cases[] = {
        {"sine", 0.5, "music 1\n", true},
        {"silentTrack", 0.0, "music 1\n", false},
        {"musicOff", -1.0, "music 0\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeDemo(Scene().script(), "name=spek.fx start=0 end=4", c.musicLine);
        if (c.amplitude >= 0.0) writeTrack(2.0, c.amplitude);
        const Image frame = frameAt(1.0f);
        ASSERT_EQ(frame.width, 640);
        if (c.lines)
            EXPECT_GT(litRows(frame), 50);
        else
            EXPECT_EQ(litRows(frame), 0);
    }
}

// The spike's height on screen follows 1 / camera distance.
TEST_F(SpektrometriPlayer, CameraClosesInThenBacksAway) {
    writeTrack(6.0, 0.5);
    Scene pullIn;
    pullIn.positionMul = "50";           // the spike stays inside the frame
    pullIn.positionMulDecrease = "0.3";  // distance factor 1 - 0.269 t
    writeDemo(pullIn.script(), "name=spek.fx start=0 end=4");
    const float early = static_cast<float>(litRows(frameAt(0.5f)));
    const float later = static_cast<float>(litRows(frameAt(2.0f)));
    ASSERT_GT(early, 30.0f);
    EXPECT_NEAR(later / early, (1.0f - 0.269f * 0.5f) / (1.0f - 0.269f * 2.0f), 0.3f);

    // Starting at 2 with length 4: full size until 2.5, six times as far from
    // 4 (the length, not the end) to the end at 6.
    writeDemo(Scene().script(), "name=spek.fx start=2 end=6");
    const float before = static_cast<float>(litRows(frameAt(2.2f)));
    const float after = static_cast<float>(litRows(frameAt(5.0f)));
    ASSERT_GT(before, 60.0f);
    EXPECT_NEAR(after / before, 1.0f / 6.0f, 0.06f);
}

TEST_F(SpektrometriPlayer, MissingVariableStopsTheDemo) {
    Scene scene;
    scene.omit = "kirkkaus";
    writeDemo(scene.script(), "name=spek.fx start=0 end=4", "music 0\n");
    const auto run = play("--capture " + shellQuote(dir.file("frames").string()) + " --from 1 --to 1.01");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find("RUNTIME EFFECT ERROR: Missing variable  \n float kirkkaus\n\n from\n spek.fx\n\n"),
              std::string::npos)
        << run.output;
}

// The demo's scene at a fixed frame, against tests/effects/golden/spektrometri.png.
// Run with UPDATE_GOLDEN=1 to write the golden file from this render instead.
TEST_F(SpektrometriPlayer, GoldenFrameOfTheDemoScene) {
    const std::filesystem::path source = DEMOPLAYER_SOURCE_DIR;
    const std::filesystem::path effectFile = source / "demo/tovrik/fx/spektrometri/spectrum.fx";
    std::ifstream in(effectFile, std::ios::binary);
    ASSERT_TRUE(in) << effectFile;
    const std::string effectText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dir.write("tovrik/fx/spektrometri/spectrum.fx", effectText);
    // Quiet bin-centred sines, about as loud as the demo's music, stand in for it.
    std::vector<int16_t> samples(static_cast<size_t>(27.0 * kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double value = 0.0;
        for (int bin : {6, 12, 30, 64, 150, 300}) value += 0.03 * std::sin(2.0 * M_PI * bin * kRate / 4096.0 * t);
        samples[i] = static_cast<int16_t>(32767.0 * value);
    }
    testing_support::writeTestDemo(
        dir, testing_support::TestDemo{.timeline = "name=tovrik/fx/spektrometri/spectrum.fx start=20 end=52\n",
                                       .config = "dialog 0\nresolution 640 480\nmusic 1\n",
                                       .music = tools::encodeMp3(samples, 1, kRate, 128)});

    const Image frame = frameAt(26.0f);
    ASSERT_EQ(frame.width, 640);
    ASSERT_GT(litRows(frame), 20);
    EXPECT_TRUE(testing_support::matchesGolden(dir.file("frames_" + std::to_string(captures - 1)) / "frame_000000.png",
                                               "spektrometri", 8));
}

}  // namespace
