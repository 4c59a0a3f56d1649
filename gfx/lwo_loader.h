// The LWO2 mesh loader: reads the subset of LightWave object files the
// demo's meshes use into a Mesh.
//
// Read: "FORM" size "LWO2" (or, without "FORM", "LWO2" at byte 4), then
// chunks of id, big-endian size, data and a pad byte after odd sizes.
// "PNTS" appends points (all layers share one vertex array), "POLS" of type
// "FACE" or "PTCH" gives triangles (3 corners: one; 4 corners (a, b, c, d):
// (a, b, c) and (a, c, d); other corner counts none), "BBOX" gives the box
// the texture projection uses; everything else, stored UV maps included, is
// skipped.
//
// Rules:
// - Two passes over the file in memory: count, allocate, fill. The vertex
//   array is exact; the triangle array is exact unless mended polygons were
//   dropped in the fill pass.
// - Hostile files are mended, never trusted: polygons that use a point past
//   the last one are skipped, a chunk running past the end of the file is
//   read up to the end, and without a "BBOX" the points' own bounds are
//   used. Each kind of mend is noted once per file in the debug log.
// - A file without the "LWO2" tag gives the empty mesh and one message
//   naming the file (kMeshMessageCaption, kMeshNotLwo2Message).
#pragma once

#include <cstddef>
#include <string_view>

#include "gfx/mesh.h"

// Planar texture projection: u = dot(axisU, s) + offset.x, v = dot(axisV, s)
// + offset.y, where s is the position relative to the box minimum, with x
// divided by (extent.x + extent.z / 2) and y by (extent.y + extent.z / 2)
// (a zero divisor gives 0 for that component).
struct MeshProjection {
    Vec3 axisU{1.0f, 0.0f, 0.0f};
    Vec3 axisV{0.0f, 1.0f, 0.0f};
    Vec3 offset{};
};

inline constexpr const char* kMeshMessageCaption = "Error";
inline constexpr const char* kMeshNotLwo2Message = "Mesh file %s is not an LWO2 object.\n";

// Replaces mesh with the object read from fileName through loadFile, then
// fills texture coordinate set 0 by projection, the unit faceNormals and the
// vertex normals (normalised sum of the area-weighted face normals, pointing
// with the winding; negated when flipNormals is non-zero). Vertices get
// basePosition = position, tangent (1, 0, 0), colour (1, 1, 1).
// Returns false with mesh empty (counts 0) when the file is missing (loadFile
// shows that message) or is not LWO2.
bool loadMesh(std::string_view fileName, Mesh& mesh, const MeshProjection& projection = {}, int flipNormals = 0);

// The same from file contents already in memory; fileName only names the
// file in messages.
bool parseLwo2Mesh(std::string_view fileName, const unsigned char* data, size_t size, Mesh& mesh,
                   const MeshProjection& projection = {}, int flipNormals = 0);
