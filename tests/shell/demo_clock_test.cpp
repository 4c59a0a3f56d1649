// The demo clock: time from ticks, pause, scrubbing, gliding and music seeks.
#include "shell/demo_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Drives a clock pass by pass with a 10 ms tick step.
struct ClockDriver {
    // The clock under test, driven only through start() and pass().
    DemoClock clock;
    // Tick count in milliseconds, 5000 at start, so the first step() passes 5010, 10 ms after
    // start().
    uint32_t now = 5000;
    // Passed to every pass; SeeksWaitForMusic clears it to hold back a music seek.
    bool musicLoaded = true;

    // rewind defaults to true because the navigation keys act only with rewind on (see
    // NavigationNeedsRewindAndFocus); the marks are moved into the clock.
    explicit ClockDriver(float startTime = 0.0f, bool rewind = true, std::vector<float> marks = {}) {
        clock.start(now, startTime, rewind, std::move(marks));
    }
    // now is advanced before the pass, so each pass sees exactly ms of elapsed time; by default
    // only focus is set and no key is down.
    ClockPass step(const NavigationKeys& keys = focused(), uint32_t ms = 10) {
        now += ms;
        return clock.pass(now, keys, musicLoaded);
    }
    // focus is set because a pass whose keys lack focus ignores the navigation keys.
    static NavigationKeys focused() {
        NavigationKeys keys;
        keys.focus = true;
        return keys;
    }
};

// The pointer to member picks which bool key is down; shift selects the slower scrubbing speed.
NavigationKeys with(bool NavigationKeys::*key, bool shift = false) {
    NavigationKeys keys = ClockDriver::focused();
    keys.*key = true;
    keys.leftShift = shift;
    return keys;
}

// An arrow held through the whole pass (the clock takes no more than the
// pass lasted).
NavigationKeys with(uint32_t NavigationKeys::*arrow, bool shift = false) {
    NavigationKeys keys = ClockDriver::focused();
    keys.*arrow = UINT32_MAX;
    keys.leftShift = shift;
    return keys;
}

// 60 s start plus one 10 ms pass gives 60.01.
TEST(DemoClock, FollowsTicksFromTheStartTime) {
    ClockDriver driver(60.0f);
    const ClockPass first = driver.step();
    EXPECT_FLOAT_EQ(first.demoTime, 60.01f);
    EXPECT_TRUE(first.seekMusic) << "the first pass moves the music to the start time";
    const ClockPass second = driver.step();
    EXPECT_FLOAT_EQ(second.demoTime, 60.02f);
    // frameDelta is the demo time this pass moved, here 10 ms.
    EXPECT_NEAR(second.frameDelta, 0.01f, 1e-5f);
    EXPECT_FALSE(second.seekMusic);
}

