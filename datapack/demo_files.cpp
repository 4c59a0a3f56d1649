/*
 * Formats a glyph mesh's file name from a set prefix and a character code.
 */
#include "datapack/demo_files.h"

#include "platform/format_text.h"

std::string glyphFileName(const char* prefix, int code) {
    return platform::formatText("%s%03d.lwo", prefix, code);
}
