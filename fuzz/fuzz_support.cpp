/*
 * Set-up helpers for the fuzz targets. Each once-per-process helper guards itself with a
 * function-local flag, so targets can call it on every input.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/message.h"
#include "script/effect.h"
#include "tests/support/gl_context.h"

namespace fuzzing {

void quietPlayer() {
    static bool done = false;
    if (done) return;
    done = true;
    platform::setMessagesHeadless(true);
    platform::setMessageHook([](const std::string&, const std::string&) {});
    setFatalEndHandler([] {});
}

void enterScratchDirectory() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "demoplayer-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then names the created directory; if it fails
    // the run aborts rather than writing inputs into the starting directory.
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::current_path(pattern);
}

bool openHiddenGl() {
    return testing_support::ensureHiddenGlContext(256, 256);
}

void writeScratchFile(std::string_view name, const uint8_t* data, size_t size) {
    const std::string path(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace fuzzing