TEST(DemoClock, ScrubbingSpeedsPerArrowAndShift) {
    struct Case {
        const char* name;
        uint32_t NavigationKeys::*key;
        bool shift;
        // Worked from the cases: the 10 ms of real time plus or minus 0.40 s of scrubbing gives
        // 0.41 and -0.39; with shift the scrub is 0.05 s, giving 0.06 and -0.04. That is 40 or 5
        // demo seconds per real second.
        float perTenMs;  // demo seconds per 10 ms pass
    };
    const Case cases[] = {
        {"Left", &NavigationKeys::leftMs, false, -0.39f},
        {"LeftShift", &NavigationKeys::leftMs, true, -0.04f},
        {"Right", &NavigationKeys::rightMs, false, 0.41f},
        {"RightShift", &NavigationKeys::rightMs, true, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockDriver driver(100.0f);
        driver.step();
        const ClockPass pass = driver.step(with(c.key, c.shift));
        // Every scrub also asks for a music seek, checked on the next line.
        EXPECT_NEAR(pass.frameDelta, c.perTenMs, 1e-4f);
        EXPECT_TRUE(pass.seekMusic);
    }
}

TEST(DemoClock, BothArrowsAddUp) {
    ClockDriver driver(100.0f);
    driver.step();
    NavigationKeys keys = with(&NavigationKeys::leftMs);
    keys.rightMs = UINT32_MAX;
    // The two scrubs cancel: -0.40 + 0.40 leaves only the 0.01 of real time.
    EXPECT_NEAR(driver.step(keys).frameDelta, 0.01f, 1e-4f);
}

TEST(DemoClock, NavigationNeedsRewindAndFocus) {
    // Without rewind, neither the left arrow nor space changes anything: time runs at 0.01 per
    // pass and the clock never pauses.
    ClockDriver off(10.0f, /*rewind=*/false);
    off.step();
    EXPECT_NEAR(off.step(with(&NavigationKeys::leftMs)).frameDelta, 0.01f, 1e-5f);
    off.step(with(&NavigationKeys::space));
    EXPECT_FALSE(off.clock.paused());

    ClockDriver unfocused(10.0f);
    unfocused.step();
    NavigationKeys keys = with(&NavigationKeys::leftMs);
    keys.focus = false;
    EXPECT_NEAR(unfocused.step(keys).frameDelta, 0.01f, 1e-5f);
}

TEST(DemoClock, CannotGoBelowZero) {
    ClockDriver driver(0.5f);
    driver.step();
    const float before = driver.clock.demoTime();
    // Scrubbing left for 20 ms would take off 0.8 s from about 0.5, which is below zero.
    const ClockPass pass = driver.step(with(&NavigationKeys::leftMs), 20);
    // 0.5 s - 39 x 20 ms would be negative: the offset keeps its old value.
    EXPECT_NEAR(pass.demoTime, before + 0.02f, 1e-5f);
    EXPECT_GE(pass.demoTime, 0.0f);
}

TEST(DemoClock, PauseStopsTimeAndResumeSeeks) {
    ClockDriver driver(20.0f);
    driver.step();
    const ClockPass pausing = driver.step(with(&NavigationKeys::space));
    EXPECT_EQ(pausing.pauseChange, PauseChange::Paused);
    const float stopped = pausing.demoTime;
    // Held space toggles once.
    for (int i = 0; i < 5; ++i) {
        const ClockPass held = driver.step(with(&NavigationKeys::space));
        EXPECT_EQ(held.pauseChange, PauseChange::None);
        EXPECT_FLOAT_EQ(held.demoTime, stopped);
    }
    // A pass with no key down also leaves the time stopped.
    EXPECT_FLOAT_EQ(driver.step().demoTime, stopped);
    const ClockPass resuming = driver.step(with(&NavigationKeys::space));
    EXPECT_EQ(resuming.pauseChange, PauseChange::Resumed);
    // Resuming moves the music to the demo time, since the music position is not assumed to have
    // stood still.
    EXPECT_TRUE(resuming.seekMusic);
    EXPECT_NEAR(resuming.demoTime, stopped + 0.01f, 1e-4f) << "time runs again from the resuming pass on";
}

TEST(DemoClock, ArrowsScrubWhilePausedIsIgnored) {
    ClockDriver driver(20.0f);
    driver.step();
    driver.step(with(&NavigationKeys::space));
    const float stopped = driver.clock.demoTime();
    // While paused, the right arrow moves nothing either.
    EXPECT_FLOAT_EQ(driver.step(with(&NavigationKeys::rightMs)).demoTime, stopped);
}

// Keys from slow passes: a tap that began and ended between two passes
// still acts, a fresh press of a key counted as held acts again, and an arrow
// scrubs for as long as it was held, not for the whole pass.
TEST(DemoClock, TapsBetweenSlowPassesAreNotLost) {
    ClockDriver driver(20.0f);
    driver.step();
    NavigationKeys tap = with(&NavigationKeys::space);
    tap.spacePressed = true;
    // spacePressed marks a press that happened since the last pass, so a 300 ms pass with space
    // both held and newly pressed toggles.
    EXPECT_EQ(driver.step(tap, 300).pauseChange, PauseChange::Paused);
    // Held on from that tap's pass, then let go and tapped again before the next pass.
    EXPECT_EQ(driver.step(tap, 300).pauseChange, PauseChange::Resumed);
    NavigationKeys held = with(&NavigationKeys::space);
    // Held with no fresh press, space does not toggle again.
    EXPECT_EQ(driver.step(held, 300).pauseChange, PauseChange::None);

    NavigationKeys scrub = ClockDriver::focused();
    scrub.leftMs = 100;  // of a 300 ms pass
    const float before = driver.clock.demoTime();
    // 300 ms of real time minus 100 ms of scrubbing at 40 s per second: before + 0.3 - 4.0.
    EXPECT_NEAR(driver.step(scrub, 300).demoTime, before + 0.3f - 4.0f, 1e-3f);

    ClockDriver marks(0.0f, true, {5.0f, 10.0f});
    marks.step();
    NavigationKeys plus = with(&NavigationKeys::keypadPlus);
    plus.keypadPlusPressed = true;
    // Marks {5, 10}: a fresh plus from 0 starts a glide toward 5.
    marks.step(plus, 300);
    while (marks.clock.gliding()) marks.step(with(&NavigationKeys::keypadPlus), 300);  // held on
    // Only a press flagged as fresh starts a second glide, toward 10.
    marks.step(plus, 300);  // let go and pressed again between two passes
    EXPECT_TRUE(marks.clock.gliding());
}

TEST(DemoClock, CommentEditingKeepsSpaceForTyping) {
    ClockDriver driver(20.0f);
    driver.step();
    NavigationKeys keys = with(&NavigationKeys::space);
    keys.commentEditing = true;
    // While a comment is being edited, space is left for typing and never pauses.
    EXPECT_EQ(driver.step(keys).pauseChange, PauseChange::None);
    EXPECT_FALSE(driver.clock.paused());
}

TEST(DemoClock, SeeksWaitForMusic) {
    ClockDriver driver(5.0f);
    driver.musicLoaded = false;
    // The seek the first pass asks for is held back while no music is loaded.
    EXPECT_FALSE(driver.step().seekMusic);
    driver.musicLoaded = true;
    EXPECT_TRUE(driver.step().seekMusic) << "a pending seek is kept until there is music to move";
}

TEST(DemoClock, KeypadGlidesToTheNextMarkAndBack) {
    // Marks {0, 1, 3} starting at 0: the mark at 0 is not ahead of the current time, so plus goes
    // to 1.
    ClockDriver driver(0.0f, true, {0.0f, 1.0f, 3.0f});
    driver.step();
    ClockPass pass = driver.step(with(&NavigationKeys::keypadPlus));
    EXPECT_TRUE(driver.clock.gliding());
    EXPECT_TRUE(pass.seekMusic);
    int passes = 1;
    // The 100-pass cap keeps a glide that never ends from hanging the test.
    while (driver.clock.gliding() && passes < 100) {
        pass = driver.step(with(&NavigationKeys::keypadPlus));  // held: no new glide
        ++passes;
    }
    EXPECT_NEAR(pass.demoTime, 1.0f, 0.25f);
    // The glide reaches 1 within 0.25 in fewer than 10 passes of 10 ms each.
    EXPECT_LT(passes, 10);

    // A pass with no key lets plus go, so that the next key is a fresh press.
    driver.step();  // release
    pass = driver.step(with(&NavigationKeys::keypadMinus));
    EXPECT_TRUE(driver.clock.gliding()) << "the mark just reached is not the one before";
    while (driver.clock.gliding()) pass = driver.step();
    EXPECT_NEAR(pass.demoTime, 0.0f, 0.25f);
    EXPECT_GE(pass.demoTime, 0.0f) << "a glide overshooting a mark near 0 stops at 0";
}

// Plus glides to the first mark after the current time, minus to the last
// one before it, whatever order the marks were given in.
TEST(DemoClock, KeypadFindsTheMarkAroundTheCurrentTime) {
    struct Case {
        const char* what;
        std::vector<float> marks;
        float start;
        bool NavigationKeys::*key;
        // A negative landing is a marker meaning no glide may start.
        float landing;  // < 0: no glide
    };
    const Case cases[] = {
        {"the first plus takes the first mark", {1.0f, 3.0f}, 0.0f, &NavigationKeys::keypadPlus, 1.0f},
        {"marks are sorted", {10.0f, 20.0f, 5.0f}, 0.0f, &NavigationKeys::keypadPlus, 5.0f},
        {"plus from between marks", {10.0f, 20.0f, 5.0f}, 12.0f, &NavigationKeys::keypadPlus, 20.0f},
        {"minus from between marks", {10.0f, 20.0f, 5.0f}, 12.0f, &NavigationKeys::keypadMinus, 10.0f},
        {"minus from past the last", {10.0f, 20.0f, 5.0f}, 40.0f, &NavigationKeys::keypadMinus, 20.0f},
        {"plus past the last mark does nothing", {10.0f, 20.0f}, 25.0f, &NavigationKeys::keypadPlus, -1.0f},
        {"minus before the first mark does nothing", {10.0f, 20.0f}, 5.0f, &NavigationKeys::keypadMinus, -1.0f},
        {"a mark just reached counts as passed", {10.0f, 20.0f}, 10.2f, &NavigationKeys::keypadPlus, 20.0f},
        {"a mark just reached counts as passed going back", {5.0f, 10.0f}, 9.8f, &NavigationKeys::keypadMinus, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClockDriver driver(c.start, true, c.marks);
        driver.step();
        ClockPass pass = driver.step(with(c.key));
        // The check runs right after the key's pass: a glide starts only when a mark lies beyond
        // the time in the key's direction.
        EXPECT_EQ(driver.clock.gliding(), c.landing >= 0.0f);
        // Capped at 1000 passes, so a glide that never ends cannot hang the loop.
        for (int passes = 0; driver.clock.gliding() && passes < 1000; ++passes) pass = driver.step();
        if (c.landing >= 0.0f) {
            EXPECT_NEAR(pass.demoTime, c.landing, 0.25f);
        }
    }
}

TEST(DemoClock, StartTimesOutsideTheClocksRangeAreHeld) {
    struct Case {
        float start;
        float time;  // at the first pass, 10 ms later
    };
    // 400 is kept as it is, 1e20 is held at kMaxStartTime, and -1e20 is held at 0; NaN and
    // infinity start from 0, so they read 0.01 after the first 10 ms pass.
    const Case cases[] = {
        {400.0f, 400.01f},
        {1e20f, DemoClock::kMaxStartTime},
        {-1e20f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.01f},
        {std::numeric_limits<float>::infinity(), 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // rewind is off here, so only the start time is under test.
        ClockDriver driver(c.start, false);
        EXPECT_FLOAT_EQ(driver.step().demoTime, c.time);
    }
}

TEST(DemoClock, KeypadDoesNothingWithoutMarks) {
    ClockDriver driver(0.0f);
    driver.step();
    driver.step(with(&NavigationKeys::keypadPlus));
    // With no marks there is nowhere to glide, so plus does nothing.
    EXPECT_FALSE(driver.clock.gliding());
}

}  // namespace
