// The player program: start-up, window and GL context, resources, music,
// the main loop (or frame capture), and shutdown, in that fixed order.
#pragma once

// Exit statuses of the player.
enum ExitStatus : int {
    kExitOk = 0,
    kExitStartupEnded = 1,  // a window, context or music failure ended start-up (a message was shown)
    kExitUsage = 2,         // a bad command line
    kExitFatal = 255,       // a fatal data or GL error
};

int runDemoPlayer(int argc, const char* const* argv);
