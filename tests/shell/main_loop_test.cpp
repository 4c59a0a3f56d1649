// The real main loop, run in this process on a small headless demo and driven
// through input injected at the platform layer between passes: pausing with
// the music following, scrubbing, gliding to jump marks, Escape, a closed
// window, a quit request, the end at 301 s, the title read-out, key taps
// that begin and end between two slow passes, and the comment editor (notes
// added, typed, selected and deleted while paused, saved however the demo
// ends, and glided to as jump marks).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/window.h"
#include "shell/demo_player.h"
#include "tests/shell/in_process_player.h"
#include "tests/support/demo_dir.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"

namespace {

using platform::Key;
using testing_support::TempDir;

std::vector<unsigned char> silentTrack(double seconds) {
    const int rate = 22050;
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate) * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i % 200) * 20);
    return tools::encodeMp3(samples, 2, rate, 64);
}

struct PassSeen {
    PassReport report;
    bool musicPaused = false;
    uint32_t musicMs = 0;
    std::string title;
};

// One run of the player on a demo directory with an empty timeline and a
// 20 s track; the hook sees every pass and may inject input (it is removed
// when the run ends).
class MainLoop : public ::testing::Test {
protected:
    int play(const std::string& configLines, std::function<void(const PassSeen&)> onPass,
             std::vector<std::string> arguments = {}) {
        static const std::vector<unsigned char> track = silentTrack(20.0);
        testing_support::writeTestDemo(
            dir, testing_support::TestDemo{.timeline = "",
                                           .config = "dialog 0\nmakefilelist 1\nresolution 640 360\n" + configLines,
                                           .music = track});
        setPassHook([&](const PassReport& report) {
            PassSeen seen{report, false, 0, {}};
            if (platform::Music* music = platform::demoMusic()) {
                seen.musicPaused = music->paused();
                seen.musicMs = music->positionMs();
            }
            seen.title = platform::windowTitle();
            passes.push_back(seen);
            // A runaway loop ends the test instead of hanging it.
            if (report.pass > 3000) platform::injectQuit();
            onPass(seen);
        });
        arguments.insert(arguments.begin(), "--headless");
        const int status = testing_support::playInProcess(dir.path(), arguments);
        setPassHook({});
        return status;
    }

    // Down and up before the next pass looks: a tap the old polling never saw.
    static void tap(Key key) {
        platform::injectKey(key, true);
        platform::injectKey(key, false);
    }

    // Held for about ms between two passes; returns how long it really was.
    static uint32_t hold(Key key, uint32_t ms) {
        const uint32_t down = platform::ticksMs();
        platform::injectKey(key, true);
        platform::sleepMs(ms);
        platform::injectKey(key, false);
        return platform::ticksMs() - down;
    }

    TempDir dir;
    testing_support::ScopedCwd cwd{std::filesystem::current_path()};
    std::vector<PassSeen> passes;
};

TEST_F(MainLoop, SpaceTapsPauseAndResumeWithTheMusicFollowing) {
    // Slow passes: every key below goes down and up between two of them.
    const int status = play("rewind 1\ndemoStartTime 5\n", [](const PassSeen& seen) {
        platform::sleepMs(120);
        if (seen.report.pass == 0) platform::injectFocus(true);
        if (seen.report.pass == 3 || seen.report.pass == 8) tap(Key::Space);
        if (seen.report.pass == 12) platform::injectQuit();
    });
    EXPECT_EQ(status, 0);
    ASSERT_GE(passes.size(), 13u);
    // The tap after pass 3 pauses pass 4: time stands still, the music stops.
    EXPECT_FALSE(passes[3].report.paused);
    for (int i = 4; i <= 8; ++i) {
        EXPECT_TRUE(passes[i].report.paused) << i;
        EXPECT_TRUE(passes[i].musicPaused) << i;
        EXPECT_EQ(passes[i].report.demoTime, passes[4].report.demoTime) << i;
    }
    // The second tap resumes: the music is moved to the demo time and plays.
    EXPECT_FALSE(passes[9].report.paused);
    EXPECT_FALSE(passes[9].musicPaused);
    EXPECT_NEAR(passes[9].musicMs / 1000.0, passes[9].report.demoTime, 0.05);
    EXPECT_GT(passes[11].report.demoTime, passes[9].report.demoTime);
    EXPECT_NE(dir.read("datapack.txt").find("demo.cfg"), std::string::npos) << "a quit request writes the file list";
}

