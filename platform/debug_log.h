// The debug log: developer diagnostics (program compilation, loader notes).
// Silent unless enabled (demoplayer --debug-log); then every line goes to stderr.
#pragma once

namespace platform {

void enableDebugLog(bool on);
bool debugLogEnabled();

// printf-style; the text is written as is (callers add their own "\n").
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
