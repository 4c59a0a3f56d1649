/*
 * Keeps one process-wide switch, off by default, and sends printf-style text to stderr only while
 * it is on.
 */
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
bool g_enabled = false;
}

void enableDebugLog(bool on) {
    g_enabled = on;
}
bool debugLogEnabled() {
    return g_enabled;
}

void debugLog(const char* format, ...) {
    // Checked before va_start, so a disabled log does no formatting.
    if (!g_enabled) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace platform
