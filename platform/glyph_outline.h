// Solid glyphs from outline fonts: a character's outline (FreeType, the font
// found by fontconfig) flattened to polygons, its face tessellated (GLU) and
// extruded into a closed solid. The outline font of the player and the glyph
// meshes that demotool writes both come from here.
//
// Units: one em is 1.0; the front face lies at z = 0, the back at z = -depth.
// Characters are 8-bit Windows ANSI (code page 1252) codes.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct GlyphMetrics {
    float blackBoxWidth = 0.0f;  // the outline's bounds
    float blackBoxHeight = 0.0f;
    float originX = 0.0f;  // left and top of the bounds relative to the pen
    float originY = 0.0f;
    float advanceX = 0.0f;  // pen movement after the character
    float advanceY = 0.0f;
};

// Front and back faces share the outline's vertices with the side walls, so
// the solid is closed; every triangle winds counter-clockwise seen from outside.
struct SolidGlyph {
    std::vector<float> positions;     // x, y, z per vertex
    std::vector<unsigned> triangles;  // 3 vertex indices each
    GlyphMetrics metrics;
    size_t frontTriangles = 0;  // triangles [0, front) face +z,
    size_t backTriangles = 0;   // then back ones face -z, the rest are walls
};

class OutlineFace {
public:
    // Opens the best match for a fontconfig pattern such as "Arial:bold".
    // Null with the reason in error when no font file can be opened.
    static std::unique_ptr<OutlineFace> open(const std::string& pattern, std::string& error);
    ~OutlineFace();
    OutlineFace(const OutlineFace&) = delete;
    OutlineFace& operator=(const OutlineFace&) = delete;

    // The font file that matched.
    const std::string& file() const { return file_; }

    // The character as a solid. Curves are flattened until no chord strays
    // more than maxDeviation (em units) from the curve. A character without
    // an outline (blank, control codes, missing glyphs) gives an empty solid
    // with its metrics.
    SolidGlyph extrude(unsigned char ansiCode, float maxDeviation, float depth) const;

private:
    OutlineFace() = default;
    struct Library;
    std::unique_ptr<Library> library_;
    std::string file_;
};

// The Unicode code point of a Windows ANSI (1252) character; 0 when unassigned.
unsigned unicodeFromAnsi(unsigned char code);

}  // namespace platform
