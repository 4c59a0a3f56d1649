/*
 * Formats in two vsnprintf passes: one measures using a copy of the arguments, the second writes
 * into a string of exactly that length.
 */
#include "platform/format_text.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measuring;
    va_copy(measuring, args);
    const int size = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    // The + 1 covers the terminator, which lands on the string's own trailing null; a negative
    // size leaves the text empty.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

}  // namespace platform
