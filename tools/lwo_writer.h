// LWO2 writing for the asset generator: the subset gfx/lwo_loader.h reads,
// laid out so that other LWO2 readers accept it too.
//
// Writes "FORM" size "LWO2", then one layer: "LAYR" (layer 0, no pivot),
// "PNTS", "BBOX" (the points' bounds), "POLS" of type "FACE" with one
// three-corner polygon per triangle. All numbers big-endian, floats IEEE
// single; the layer name is padded so that every chunk has an even size and
// the chunks follow each other without pad bytes.
//
// Rules:
// - Polygons use the two-byte point index form only, so an object holds at
//   most kLwoMaxPoints points; bigger ones are refused, not split.
// - Triangles are written in the order and winding given. Our meshes wind
//   counter-clockwise seen from outside, the loader's normals follow that.
// - The same mesh always gives the same bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/vecmath.h"

namespace tools {

// Indices of 0xFF00 and above would need the four-byte form.
inline constexpr size_t kLwoMaxPoints = 0xFF00;

// A triangle list as the generators build it.
struct TriangleMesh {
    std::vector<Vec3> points;
    std::vector<std::array<uint32_t, 3>> triangles;
};

// Encodes mesh as an LWO2 file; layerName goes into the "LAYR" chunk. An
// empty mesh gives a valid object with no points and no polygons. Returns
// the file bytes, or empty with the reason in error when the mesh has more
// than kLwoMaxPoints points or a triangle uses a point that does not exist.
std::vector<unsigned char> encodeLwo2(const TriangleMesh& mesh, const std::string& layerName, std::string& error);

}  // namespace tools
