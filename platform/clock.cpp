#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint32_t ticksMs() {
    using namespace std::chrono;
    // steady_clock: immune to wall-clock changes while the demo runs.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
