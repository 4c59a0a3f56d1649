// The demo's modelled meshes, built from formulas: a head, a face mask in an
// open and a closed state, a sphere of small dots, a knot and a cube frame.
//
// Units: the head is about 2.6 units tall (crown at y = 1, neck base at
// y = -1.6), facing +z; the mask is the head's face, about 1.7 units tall,
// lying just in front of it; the dots fill a sphere of radius 1. Triangles
// wind counter-clockwise seen from outside, and every mesh is closed (each
// edge used once in each direction).
//
// Rules: the open and the closed mask have the same vertex count, vertex
// order and triangles; only positions differ (an effect morphs between them).
#pragma once
#include <vector>

#include "tools/lwo_writer.h"

namespace tools {

// A bald head with neck: eye sockets and eyes, brows, nose, cheekbones, lips,
// chin and ears. About 11,000 points.
TriangleMesh headMesh();

// A thin shell over the head's face with eye and mouth holes. closed: the
// lids come down and the lips meet, leaving slits (the holes stay holes).
// About 13,000 points.
TriangleMesh maskMesh(bool closed);

// Small icosahedra spread evenly over a sphere of radius 1, their size
// varying a little from dot to dot.
TriangleMesh dotsMesh();

// A loose ball of points without polygons, radius about 1.5: the particles
// of the breaker scene, bursting out from the middle of its cross.
TriangleMesh burstCloud();

// A trefoil knot tied in a round tube of radius 0.13, about 1.9 units
// across, centred on the origin.
TriangleMesh knotMesh();

// The edges of a cube of side 2 centred on the origin, each a square beam
// 0.18 thick (twelve boxes that overlap at the corners).
TriangleMesh frameMesh();

// The meshes above under the names the demo's effects load them by
// ("tovrik/meshes/paeae4.lwo", ...), in a fixed order.
struct NamedMesh {
    const char* fileName;
    TriangleMesh mesh;
};
std::vector<NamedMesh> demoModelMeshes();

}  // namespace tools
