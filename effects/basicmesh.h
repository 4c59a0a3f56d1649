// The basicmesh effect: one fixed LightWave mesh, the mask
// "./tovrik/meshes/naamari_meta_open.lwo", lit by one point light through the
// plain "phong" program pair with a colour texture and a bump/height
// texture, in front of a cleared background.
//
// Owns the basicmesh class (kind "basicmesh") and the mesh its prepare loads.
//
// Rules:
// - Script variables, read every render in this order: use16 (int, before
//   the script runs), the camera block (setCamera, ...), animFactor,
//   meshPos, meshCen, meshRot, meshSca, backColor, meshSpec, lightPos,
//   meshSpecPow, meshSpecMul, meshSpecAdd, meshTexAdd, meshBump, meshTexMul,
//   meshParallaxDepth, meshParallaxBias, meshTexScale, meshColor (floats and
//   vectors), textureMesh, textureMeshBumpHeight, textureOut (texture or
//   string). A missing one stops the demo with the getters' message; use16
//   and animFactor must exist although their values change nothing.
// - Shading values go through the shared PhongParams: reset per render, then
//   overwritten from the script. meshSpecAdd and meshTexAdd therefore stay
//   in PhongParams for later effects (the reset keeps those two).
// - The light is brought into eye space by the rotation of the camera view
//   only (lightPos with w 0): moving the camera without turning it does not
//   move the lighting.
// - Vertex normals are rebuilt every render from the unit face normals,
//   pointing with the winding (the loader's convention, not recomputeNormals').
// - Enables, blend and depth functions, clear colour, current colour and the
//   modelview matrix are restored before the `textureOut` copy; texture unit 0
//   is left active with texture 0 bound, the projection is the camera's.
#pragma once
#include "datapack/demo_files.h"
#include "gfx/mesh.h"
#include "script/effect.h"

class basicmesh : public Effect {
public:
    // Loads kOpenMaskMeshFile (axes (1, 0, 0) and (0, 1, 0), no offset, no flip);
    // a missing or broken file leaves the mesh empty and the effect then draws
    // only its background. Does not run the script.
    void prepare() override;

    // Clears to backColor, draws the lit mesh, then copies the frame buffer
    // into `textureOut` when that name is not empty.
    void render(float time, float timeStep) override;

private:
    Mesh mesh_;
};
