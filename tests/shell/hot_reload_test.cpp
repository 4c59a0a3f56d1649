// Hot reload, the loading bar and --start, through the real main loop run in
// this process: effect files and images rewritten under the playing demo
// change the next frames; a broken edit keeps the last good picture and
// shows the parser's message until a fixed edit loads; a demo played from
// "datapack.dat" watches nothing; the loading bar advances per effect; and
// --start moves the first pass and the music.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "gfx/texture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/music.h"
#include "shell/demo_player.h"
#include "tests/shell/in_process_player.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/demo_dir.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"

namespace {

using testing_support::TempDir;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A layer effect filling the picture with `colour` (a vec3 literal) times
// the texture `texture` ("none": no texture, the plain colour); `extra` is
// appended as the last line.
std::string layerEffect(const std::string& colour, const std::string& texture = "none", const std::string& extra = "") {
    return "code = layer\n"
           "texture pictures = textureLoad(\"pic.png\");\n"
           "int numLayers = 1;\nint clearScreen = 0;\n"
           "vec3 cameraPos = vec3(0, 0, 1);\nvec3 cameraLookAt = vec3(0, 0, 0);\n"
           "vec3 layerPos[1];\nvec3 layerScale[1];\nvec3 layerRot[1];\n"
           "vec3 layerBL[1];\nvec3 layerBR[1];\nvec3 layerTL[1];\nvec3 layerTR[1];\nvec3 layerColor[1];\n"
           "int layerBlendMode[1];\nint layerClear[1];\nint layer3D[1];\nfloat layerAlpha[1];\n"
           "texture layerTexture = \"" +
           texture +
           "\";\n"
           "layerScale[0] = vec3(1, 1, 1);\n"
           "layerBL[0] = vec3(-1, -1, 0);\nlayerBR[0] = vec3(1, -1, 0);\n"
           "layerTL[0] = vec3(-1, 1, 0);\nlayerTR[0] = vec3(1, 1, 0);\n"
           "layerColor[0] = " +
           colour + ";\nlayerAlpha[0] = 1;\n" + extra;
}

std::vector<unsigned char> solidPng(unsigned char r, unsigned char g, unsigned char b) {
    testing_support::PngImage image{8, 8, {}};
    for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    TempDir scratch;
    testing_support::writePng(scratch.file("p.png"), image);
    const std::string bytes = scratch.read("p.png");
    return {bytes.begin(), bytes.end()};
}

// The centre of the last rendered picture (the texture "screen").
Rgb screenCentre() {
    const Texture* screen = findTexture("screen");
    if (!screen) return {};
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, screen->id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

bool near(const Rgb& c, int r, int g, int b) {
    return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12;
}

std::string text(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// The notice band over the lower part of the window as the pass left it
// (the offscreen window keeps its pixels after the swap): how many pixels of
// the window's row 100 (of 480, in the picture's lower third) are dark, and
// how many of rows 70 to 170 are drawn in the notice's red.
struct Band {
    int dark = 0;
    int red = 0;
};

Band noticeBand() {
    std::vector<unsigned char> rows(640 * 100 * 4);
    glReadPixels(0, 70, 640, 100, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Band band;
    for (size_t i = 0; i < rows.size(); i += 4) {
        const bool inRow100 = i / (640 * 4) == 30;
        if (inRow100 && rows[i] < 100 && rows[i + 1] < 100 && rows[i + 2] < 100) ++band.dark;
        if (rows[i] > 200 && rows[i + 1] < 150 && rows[i + 2] < 150) ++band.red;
    }
    return band;
}

// What one pass showed.
struct Seen {
    PassReport report;
    Rgb centre;
    Band band;
};

// Runs the player in this process on dir, headless; step sees every pass
// (slowed to about 20 ms) and returns false to end the run.
class HotReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMessageHook([this](const std::string& caption, const std::string& message) {
            messages.push_back(caption + ": " + message);
        });
    }
    void TearDown() override { platform::setMessageHook(nullptr); }

    int play(std::function<bool(const Seen&)> step, std::vector<std::string> arguments = {}) {
        setPassHook([&](const PassReport& report) {
            platform::sleepMs(20);
            const Seen seen{report, screenCentre(), noticeBand()};
            passes.push_back(seen);
            // A runaway run (a reload never seen) ends instead of hanging.
            if (!step(seen) || report.pass > 400) platform::injectQuit();
        });
        arguments.insert(arguments.begin(), "--headless");
        const int status = testing_support::playInProcess(dir.path(), arguments);
        setPassHook({});
        return status;
    }

    bool sawMessage(const std::string& part) const {
        for (const std::string& message : messages)
            if (message.find(part) != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    testing_support::ScopedCwd cwd{std::filesystem::current_path()};
    std::vector<Seen> passes;
    std::vector<std::string> messages;
};

TEST_F(HotReloadTest, EditedEffectChangesTheNextFramesAndABrokenEditKeepsTheLastGoodOne) {
    testing_support::writeTestDemo(dir, "name=fx/colour.fx start=0 end=100\n", "rewind 1\ndemoStartTime 10\n");
    dir.write("pic.png", solidPng(255, 255, 255));
    dir.write("fx/colour.fx", layerEffect("vec3(1, 0, 0)"));
    // The broken edit's unknown name is on the file's line 27, the script's line 26.
    const std::string broken = layerEffect("vec3(0, 0, 1)", "none", "  bogus = 1;\n");

    enum Stage { Red, Green, Broken, Fixed, Done };
    Stage stage = Red;
    int stagePass = 0;
    const int status = play([&](const Seen& seen) {
        const auto next = [&](Stage s) {
            stage = s;
            stagePass = seen.report.pass;
        };
        switch (stage) {
        case Red:
            EXPECT_TRUE(near(seen.centre, 255, 0, 0)) << text(seen.centre);
            platform::injectFocus(true);
            platform::injectKey(platform::Key::Space, true);  // paused stays paused across reloads
            platform::injectKey(platform::Key::Space, false);
            dir.write("fx/colour.fx", layerEffect("vec3(0, 1, 0)"));
            next(Green);
            break;
        case Green:
            if (!near(seen.centre, 0, 255, 0)) break;
            EXPECT_TRUE(seen.report.reloadNotice.empty());
            EXPECT_EQ(seen.band.dark, 0);
            // Written in two steps, as editors save: one rebuild, with the whole file.
            dir.write("fx/colour.fx", "code = layer\n");
            dir.write("fx/colour.fx", broken);
            next(Broken);
            break;
        case Broken:
            if (seen.report.reloadNotice.empty()) break;
            EXPECT_TRUE(near(seen.centre, 0, 255, 0)) << "the last good picture stays: " << text(seen.centre);
            // Shown over the picture: a dark band with red text.
            EXPECT_GT(seen.band.dark, 600);
            EXPECT_GT(seen.band.red, 100);
            next(Fixed);
            dir.write("fx/colour.fx", layerEffect("vec3(0, 0, 1)"));
            break;
        case Fixed:
            if (!near(seen.centre, 0, 0, 255)) break;
            EXPECT_TRUE(seen.report.reloadNotice.empty()) << "a load clears the message";
            EXPECT_EQ(seen.band.dark + seen.band.red, 0);
            next(Done);
            break;
        case Done: return false;
        }
        return seen.report.pass - stagePass < 150;  // each change shows within about 3 s
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stage, Done);
    // The demo time stood still while paused, through every reload.
    ASSERT_GE(passes.size(), 3u);
    EXPECT_TRUE(passes.back().report.paused);
    EXPECT_EQ(passes.back().report.demoTime, passes[2].report.demoTime);
    // The parser's message, once, naming the line, the column and the file.
    int reported = 0;
    for (const std::string& message : messages)
        if (message.find("Undefined parameter bogus") != std::string::npos) {
            ++reported;
            EXPECT_NE(message.find("Error on line 26, col 8"), std::string::npos) << message;
            EXPECT_NE(message.find("Effect file: fx/colour.fx"), std::string::npos) << message;
        }
    EXPECT_EQ(reported, 1);
}

TEST_F(HotReloadTest, AScriptFailingWhileItPlaysIsShownOnceInsteadOfEndingTheSession) {
    testing_support::writeTestDemo(dir, "name=fx/colour.fx start=0 end=100\n", "rewind 1\n");
    std::string effect = layerEffect("vec3(1, 0, 0)");
    effect.replace(effect.find("int numLayers = 1;"), 18, "");  // read by every render, never at load
    dir.write("fx/colour.fx", effect);
    const int status = play([&](const Seen& seen) {
        EXPECT_FALSE(seen.report.reloadNotice.empty());
        return seen.report.pass < 10;
    });
    EXPECT_EQ(status, 0);
    int reported = 0;
    for (const std::string& message : messages) reported += message.find("Missing variable") != std::string::npos;
    EXPECT_EQ(reported, 1) << "once, not every frame";
}

TEST_F(HotReloadTest, ChangedImageReplacesThePixelsOfItsNamedTexture) {
    testing_support::writeTestDemo(dir, "name=fx/picture.fx start=0 end=100\n", "rewind 1\n");
    dir.write("pic.png", solidPng(255, 128, 0));
    dir.write("fx/picture.fx", layerEffect("vec3(1, 1, 1)", "pic.png"));

    enum Stage { Orange, Blue, Broken, Done };
    Stage stage = Orange;
    int stagePass = 0;
    const int status = play([&](const Seen& seen) {
        switch (stage) {
        case Orange:
            EXPECT_TRUE(near(seen.centre, 255, 128, 0)) << text(seen.centre);
            dir.write("pic.png", solidPng(0, 0, 255));
            stage = Blue;
            stagePass = seen.report.pass;
            break;
        case Blue:
            if (!near(seen.centre, 0, 0, 255)) break;
            dir.write("pic.png", std::string("not a picture"));
            stage = Broken;
            stagePass = seen.report.pass;
            break;
        case Broken:
            if (seen.report.reloadNotice.empty()) break;
            EXPECT_TRUE(near(seen.centre, 0, 0, 255)) << "the old pixels stay: " << text(seen.centre);
            EXPECT_NE(seen.report.reloadNotice.back().find("pic.png"), std::string::npos)
                << seen.report.reloadNotice.back();
            stage = Done;
            break;
        case Done: return false;
        }
        return seen.report.pass - stagePass < 150;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stage, Done);
}

TEST_F(HotReloadTest, ChangedTimelineRebuildsTheEffectListUnlessALineFails) {
    testing_support::writeTestDemo(dir, "name=fx/red.fx start=0 end=100\n", "rewind 1\n");
    dir.write("fx/red.fx", layerEffect("vec3(1, 0, 0)"));
    dir.write("fx/green.fx", layerEffect("vec3(0, 1, 0)"));
    bool keptTheList = false;
    bool changed = false;
    const int status = play([&](const Seen& seen) {
        if (seen.report.pass == 0) {
            dir.write("timeline.txt", "name=fx/red.fx start=0 end=100\nname=fx/missing.fx start=0 end=100\n");
        } else if (!keptTheList && !seen.report.reloadNotice.empty()) {
            EXPECT_NE(seen.report.reloadNotice.back().find("fx/missing.fx"), std::string::npos);
            keptTheList = near(seen.centre, 255, 0, 0);
            dir.write("timeline.txt", "name=fx/red.fx start=0 end=100\nname=fx/green.fx start=0 end=100\n");
        } else if (keptTheList) {
            changed = near(seen.centre, 0, 255, 0) && seen.report.reloadNotice.empty();
        }
        return !changed && seen.report.pass < 300;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(keptTheList) << "a line that does not build keeps the old list";
    EXPECT_TRUE(changed) << "the later line draws over the first";
}

TEST_F(HotReloadTest, ADemoPlayedFromItsPackWatchesNothing) {
    dir.write("datapack.dat", testing_support::archiveBytes({
                                  {"demo.vtl", "config = demo.cfg\ntimeline = timeline.txt\n"},
                                  {"demo.cfg", "[config]\ndialog 0\nmusic 0\nresolution 640 480\nrewind 1\n"},
                                  {"timeline.txt", "name=fx/colour.fx start=0 end=100\n"},
                                  {"fx/colour.fx", layerEffect("vec3(1, 0, 0)")},
                              }));
    const int status = play([&](const Seen& seen) {
        EXPECT_TRUE(near(seen.centre, 255, 0, 0)) << seen.report.pass << " " << text(seen.centre);
        // Plain files would win over the pack if anything reloaded them.
        if (seen.report.pass == 0) {
            dir.write("timeline.txt", "name=fx/colour.fx start=0 end=100\n");
            dir.write("fx/colour.fx", layerEffect("vec3(0, 1, 0)"));
        }
        return seen.report.pass < 40;  // about a second, more than enough to settle
    });
    EXPECT_EQ(status, 0);
}

TEST_F(HotReloadTest, WithoutRewindNothingIsWatched) {
    testing_support::writeTestDemo(dir, "name=fx/colour.fx start=0 end=100\n");
    dir.write("fx/colour.fx", layerEffect("vec3(1, 0, 0)"));
    const int status = play([&](const Seen& seen) {
        EXPECT_TRUE(near(seen.centre, 255, 0, 0)) << seen.report.pass << " " << text(seen.centre);
        if (seen.report.pass == 0) dir.write("fx/colour.fx", layerEffect("vec3(0, 1, 0)"));
        return seen.report.pass < 40;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(HotReloadTest, LoadingBarAdvancesPerEffect) {
    testing_support::writeTestDemo(dir,
                                   "name=fx/colour.fx start=0 end=1\nname=fx/missing.fx start=0 end=1\n"
                                   "name=fx/colour.fx start=1 end=2\n");
    dir.write("fx/colour.fx", layerEffect("vec3(1, 0, 0)"));
    struct Bar {
        LoadingReport report;
        int litColumns = 0;  // white columns across the window's middle row
    };
    std::vector<Bar> bars;
    setLoadingHook([&](const LoadingReport& report) {
        std::vector<unsigned char> row(640 * 4);
        glReadPixels(0, 240, 640, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int lit = 0;
        for (size_t i = 0; i < row.size(); i += 4) lit += row[i] > 200 && row[i + 1] > 200 && row[i + 2] > 200;
        bars.push_back({report, lit});
    });
    const int status = play([](const Seen&) { return false; });
    setLoadingHook({});
    EXPECT_EQ(status, 0);
    // One bar before the first line and one after each of the three, the line that did not build included.
    ASSERT_EQ(bars.size(), 4u);
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].report.built, static_cast<int>(i));
        EXPECT_EQ(bars[i].report.total, 3);
        // The track spans 0.6 of the window's width either side of the middle: 384 columns.
        EXPECT_NEAR(bars[i].litColumns, 384 * static_cast<int>(i) / 3, 2) << i;
    }
}

std::vector<unsigned char> silentTrack(double seconds) {
    const int rate = 22050;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate) * 2);
    return tools::encodeMp3(samples, 2, rate, 64);
}

TEST_F(HotReloadTest, StartOptionMovesTheFirstPassAndTheMusic) {
    testing_support::writeTestDemo(dir, testing_support::TestDemo{.timeline = "",
                                                                  .config = testing_support::kQuietDemoConfig +
                                                                            std::string("music 1\ndemoStartTime 2\n"),
                                                                  .music = silentTrack(20.0)});
    uint32_t musicMs = 0;
    const int status = play(
        [&](const Seen& seen) {
            if (seen.report.pass == 1 && platform::demoMusic()) musicMs = platform::demoMusic()->positionMs();
            return seen.report.pass < 1;
        },
        {"--start", "12.5"});
    EXPECT_EQ(status, 0);
    ASSERT_GE(passes.size(), 2u);
    EXPECT_NEAR(passes[0].report.demoTime, 12.5f, 0.05f);
    EXPECT_NEAR(musicMs / 1000.0, passes[1].report.demoTime, 0.1);
}

// The real program: a capture without --from starts where --start says.
TEST(StartOption, IsTheDefaultStartOfACapture) {
    TempDir dir;
    testing_support::writeTestDemo(dir, "");
    const auto run = testing_support::runPlayer(
        dir.path(), "--start 0.5 --capture " + testing_support::shellQuote(dir.file("frames").string()) +
                        " --capture-rate 2 --to 1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("capture: 1 frames written"), std::string::npos) << run.output;
}

}  // namespace
