#include "shell/demo_clock.h"

#include <algorithm>

namespace {
// Glides move 200 ms of demo time per pass.
constexpr int32_t kGlideStepMs = 200;
constexpr float kGlideStep = 0.2f;
}  // namespace

void DemoClock::start(uint32_t nowMs, float demoStartTime, bool rewind, std::vector<float> jumpMarks) {
    *this = DemoClock();
    rewind_ = rewind;
    jumpMarks_ = std::move(jumpMarks);
    tickBase_ = nowMs;
    offsetMs_ = static_cast<int32_t>(demoStartTime * 1000.0f);
    demoTime_ = demoStartTime;
}

void DemoClock::handleJumpKeys(const NavigationKeys& keys) {
    const int lastMark = static_cast<int>(jumpMarks_.size()) - 1;
    if (keys.keypadPlus && keys.focus) {
        if (!plusHeld_ && !glideActive_ && lastMark >= 0) {
            plusHeld_ = true;
            glideActive_ = true;
            markIndex_ = std::min(markIndex_ + 1, lastMark);
        }
    } else {
        plusHeld_ = false;
    }
    if (keys.keypadMinus && keys.focus) {
        if (!glideActive_ && !minusHeld_ && lastMark >= 0) {
            minusHeld_ = true;
            glideActive_ = true;
            markIndex_ = std::max(markIndex_ - 1, 0);
        }
    } else {
        minusHeld_ = false;
    }
}

// Decided on the previous pass's time, so the glide overshoots by less than one step.
void DemoClock::glide() {
    seekNeeded_ = true;
    const float mark = jumpMarks_[static_cast<size_t>(markIndex_)];
    if (demoTime_ < mark) {
        offsetMs_ += kGlideStepMs;
        if (demoTime_ + kGlideStep > mark) glideActive_ = false;
    } else {
        offsetMs_ -= kGlideStepMs;
        if (demoTime_ - kGlideStep < mark) glideActive_ = false;
    }
}

PauseChange DemoClock::handleSpace(const NavigationKeys& keys, bool musicLoaded) {
    if (!keys.space || !keys.focus || keys.commentEditing) {
        spaceHeld_ = false;
        return PauseChange::None;
    }
    if (spaceHeld_) return PauseChange::None;
    spaceHeld_ = true;
    paused_ = !paused_;
    if (!paused_ && musicLoaded) seekNeeded_ = true;
    return paused_ ? PauseChange::Paused : PauseChange::Resumed;
}

ClockPass DemoClock::pass(uint32_t nowMs, const NavigationKeys& keys, bool musicLoaded) {
    ClockPass result;
    const uint32_t elapsed = nowMs - tickBase_;
    const int32_t delta = static_cast<int32_t>(elapsed - previousElapsed_);
    previousElapsed_ = elapsed;

    if (rewind_) {
        handleJumpKeys(keys);
        if (glideActive_) glide();
        result.pauseChange = handleSpace(keys, musicLoaded);
    }

    const int32_t savedOffset = offsetMs_;
    if (rewind_) {
        if (paused_) {
            offsetMs_ -= delta;
        } else if (keys.focus) {
            // Net speeds with the running clock: -39x, -4x (Shift), +41x, +6x (Shift).
            const int32_t factor = keys.leftShift ? 5 : 40;
            if (keys.left) {
                offsetMs_ -= factor * delta;
                seekNeeded_ = true;
            }
            if (keys.right) {
                offsetMs_ += factor * delta;
                seekNeeded_ = true;
            }
        }
    }

    int64_t timeMs = static_cast<int64_t>(elapsed) + offsetMs_;
    if (timeMs < 0) {
        offsetMs_ = savedOffset;
        timeMs = static_cast<int64_t>(elapsed) + savedOffset;
    }
    // A glide towards a mark near 0 can overshoot below it; demo time never goes negative.
    if (timeMs < 0) {
        offsetMs_ = -static_cast<int32_t>(elapsed);
        timeMs = 0;
    }
    const float previousTime = demoTime_;
    demoTime_ = static_cast<float>(timeMs) * 0.001f;
    result.demoTime = demoTime_;
    result.frameDelta = demoTime_ - previousTime;

    if (seekNeeded_ && musicLoaded) {
        result.seekMusic = true;
        seekNeeded_ = false;
    }
    return result;
}