TEST_F(MainLoop, ArrowsScrubByHowLongTheyWereHeld) {
    struct Case {
        Key key;
        bool shift;
        double speed;  // demo seconds per second held, the running clock included
    };
    const Case cases[] = {{Key::Right, false, 41.0}, {Key::Left, false, -39.0}, {Key::Right, true, 6.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key) * 10 + c.shift);
        passes.clear();
        uint32_t heldMs = 0;
        const int status = play("rewind 1\ndemoStartTime 100\n", [&](const PassSeen& seen) {
            if (seen.report.pass == 0) platform::injectFocus(true);
            if (seen.report.pass == 3) {
                if (c.shift) platform::injectKey(Key::LeftShift, true);
                heldMs = hold(c.key, 200);
                if (c.shift) platform::injectKey(Key::LeftShift, false);
            }
            if (seen.report.pass == 5) platform::injectQuit();
        });
        EXPECT_EQ(status, 0);
        ASSERT_GE(passes.size(), 5u);
        const double moved = passes[4].report.demoTime - passes[3].report.demoTime;
        const double pass = (passes[4].report.nowMs - passes[3].report.nowMs) / 1000.0;
        const double held = heldMs / 1000.0;
        // The scrub follows the hold, not the pass it fell in.
        EXPECT_NEAR(moved, c.speed * held + (pass - held), std::fabs(c.speed) * 0.01 + 0.02) << "pass " << pass;
    }
}

TEST_F(MainLoop, KeypadTapsGlideToTheJumpMarks) {
    const int status = play("rewind 1\n",
                            [](const PassSeen& seen) {
                                platform::sleepMs(20);
                                if (seen.report.pass == 0) platform::injectFocus(true);
                                if (seen.report.pass == 2) tap(Key::KeypadPlus);
                                if (seen.report.pass == 80) platform::injectQuit();
                            },
                            {"--jump-marks", "60,8"});
    EXPECT_EQ(status, 0);
    ASSERT_EQ(passes.size(), 82u) << "the quit is seen by the pass after the one that asked";
    // About 0.2 s of demo time per pass up to the first mark after the start, then on at the clock's pace.
    int glidePasses = 0;
    while (glidePasses < 80 && passes[3 + glidePasses].report.demoTime < 8.0f) ++glidePasses;
    EXPECT_NEAR(glidePasses, 8.0 / 0.22, 6);
    EXPECT_NEAR(passes.back().report.demoTime, 8.0 + 2.0, 1.5);
}

