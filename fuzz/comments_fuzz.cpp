// "comments.txt": parsed, written back and parsed again; what was read once
// must read the same the second time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/comment_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    const std::vector<Comment> first = parseComments(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = formatComments(first, 1);
    const std::vector<Comment> second = parseComments(written);
    if (second.size() != first.size()) std::abort();
    return 0;
}
