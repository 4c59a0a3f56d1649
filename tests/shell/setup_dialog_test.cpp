// The setup dialog in a real window (SDL's offscreen driver), driven with
// keys injected between its frames: Return begins with what was chosen,
// Escape, closing the window and a quit request end the run with status 0
// before any demo window exists; the title picture is what the window shows
// at its top-left.
#include "shell/setup_dialog.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/window.h"
#include "shell/demo_config.h"
#include "shell/demo_player.h"
#include "tests/shell/in_process_player.h"
#include "tests/support/demo_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"
#include "tools/procedural_images.h"

namespace {

using platform::Key;
using testing_support::TempDir;

// Four flat quadrants, so a pixel read back says where it came from.
std::vector<unsigned char> quadrantTitle() {
    tools::Raster image{392, 330, 3, std::vector<unsigned char>(392 * 330 * 3)};
    for (int y = 0; y < 330; ++y)
        for (int x = 0; x < 392; ++x) {
            unsigned char* p = &image.pixels[static_cast<size_t>((y * 392 + x) * 3)];
            p[0] = x < 196 ? 250 : 10;
            p[1] = y < 165 ? 250 : 10;
            p[2] = 120;
        }
    std::string error;
    return tools::encodePng(image, error);
}

struct DialogRun {
    int status = -1;
    int dialogFrames = 0;
    int demoPasses = 0;
    platform::DisplayMode demoWindow;
    platform::DisplayMode desktop;
    bool demoMusic = false;
};

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // A real (not headless) run, on a display nobody sees.
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        testing_support::writeTestDemo(
            dir, testing_support::TestDemo{.timeline = "",
                                           .config = "dialog 1\nmakefilelist 1\nfps 0\nmusic 0\nresolution 640 360\n"});
        dir.write("tovrik/images/title.png", quadrantTitle());
    }

    // Plays with the dialog; onFrame may inject input after each dialog frame.
    // The demo, once begun, is ended at its first pass.
    DialogRun play(std::function<void(int)> onFrame, std::vector<std::string> arguments = {}) {
        DialogRun run;
        setDialogFrameHook([&](int frame) {
            run.dialogFrames = frame + 1;
            if (frame > 300) platform::injectQuit();  // a dialog that never ends fails, not hangs
            onFrame(frame);
        });
        setPassHook([&](const PassReport&) {
            if (run.demoPasses++ == 0) {
                run.demoWindow = platform::windowSize();
                run.desktop = platform::desktopSize();
                run.demoMusic = platform::demoMusic() != nullptr;
            }
            platform::injectQuit();
        });
        run.status = testing_support::playInProcess(dir.path(), arguments);
        setDialogFrameHook({});
        setPassHook({});
        return run;
    }

    static void tap(Key key) {
        platform::injectKey(key, true);
        platform::injectKey(key, false);
    }

    TempDir dir;
    testing_support::ScopedCwd cwd{std::filesystem::current_path()};
};

TEST_F(SetupDialog, EndingItLeavesBeforeAnyDemoWindow) {
    for (const testing_support::EndRequest& c : testing_support::kEndRequests) {
        SCOPED_TRACE(c.name);
        const DialogRun run = play([&](int frame) {
            if (frame == 2) c.end();
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.dialogFrames, 4) << "the frame after the input is the last";
        EXPECT_EQ(run.demoPasses, 0);
        EXPECT_FALSE(std::filesystem::exists(dir.file("datapack.txt")));
    }
}

TEST_F(SetupDialog, ReturnBeginsWithTheCommandLineChoices) {
    const DialogRun run = play(
        [](int frame) {
            if (frame == 2) tap(Key::Enter);
        },
        {"--resolution", "512x288"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.dialogFrames, 4);
    EXPECT_EQ(run.demoPasses, 2) << "the demo ran; its quit is seen a pass later";
    EXPECT_EQ(run.demoWindow.width, 512);
    EXPECT_EQ(run.demoWindow.height, 288);
}

// Arrows move between the controls, Space ticks the highlighted check box,
// Return begins with it ticked.
TEST_F(SetupDialog, KeyboardAloneTicksACheckBoxAndBegins) {
    static const std::vector<unsigned char> track = tools::encodeMp3(std::vector<int16_t>(22050 * 2), 2, 22050, 64);
    dir.write("tovrik/quellon.mp3", track);
    struct Case {
        std::vector<Key> moves;
        bool fullscreen, music;
    };
    const Case cases[] = {{{Key::Down}, false, true}, {{Key::Left, Key::Down}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullscreen);
        const int space = 2 * static_cast<int>(c.moves.size()) + 2;
        const DialogRun run = play([&](int frame) {
            const size_t move = static_cast<size_t>(frame / 2);
            if (frame % 2 == 0 && move < c.moves.size()) tap(c.moves[move]);
            if (frame == space) tap(Key::Space);
            if (frame == space + 2) tap(Key::Enter);
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.dialogFrames, space + 4);
        EXPECT_EQ(g_demoConfig.fullscreen, c.fullscreen);
        EXPECT_EQ(g_demoConfig.music, c.music);
        EXPECT_EQ(run.demoMusic, c.music);
        // Fullscreen fills the (offscreen) desktop.
        EXPECT_EQ(run.demoWindow.width, c.fullscreen ? run.desktop.width : 640);
    }
}

TEST_F(SetupDialog, NoDialogAndHeadlessSkipIt) {
    for (const char* option : {"--no-dialog", "--headless"}) {
        const DialogRun run = play([](int) {}, {option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.dialogFrames, 0) << option;
        EXPECT_EQ(run.demoPasses, 2) << option;
    }
}

TEST_F(SetupDialog, ShowsTheTitlePictureAtItsTopLeft) {
    std::vector<unsigned char> pixels;
    int height = 0;
    play([&](int frame) {
        if (frame != 1) return;
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        height = viewport[3];
        pixels.resize(static_cast<size_t>(viewport[2] * viewport[3] * 4));
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        tap(Key::Escape);
    });
    ASSERT_GT(height, 330);
    const auto at = [&](int x, int yFromTop) {
        const unsigned char* p = &pixels[static_cast<size_t>(((height - 1 - yFromTop) * 392 + x) * 4)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(20, 20), (std::vector<int>{250, 250, 120}));
    EXPECT_EQ(at(370, 20), (std::vector<int>{10, 250, 120}));
    EXPECT_EQ(at(20, 310), (std::vector<int>{250, 10, 120}));
    EXPECT_EQ(at(370, 310), (std::vector<int>{10, 10, 120}));
}

}  // namespace
