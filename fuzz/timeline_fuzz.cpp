// Timeline text: lines, keys, names and parameters of every entry.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "script/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : readTimelineLines(text)) {
        TimelineEntry entry;
        parseTimelineEntry(line, entry);
    }
    return 0;
}
