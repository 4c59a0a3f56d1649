// Solid glyphs: closed, outward-facing, about one em high.
#include "platform/glyph_outline.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// Opens the bold face that every test shares. On failure the error text goes into the report, and
// the null pointer lets each test stop at its own ASSERT_TRUE.
std::unique_ptr<platform::OutlineFace> openFace() {
    std::string error;
    auto face = platform::OutlineFace::open("Arial:bold", error);
    EXPECT_TRUE(face) << error;
    return face;
}

// Adds up, for each triangle, the signed volume of the tetrahedron it forms with the origin: the
// triple product a·(b×c) divided by six. For a closed mesh the total is the enclosed volume, and
// it is positive when the triangles wind counter-clockwise as seen from outside. Each entry in
// triangles indexes an xyz triple in positions, hence the factor of three.
double signedVolume(const platform::SolidGlyph& solid) {
    double volume = 0.0;
    const auto& p = solid.positions;
    for (size_t t = 0; t < solid.triangles.size(); t += 3) {
        const float* a = &p[solid.triangles[t] * 3];
        const float* b = &p[solid.triangles[t + 1] * 3];
        const float* c = &p[solid.triangles[t + 2] * 3];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) /
                  6.0;
    }
    return volume;
}

TEST(GlyphOutline, SolidsAreClosedAndFaceOutwards) {
    auto face = openFace();
    ASSERT_TRUE(face);
    for (int code : {0x41, 0x6F, 0x69, 0x25, 0x38, 0x40, 0x42, 0x80, 0xC4, 0xF6}) {
        SCOPED_TRACE(static_cast<int>(code));
        const platform::SolidGlyph solid = face->extrude(static_cast<unsigned char>(code), 0.005f, 0.2f);
        ASSERT_FALSE(solid.triangles.empty());
        // Closed with consistent winding: every directed edge once, its reverse once.
        std::map<std::pair<unsigned, unsigned>, int> edges;
        // Counts each directed edge a→b, b→c, c→a of every triangle. A hole leaves some edge
        // without its reverse, and a flipped triangle makes an edge appear twice.
        for (size_t t = 0; t < solid.triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k) ++edges[{solid.triangles[t + k], solid.triangles[t + (k + 1) % 3]}];
        for (const auto& [edge, uses] : edges) {
            ASSERT_EQ(uses, 1) << edge.first << "-" << edge.second;
            ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
        EXPECT_GT(signedVolume(solid), 0.0) << "triangles wind counter-clockwise seen from outside";
        EXPECT_GT(solid.metrics.advanceX, 0.2f);
        EXPECT_LT(solid.metrics.blackBoxHeight, 1.2f);
    }
}

TEST(GlyphOutline, CharactersWithoutOutlineAreEmpty) {
    auto face = openFace();
    ASSERT_TRUE(face);
    // These codes must give an empty mesh rather than an error. 0x81 is among them, and
    // unicodeFromAnsi maps it to 0 below.
    for (int code : {0x20, 0x09, 0x81, 0x00}) {
        const platform::SolidGlyph solid = face->extrude(static_cast<unsigned char>(code), 0.01f, 0.2f);
        EXPECT_TRUE(solid.triangles.empty()) << static_cast<int>(code);
    }
    EXPECT_GT(face->extrude(' ', 0.01f, 0.2f).metrics.advanceX, 0.1f) << "a blank still moves the pen";
}

TEST(GlyphOutline, CapitalIsAboutOneUnitHighAndDeep) {
    auto face = openFace();
    ASSERT_TRUE(face);
    const platform::SolidGlyph solid = face->extrude('H', 0.01f, 0.2f);
    // The bounds start far outside any coordinate, so the first vertex replaces them.
    float minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (size_t i = 0; i < solid.positions.size(); i += 3) {
        minY = std::min(minY, solid.positions[i + 1]);
        maxY = std::max(maxY, solid.positions[i + 1]);
        minZ = std::min(minZ, solid.positions[i + 2]);
        maxZ = std::max(maxZ, solid.positions[i + 2]);
    }
    EXPECT_NEAR(maxY - minY, 0.72f, 0.08f);  // cap height of a Helvetica-like face
    // The extrusion runs from z = 0 at the front to minus the depth argument (0.2 here) at the
    // back.
    EXPECT_FLOAT_EQ(maxZ, 0.0f);
    EXPECT_FLOAT_EQ(minZ, -0.2f);
}

TEST(GlyphOutline, AnsiCodePage) {
    // ASCII maps to itself, 0xE4 keeps its value, 0x80 maps to a code point above 0xFF, and an
    // unassigned code gives 0.
    EXPECT_EQ(platform::unicodeFromAnsi('A'), 0x41u);
    EXPECT_EQ(platform::unicodeFromAnsi(0x80), 0x20ACu);
    EXPECT_EQ(platform::unicodeFromAnsi(0x81), 0u);
    EXPECT_EQ(platform::unicodeFromAnsi(0xE4), 0xE4u);
}

}  // namespace
