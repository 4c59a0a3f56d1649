// A small demo directory for runs of the real player: the index "demo.vtl"
// naming "demo.cfg" and "timeline.txt", the config, the timeline and, when
// given, the music track. Tests add their effect files and pictures
// themselves, and may overwrite any of these files to break them on purpose.
#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {

// The config lines of a test demo unless it says otherwise: no setup
// dialog, no music, 640 x 480.
inline constexpr const char* kQuietDemoConfig = "dialog 0\nmusic 0\nresolution 640 480\n";

struct TestDemo {
    std::string timeline;                   // the text of "timeline.txt"
    std::string config = kQuietDemoConfig;  // the lines under "[config]" in "demo.cfg"
    std::vector<unsigned char> music{};     // "tovrik/quellon.mp3"; not written when empty
};

void writeTestDemo(const TempDir& dir, const TestDemo& demo);

// The common case: the quiet config followed by configLines (a later line
// wins over an earlier one of the same key).
void writeTestDemo(const TempDir& dir, const std::string& timeline, const std::string& configLines = "");

}  // namespace testing_support
