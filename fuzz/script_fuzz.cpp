// An effect script compiled and run as the timeline does (on the plain effect
// every unknown kind gets), then run again as a frame would, in a hidden GL
// context so texture initialisers work.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "script/effect.h"
#include "script/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    fuzzing::enterScratchDirectory();
    if (!fuzzing::openHiddenGl()) return 0;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    TimelineEntry entry;
    entry.start = 1.0f;
    entry.end = 3.0f;
    entry.effectFile = "fuzz.txt";
    entry.params = {0.5f, 2.0f};
    entry.inNames = {"screen"};
    entry.outNames = {"screen"};
    Effect effect;
    if (compileEffect(effect, entry, script)) effect.runFrameScript(2.0f, 0.02f);
    return 0;
}
