// The text effect's two glyph mesh sets: one solid mesh per printable
// character (codes 33 to 126) in each of two typefaces, extruded from the
// system's outline fonts through platform::OutlineFace.
//
// Units: a capital letter is one unit high and 0.3 units deep. Each glyph is
// centred on its own advance width, on half the capital height and on half
// its depth, so a letter placed at a point turns about its middle.
//
// Rules: every glyph mesh is closed with consistent outward winding (what
// OutlineFace gives, kept as it is); a character without an outline gives
// the empty mesh, which still makes a valid file.
#pragma once
#include <string>

#include "datapack/demo_files.h"
#include "platform/glyph_outline.h"
#include "tools/lwo_writer.h"

namespace tools {

// The codes and file names are the player's (datapack/demo_files.h).
using ::glyphFileName;
using ::kFirstGlyphCode;
inline constexpr int kLastGlyphCode = kFirstGlyphCode + kGlyphCount - 1;

// A glyph mesh set: where its files go and the face it is cut from.
struct GlyphSet {
    const char* filePrefix;   // followed by the three-digit code and ".lwo"
    const char* fontPattern;  // fontconfig pattern
};

// The "font_" set (a heavy sans) and the "porscha_" set (a serif italic).
inline constexpr GlyphSet kGlyphSets[] = {
    {kGlyphFilePrefixes[0], "DejaVu Sans:bold"},
    {kGlyphFilePrefixes[1], "Liberation Serif:italic"},
};

// The height of the face's capital "H" in em; 0 when it has no outline.
float capitalHeight(const platform::OutlineFace& face);

// Character code of face as a mesh scaled by 1 / capHeight (see the units
// above). Empty when the character has no outline or capHeight is not positive.
TriangleMesh glyphMesh(const platform::OutlineFace& face, unsigned char code, float capHeight);

}  // namespace tools
