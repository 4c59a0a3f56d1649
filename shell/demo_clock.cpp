#include "shell/demo_clock.h"

#include <algorithm>
#include <cmath>

namespace {
// Glides move 200 ms of demo time per pass.
constexpr int32_t kGlideStepMs = 200;
constexpr float kGlideStep = 0.2f;
// A glide overshoots its mark by up to a step and a pass; a mark this close
// to the current time is the one we are at, so the keys move on from it.
constexpr float kMarkReachedWithin = 0.5f;
}  // namespace

void DemoClock::start(uint32_t nowMs, float demoStartTime, bool rewind, std::vector<float> jumpMarks) {
    *this = DemoClock();
    rewind_ = rewind;
    setJumpMarks(std::move(jumpMarks));
    tickBase_ = nowMs;
    // Kept where the millisecond offset cannot overflow; anything past the
    // end time ends the demo at once either way.
    const float start = std::isfinite(demoStartTime) ? std::clamp(demoStartTime, -kMaxStartTime, kMaxStartTime) : 0.0f;
    offsetMs_ = static_cast<int32_t>(start * 1000.0f);
    demoTime_ = start;
}

void DemoClock::setJumpMarks(std::vector<float> jumpMarks) {
    std::erase_if(jumpMarks, [](float mark) { return !std::isfinite(mark); });
    std::sort(jumpMarks.begin(), jumpMarks.end());
    jumpMarks_ = std::move(jumpMarks);
}

void DemoClock::handleJumpKeys(const NavigationKeys& keys) {
    if (keys.keypadPlusPressed) plusHeld_ = false;
    if (keys.keypadMinusPressed) minusHeld_ = false;
    if (keys.keypadPlus && keys.focus) {
        if (!plusHeld_ && !glideActive_) {
            plusHeld_ = true;
            // The first mark after the current time.
            const auto next = std::upper_bound(jumpMarks_.begin(), jumpMarks_.end(), demoTime_ + kMarkReachedWithin);
            if (next != jumpMarks_.end()) {
                glideActive_ = true;
                glideTarget_ = *next;
            }
        }
    } else {
        plusHeld_ = false;
    }
    if (keys.keypadMinus && keys.focus) {
        if (!glideActive_ && !minusHeld_) {
            minusHeld_ = true;
            // The last mark before the current time.
            const auto after = std::lower_bound(jumpMarks_.begin(), jumpMarks_.end(), demoTime_ - kMarkReachedWithin);
            if (after != jumpMarks_.begin()) {
                glideActive_ = true;
                glideTarget_ = *(after - 1);
            }
        }
    } else {
        minusHeld_ = false;
    }
}

// Decided on the previous pass's time, so the glide overshoots by less than one step.
void DemoClock::glide() {
    seekNeeded_ = true;
    const float mark = glideTarget_;
    if (demoTime_ < mark) {
        offsetMs_ += kGlideStepMs;
        if (demoTime_ + kGlideStep > mark) glideActive_ = false;
    } else {
        offsetMs_ -= kGlideStepMs;
        if (demoTime_ - kGlideStep < mark) glideActive_ = false;
    }
}

PauseChange DemoClock::handleSpace(const NavigationKeys& keys, bool musicLoaded) {
    if (keys.spacePressed) spaceHeld_ = false;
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
            // Net speeds with the running clock: -39x, -4x (Shift), +41x, +6x
            // (Shift), for as long as the arrow was held within the pass.
            const int32_t factor = keys.leftShift ? 5 : 40;
            const uint32_t passMs = static_cast<uint32_t>(std::max(delta, 0));
            const auto heldWithin = [passMs](uint32_t ms) { return static_cast<int32_t>(std::min(ms, passMs)); };
            if (keys.leftMs > 0) {
                offsetMs_ -= factor * heldWithin(keys.leftMs);
                seekNeeded_ = true;
            }
            if (keys.rightMs > 0) {
                offsetMs_ += factor * heldWithin(keys.rightMs);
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
