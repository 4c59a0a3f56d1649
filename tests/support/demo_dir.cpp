/*
 * Writes a test demo's fixed index, its config and its timeline into the TempDir; the music file
 * is written only when bytes are given.
 */
#include "tests/support/demo_dir.h"

namespace testing_support {

void writeTestDemo(const TempDir& dir, const TestDemo& demo) {
    dir.write("demo.vtl", "config = demo.cfg\ntimeline = timeline.txt\n");
    dir.write("demo.cfg", "[config]\n" + demo.config);
    dir.write("timeline.txt", demo.timeline);
    if (!demo.music.empty()) dir.write("tovrik/quellon.mp3", demo.music);
}

void writeTestDemo(const TempDir& dir, const std::string& timeline, const std::string& configLines) {
    // configLines follow kQuietDemoConfig under the single "[config]" header that the other
    // overload adds.
    writeTestDemo(dir, TestDemo{.timeline = timeline, .config = kQuietDemoConfig + configLines});
}

}  // namespace testing_support
