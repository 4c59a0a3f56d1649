// The index file and the config file, read from the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "shell/demo_config.h"
#include "shell/demo_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DemoConfig index;
    parseIndexFile(text, index);
    DemoConfig config;
    std::string problem;
    if (parseConfigFile(text, config, problem)) {
        applyCommandLineSwitches(text, config);
        settleOutputGeometry(config);
    }
    return 0;
}
