// The player program: start-up, window and GL context, resources, music,
// the main loop (or frame capture), and shutdown, in that fixed order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message.h"

// Exit statuses of the player.
enum ExitStatus : int {
    kExitOk = 0,
    kExitStartupEnded =
        1,           // no demo, no display, or a window, context or music failure ended start-up (after a message)
    kExitUsage = 2,  // a bad command line
    kExitFatal = platform::kFatalExitStatus,  // a fatal data or GL error
};

int runDemoPlayer(int argc, const char* const* argv);

// What one pass of the main loop did, for tests and automation.
struct PassReport {
    int pass = 0;        // 0 for the first pass
    uint32_t nowMs = 0;  // the tick the pass read
    float demoTime = 0.0f;
    bool paused = false;
    std::vector<std::string> reloadNotice;  // the hot-reload lines shown over the picture; empty when none
};

// Called at the end of every main-loop pass (after the swap), before the
// loop decides whether to end; it may inject input (platform/input.h) or
// sleep to slow the loop. An empty hook removes it.
void setPassHook(std::function<void(const PassReport&)> hook);

// Start-up progress while the timeline builds: `built` of `total` effect
// lines done (0 of total before the first).
struct LoadingReport {
    int built = 0;
    int total = 0;
};

// Called each time the loading bar is drawn, before it is shown; the bar is
// in the window's back buffer then. An empty hook removes it.
void setLoadingHook(std::function<void(const LoadingReport&)> hook);