TEST_F(MainLoop, EscapeTapEndsAndWritesTheFileList) {
    const int status = play("", [](const PassSeen& seen) {
        platform::sleepMs(120);
        if (seen.report.pass == 2) tap(Key::Escape);  // no focus needed
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(passes.size(), 4u) << "the pass after the tap is the last";
    EXPECT_TRUE(std::filesystem::exists(dir.file("datapack.txt")));
}

TEST_F(MainLoop, ClosingTheWindowEndsAtOnceWithoutTheFileList) {
    const int status = play("", [](const PassSeen& seen) {
        if (seen.report.pass == 2) platform::injectWindowClose();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(passes.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("datapack.txt")));
}

TEST_F(MainLoop, EndsAt301SecondsAndShowsTheTitleReadOut) {
    const uint32_t started = platform::ticksMs();
    const int status = play("fps 1\ndemoStartTime 299.5\n", [](const PassSeen&) { platform::sleepMs(5); });
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(passes.empty());
    EXPECT_GE(passes.back().report.demoTime, 301.0f);
    EXPECT_LT(passes[passes.size() - 2].report.demoTime, 301.0f);
    EXPECT_LT(platform::ticksMs() - started, 20000u);
    // The read-out: revision, loop passes in the last whole second, time.
    const std::regex readOut(R"(BUILD-REV: 1759   FPS: (\d+)   TIME: (\d+\.\d{3}))");
    std::smatch match;
    const std::string& last = passes.back().title;
    ASSERT_TRUE(std::regex_match(last, match, readOut)) << last;
    int passesInFirstSecond = 0;
    for (const PassSeen& seen : passes)
        passesInFirstSecond += seen.report.nowMs - passes.front().report.nowMs < 1000 ? 1 : 0;
    EXPECT_NEAR(std::stoi(match[1]), passesInFirstSecond, 3);
    EXPECT_EQ(passes.front().title.substr(0, 30), "BUILD-REV: 1759   FPS: 0   TIM");
}

// [SECTION] The comment editor

// Taps every key between two passes, Shift held around them when asked.
void typeKeys(std::initializer_list<Key> keys, bool shift = false) {
    if (shift) platform::injectKey(Key::LeftShift, true);
    for (const Key key : keys) {
        platform::injectKey(key, true);
        platform::injectKey(key, false);
    }
    if (shift) platform::injectKey(Key::LeftShift, false);
}

constexpr const char* kHeader = "# comments saved with build-revision 1759\n";

TEST_F(MainLoop, NotesTypedWhilePausedAreSavedHoweverTheDemoEnds) {
    for (const testing_support::EndRequest& c : testing_support::kEndRequests) {
        SCOPED_TRACE(c.name);
        passes.clear();
        dir.write("comments.txt", std::string(kHeader) + "1.000 kept\n");
        // Slow passes: each group of keys goes down and up between two of them.
        const int status = play("rewind 1\ncomments 1\ndemoStartTime 1\n", [&](const PassSeen& seen) {
            platform::sleepMs(60);
            switch (seen.report.pass) {
            case 0: platform::injectFocus(true); break;
            case 2: tap(Key::Space); break;             // pause
            case 4: typeKeys({Key::Tab}, true); break;  // Shift+Tab: a new note, selected
            case 6: tap(Key::Enter); break;             // edit mode
            case 8: typeKeys({Key::H}, true); break;
            case 10: typeKeys({Key::I, Key::Space, Key::Digit5, Key::Semicolon}); break;  // Space types, not resumes
            case 12: typeKeys({Key::X, Key::Backspace}); break;
            case 14: tap(Key::Enter); break;
            case 16: c.end(); break;
            default: break;
            }
        });
        EXPECT_EQ(status, 0);
        ASSERT_GE(passes.size(), 17u);
        EXPECT_TRUE(passes[16].report.paused) << "Space typed a blank";
        char time[32];
        std::snprintf(time, sizeof time, "%3.3f", static_cast<double>(passes[5].report.demoTime));
        EXPECT_EQ(dir.read("comments.txt"), std::string(kHeader) + "1.000 kept\n" + time + " Hi 5\xf6\n");
    }
}

TEST_F(MainLoop, TabSelectsAndDeleteRemovesWhilePaused) {
    dir.write("comments.txt", std::string(kHeader) + "0.000 a\n0.000 b\n0.000 c\n");
    const int status = play("rewind 1\ncomments 1\n", [](const PassSeen& seen) {
        platform::sleepMs(30);
        switch (seen.report.pass) {
        case 0: platform::injectFocus(true); break;
        case 1: tap(Key::Space); break;
        case 3: tap(Key::Tab); break;
        case 5: tap(Key::Delete); break;
        case 7: tap(Key::Escape); break;
        default: break;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("comments.txt"), std::string(kHeader) + "0.000 a\n0.000 c\n");
}

TEST_F(MainLoop, KeypadGlidesToTheNotes) {
    dir.write("comments.txt", std::string(kHeader) + "60.000 far\n8.000 near\n");
    const int status = play("rewind 1\ncomments 1\n",
                            [](const PassSeen& seen) {
                                platform::sleepMs(20);
                                if (seen.report.pass == 0) platform::injectFocus(true);
                                if (seen.report.pass == 2) tap(Key::KeypadPlus);
                                if (seen.report.pass == 80) platform::injectQuit();
                            },
                            {"--jump-marks", "30"});
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(passes.back().report.demoTime, 8.0 + 2.0, 1.5) << "the nearest mark after the start is a note's";
}

// The overlay is part of the window image: a capture shows the notes in
// the picture's top-left corner, white on the (black) picture.
TEST_F(MainLoop, CapturedFramesShowTheNotes) {
    dir.write("comments.txt", std::string(kHeader) + "0.000 MMMM\n");
    struct Case {
        const char* comments;
        bool shown;
    };
    for (const Case& c : {Case{"comments 1\n", true}, Case{"comments 0\n", false}}) {
        const TempDir frames;
        EXPECT_EQ(play(c.comments, [](const PassSeen&) {},
                       {"--capture", frames.path().string(), "--from", "0.5", "--to", "0.51"}),
                  0);
        const testing_support::PngImage frame = testing_support::readPng(frames.file("frame_000000.png"));
        ASSERT_EQ(frame.width, 640);
        int white = 0, elsewhere = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const unsigned char* p = &frame.rgba[static_cast<size_t>((y * frame.width + x) * 4)];
                const bool lit = p[0] > 200 && p[1] > 200 && p[2] > 200;
                // The first line: 0.825 - 0.06 of the half height below the top.
                (x < 200 && y < 40 ? white : elsewhere) += lit;
            }
        EXPECT_EQ(white > 40, c.shown) << white;
        EXPECT_EQ(elsewhere, 0);
        EXPECT_EQ(dir.read("comments.txt"), std::string(kHeader) + "0.000 MMMM\n") << "a capture changes no notes";
    }
}

}  // namespace
