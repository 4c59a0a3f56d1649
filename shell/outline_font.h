// The outline font: 3D text drawn with GL display lists, one per character
// 0 to 254 of the Windows ANSI code page, each a solid glyph one unit per em,
// 0.2 deep, ending with a move of the pen by the character's advance.
// Used by the comment overlay. One process-wide instance, created after the
// timeline and deleted at shutdown.
#pragma once
#include <string_view>

#include "platform/glyph_outline.h"

struct OutlineFont {
    unsigned listBase = 0;               // first of 256 display lists
    platform::GlyphMetrics glyphs[256];  // advanceX measures text
    bool wrap = false;                   // printText wraps at wrapWidth
    float wrapWidth = 25.0f;
    float lineSpacing = 1.0f;
};

inline OutlineFont g_outlineFont;

// Builds the lists from the bold "Arial"-like face fontconfig finds. Without a
// usable font the lists stay empty (text draws nothing) and a warning is logged.
void createOutlineFont();
void deleteOutlineFont();

// Draws at most 255 characters literally at the current matrix. Unwrapped:
// one line, returns 0. Wrapped: a line ends with the character that takes its
// width past wrapWidth; line n is drawn n x lineSpacing lower; returns the
// number of lines drawn before the last.
int printText(std::string_view text);

// Text of any length, wrapped as printText wraps: drawn in pieces of at most
// 255 characters, each ending where wrapping ends a line (or, for a single
// line longer than that, at 255 characters), so nothing is cut. Returns the
// number of lines drawn before the last.
int printLongText(std::string_view text);

// The length of the first piece printLongText draws of text.
size_t longTextPieceLength(std::string_view text);
