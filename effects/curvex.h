// The curvex and box effects: a mesh the script supplies, lit per pixel
// through the plain "phong" program pair, with a curve of the script drawn
// through it as a thin white anti-aliased line of 5000 points.
//
// Owns the curvex class (kind "curvex") and box (kind "box"), which differ
// only in that curvex also writes the camera's direction after the camera
// block; applyCamera recomputes that direction anyway, so both draw the same
// picture. Nothing is built: the mesh and the curve belong to the script.
//
// Rules:
// - Script variables, read every render in this order: curvexMesh (mesh,
//   before the script runs), the camera block (setCamera, ...),
//   meshNormalInv (int), the phong set-up of effects/phong_mesh.h (meshSpec
//   ... textureMeshBumpHeight), meshPos, meshCen, meshRot, meshSca (floats
//   or vectors), kurvi (curve), textureOut. A missing one stops the demo
//   with the getters' message.
// - The mesh's normals are rewritten every frame by recomputeNormals: with
//   meshNormalInv 0 they point against the winding, so a mesh wound
//   counter-clockwise from outside is lit from inside unless the script
//   asks for the flip.
// - Placement turns the mesh about meshCen brought to meshPos: translate
//   (meshPos), the rotations, translate (-meshCen), scale; no translation by
//   +meshCen before the rotations, unlike meshi.
// - The line is drawn with the camera only (the placement does not move
//   it), depth-tested against the mesh, untextured, without blending and at
//   the frame's line width. It joins the curve's points at parameters
//   k * 0.0002 for k = 0 ... 4999, so it stops one step short of parameter
//   1: a closed curve keeps a gap of one step. An empty curve draws no line.
// - Enables, blend settings, the current colour and the modelview matrix are
//   restored before the textureOut copy; texture unit 0 is left active with
//   texture 0 bound, the projection is the camera's.
#pragma once
#include "script/effect.h"

// The line: this many points, one parameter step apart.
inline constexpr int kCurveLinePoints = 5000;
inline constexpr float kCurveLineStep = 0.0002f;

class curvex : public Effect {
public:
    curvex() = default;

    // Runs the script once at time 0 (the script's mesh and curve are loaded
    // while it is parsed); builds nothing.
    void prepare() override;

    // Draws the lit mesh, then the curve line, then copies the frame buffer
    // into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;

protected:
    explicit curvex(bool writesCameraDirection) : writesCameraDirection_(writesCameraDirection) {}

private:
    bool writesCameraDirection_ = true;
};

// The same drawing; the camera's direction is left to applyCamera.
class box : public curvex {
public:
    box() : curvex(false) {}
};
