// Millisecond ticks and sleeping. The demo clock, the FPS read-out and the
// comment editor's key repeat all count in these ticks.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start point; wraps after about 49 days.
uint32_t ticksMs();

void sleepMs(uint32_t ms);

}  // namespace platform
