// printf-style formatting into a std::string of exactly the length needed:
// the one way the player builds a message from a format and its arguments,
// so no text is cut at a fixed buffer's end. The compiler checks every
// format against its arguments (a constant format defined in a visible
// header is checked as well as a literal).
#pragma once
#include <string>

namespace platform {

// The formatted text; empty when the format itself is bad (vsnprintf fails).
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
