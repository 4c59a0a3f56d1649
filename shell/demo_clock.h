// The demo clock and the navigation keys.
//
// Demo time is the tick count since the loop began plus a signed millisecond
// offset; navigation (pause, scrubbing, gliding to jump marks) only moves the
// offset, so the clock never drifts from the ticks. The music follows the
// clock, never the other way round: a pass reports when the music must be
// moved to the demo time. Pure logic: ticks and key state come in as
// arguments, so tests drive it without a window.
#pragma once
#include <cstdint>
#include <vector>

// The navigation keys over one pass. A key is down when it is held or went
// down since the previous pass (a tap between two slow passes still counts);
// pressed marks a fresh press, so a key pressed again while counted as held
// acts again. The arrows carry how long they were held during the pass, so
// scrubbing follows time, not passes.
struct NavigationKeys {
    bool focus = false;
    bool space = false;
    bool spacePressed = false;
    uint32_t leftMs = 0;  // Left held this long within the pass
    uint32_t rightMs = 0;
    bool leftShift = false;
    bool keypadPlus = false;
    bool keypadPlusPressed = false;
    bool keypadMinus = false;
    bool keypadMinusPressed = false;
    bool commentEditing = false;  // the comment editor takes Space for typing
};

enum class PauseChange { None, Paused, Resumed };

struct ClockPass {
    float demoTime = 0.0f;
    float frameDelta = 0.0f;  // demo time minus the previous pass's; negative while rewinding
    PauseChange pauseChange = PauseChange::None;
    bool seekMusic = false;  // move the music to demoTime now
};

class DemoClock {
public:
    // rewind enables the navigation keys; jumpMarks are the times the keypad
    // plus and minus glide to: plus to the first mark after the current time,
    // minus to the last one before it (kept sorted; no such mark, no glide).
    // A mark within half a second of the current time counts as reached, so
    // after a glide the keys move on to the neighbouring marks.
    // A start time that is not finite counts as 0; one beyond
    // +-kMaxStartTime is held there.
    void start(uint32_t nowMs, float demoStartTime, bool rewind, std::vector<float> jumpMarks = {});

    static constexpr float kMaxStartTime = 1.0e6f;  // seconds

    // Replaces the jump marks (as start does), e.g. when a note is added;
    // a glide under way keeps its target.
    void setJumpMarks(std::vector<float> jumpMarks);

    // One pass of the main loop. musicLoaded: seeks are only consumed when
    // there is music to move.
    ClockPass pass(uint32_t nowMs, const NavigationKeys& keys, bool musicLoaded);

    float demoTime() const { return demoTime_; }
    bool paused() const { return paused_; }
    bool gliding() const { return glideActive_; }

private:
    void handleJumpKeys(const NavigationKeys& keys);
    void glide();
    PauseChange handleSpace(const NavigationKeys& keys, bool musicLoaded);

    bool rewind_ = false;
    std::vector<float> jumpMarks_;
    uint32_t tickBase_ = 0;
    uint32_t previousElapsed_ = 0;
    int32_t offsetMs_ = 0;
    float demoTime_ = 0.0f;
    bool paused_ = false;
    bool seekNeeded_ = true;
    bool glideActive_ = false;
    float glideTarget_ = 0.0f;
    bool plusHeld_ = false;
    bool minusHeld_ = false;
    bool spaceHeld_ = false;
};
