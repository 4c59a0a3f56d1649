#include "tools/glyph_meshes.h"

namespace tools {

namespace {

// Curves are flattened to within this much of an em; about 0.003 units on a
// one-unit capital, finer than a pixel at the sizes the text effect shows.
constexpr float kFlatness = 0.002f;
constexpr float kDepthUnits = 0.3f;

}  // namespace

float capitalHeight(const platform::OutlineFace& face) {
    return face.extrude('H', kFlatness, 0.1f).metrics.blackBoxHeight;
}

TriangleMesh glyphMesh(const platform::OutlineFace& face, unsigned char code, float capHeight) {
    TriangleMesh mesh;
    if (!(capHeight > 0.0f)) return mesh;
    const float scale = 1.0f / capHeight;
    const float depth = kDepthUnits * capHeight;
    const platform::SolidGlyph solid = face.extrude(code, kFlatness, depth);
    if (solid.triangles.empty()) return mesh;

    const Vec3 centre{solid.metrics.advanceX * 0.5f, capHeight * 0.5f, -depth * 0.5f};
    mesh.points.reserve(solid.positions.size() / 3);
    for (size_t i = 0; i + 2 < solid.positions.size(); i += 3) {
        const Vec3 p{solid.positions[i], solid.positions[i + 1], solid.positions[i + 2]};
        mesh.points.push_back((p - centre) * scale);
    }
    mesh.triangles.reserve(solid.triangles.size() / 3);
    for (size_t t = 0; t + 2 < solid.triangles.size(); t += 3)
        mesh.triangles.push_back({solid.triangles[t], solid.triangles[t + 1], solid.triangles[t + 2]});
    return mesh;
}

}  // namespace tools
