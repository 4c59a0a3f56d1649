// Meshes: the engine's one geometry container, the box-tube builder, normal
// rebuilding and camera-facing billboards.
//
// Owns Mesh/MeshVertex/MeshTriangle, addTriangle, recomputeNormals,
// buildBoxTube and the billboard functions. LWO2 files are read by
// gfx/lwo_loader.h; the curve lathe builder lives with its effect.
//
// Rules:
// - A Mesh is an indexed triangle list. Corners are indices into the mesh's
//   own vertex array, so a Mesh can be copied or moved freely; every builder
//   keeps them in range, and the functions here trust them.
// - vertexCount == vertices.size() and triangleCount == triangles.size()
//   after every builder; code that resizes the arrays keeps them equal.
// - A vertex normal sums the face normals of the triangles using the vertex
//   in build order (twice for a triangle using it twice). The sums are made
//   by one walk over the triangles, so no per-vertex list of users is kept:
//   the lathe meshes hold hundreds of thousands of vertices.
// - Billboards are GL immediate mode and need a current context.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/vecmath.h"

struct MeshVertex {
    Vec3 position;                   // current position; effects may move it
    Vec3 basePosition;               // rest position (builders set it to position)
    Vec3 normal;                     // smooth vertex normal
    Vec3 tangent{1.0f, 0.0f, 0.0f};  // sent to the shading programs as the vertex colour
    Vec3 colour{1.0f, 1.0f, 1.0f};   // per-vertex colour/weight
    Vec3 texCoord[4];                // (u, v, 0); set 0 from every builder, 1-3 seam variants
    int32_t seamFlags = 0;           // seam flags 1, 2, 4 (curve lathe builder only)
};

struct MeshTriangle {
    int32_t cornerCount = 3;        // always 3
    int32_t corner[3] = {0, 0, 0};  // vertex indices, in file/build order
    Vec3 faceNormal;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    int32_t vertexCount = 0;
    std::vector<MeshTriangle> triangles;
    int32_t triangleCount = 0;
};

// Appends the triangle (a, b, c) and returns its index. a, b and c must be
// below mesh.vertexCount.
int32_t addTriangle(Mesh& mesh, int32_t a, int32_t b, int32_t c);

// Every vertex normal becomes the normalised sum of the faceNormals of the
// triangles using it, in build order, times sign; (0, 0, 0) for a vertex no
// triangle uses.
void sumFaceNormalsIntoVertices(Mesh& mesh, float sign);

// Rebuilds normals after vertices moved: every faceNormal becomes the unit
// triangleNormal of its corners (negated first when invert is non-zero);
// every vertex normal the normalised sum of its triangles' faceNormals, then
// negated. With invert 0 vertex normals therefore point against the winding
// (the loader's point with it). A vertex no triangle uses gets (0, 0, 0).
void recomputeNormals(Mesh& mesh, int invert);

// Rebuilds normals with the winding, as the loader makes them: every
// faceNormal becomes the unit triangleNormal of its corners (negated when
// invert is set), every vertex normal the normalised sum of its triangles'
// faceNormals, with no final negation (unlike recomputeNormals).
void rebuildWindingNormals(Mesh& mesh, bool invert);

// Replaces mesh with an open tube of square cross-section along x: n + 1
// rings of c = 2a + 2b points on the unit square in the y-z plane (a points
// per y side, b per z side), ring r at x = r/n - 0.5, scaled component-wise
// by size. Vertex (r, k) is vertex r*c + k; texCoord set 0 = (r/n * uScale,
// k/c * vScale, 0); basePosition = position. Two triangles per quad between
// ring points k and k + 1 (no quad closes the ring): (n + 1) * c vertices,
// 2 * n * (c - 1) triangles. Normals stay zero (call recomputeNormals).
// segments, a or b below 1 leave the mesh empty.
void buildBoxTube(Mesh& mesh, int segments, float uScale, float vScale, int pointsPerYSide, int pointsPerZSide,
                  const Vec3& size);

// Camera-facing textured quads; the caller binds the texture and sets the
// blend function. beginBillboards pushes the modelview matrix and enables
// depth test, 2D texturing, blending and alpha test (> 0.01), disables face
// culling and uses GL_MODULATE. endBillboards pops the matrix, disables the
// alpha test and leaves depth test and depth writes on; blending stays on.
void beginBillboards();

// One quad between beginBillboards and endBillboards, centred on position
// (in the coordinates of the modelview current at beginBillboards), facing
// the viewer: half size (w, h), colour (colour, alpha), rotated by angle
// degrees in the screen plane. Texture coordinates: (0, 1) at (-w, -h), (0, 0)
// at (-w, h), (1, 0) at (w, h), (1, 1) at (w, -h).
void drawBillboard(const Vec3& position, const Vec2& halfSize, const Vec3& colour, float angle, float alpha);

void endBillboards();
