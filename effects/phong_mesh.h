// The lit mesh shared by the meshi and motion effects: a mesh drawn through
// the plain "phong" program pair with the shading values of the effect's
// script, and the morph between two shapes of one mesh.
//
// Owns the script-driven phong set-up (bindScriptPhong / releaseScriptPhong),
// the triangle drawing both effects use and the morph.
//
// Rules:
// - bindScriptPhong reads, in this order: meshSpec, lightPos, meshSpecPow,
//   meshSpecMul, meshSpecAdd, meshTexAdd, meshBump, meshTexMul,
//   meshParallaxDepth, meshParallaxBias, meshTexScale, meshColor (floats or
//   vectors), textureMesh, textureMeshBumpHeight (texture or string). A
//   missing one stops the demo with the getters' message.
// - It starts from resetPhongParams and writes the script's values into the
//   shared g_phongParams, so meshSpecAdd and meshTexAdd outlive the effect
//   (the next reset keeps them).
// - The light goes to eye space through the rotation of the camera view
//   only (w 0), as for basicmesh; the camera must have been applied first.
// - Leaves "phong" bound with unit 0 active and 2D texturing off on unit 0;
//   releaseScriptPhong switches unit 1 texturing off, binds texture 0 on
//   units 1 and 0 and unbinds the programs.
#pragma once
#include "gfx/mesh.h"
#include "script/effect.h"

// Steps the lit draw needs before the triangles: PhongParams, program
// environments, texture units 1 (textureMesh) and 0
// (textureMeshBumpHeight) with wrap GL_REPEAT and GL_LINEAR filtering (an
// unknown name binds texture 0), and the "phong" pair.
void bindScriptPhong(Effect& effect);

// Undoes the texture units and the programs of bindScriptPhong.
void releaseScriptPhong();

// The triangles of mesh in one GL_TRIANGLES batch: the tangent (1, 0, 0, 0)
// as the colour, then per corner texture coordinate set 0, normal and
// position.
void drawMeshTriangles(const Mesh& mesh);

// Position i of the morph between shapes a and b: b + (a - b) * factor, so
// factor 1 gives a and 0 gives b. A vertex only one shape has takes that
// shape's position (meshes of differing vertex counts morph where they
// overlap and never read past either); false when neither has vertex i.
bool morphPosition(const Mesh& a, const Mesh& b, int32_t i, float factor, Vec3& position);

// Every vertex of working that a or b has moves to its morph position; the
// rest stay where they are.
void morphMesh(Mesh& working, const Mesh& a, const Mesh& b, float factor);
