// The meshi effect: the head mesh "./tovrik/meshes/paeae4.lwo", morphed
// between two copies of itself and lit through the plain "phong" pair,
// smeared over time. Every render draws `accumTimes` sub-frames at slightly
// later script times into the 8-bit render target and keeps each in a ring
// of textures ("meshiAccum0" ...); the whole ring is then added onto the
// frame, each texture with weight 1 / accumNum, so the blur also reaches
// back into earlier frames.
//
// Owns the meshi class (kind "meshi"), its five meshes (the head three times:
// morph sources A and B and the working mesh; "dots.lwo" and
// "naamari_meta_open.lwo", loaded but never drawn) and the process-wide
// ring index shared by every meshi.
//
// Rules:
// - Script variables: accumNum (int) once in prepare. Every render:
//   accumTimes, use16 (int, before any sub-frame runs the script); per
//   sub-frame after its script run: the camera block, the phong set-up of
//   effects/phong_mesh.h (meshSpec ... textureMeshBumpHeight), animFactor
//   (1 when it is no float), twistAxis, twistPow, twistY, twistTimeY,
//   twistMulY, twistX, twistTimeX, twistMulX (read, no effect), meshPos,
//   meshCen, meshRot, meshSca, and meshNormalInv (sub-frame 0 only); finally
//   textureOut. A missing one stops the demo with the getters' message.
// - Sub-frame k runs the script at time t + k / accumTimes * 0.05 with
//   timeStep 0.05; `frame` grows by one per sub-frame. accumTimes 0 (or
//   less) draws no sub-frame and the composite shows the ring as it was.
//   At most kMaxRingSubFrames sub-frames are drawn per render.
// - accumNum is limited to 1 ... kMaxRingTextures. The ring textures are
//   created black at the render size; a ring texture another effect removed
//   or never made is skipped, never indexed.
// - The ring index starts at -1 and steps once per sub-frame of any meshi;
//   it wraps to 0 at this effect's accumNum (or beyond, when a meshi with a
//   larger ring left it there).
// - Vertex normals (with the winding, flipped by meshNormalInv) are rebuilt
//   in sub-frame 0 only and serve every sub-frame of that render.
// - Without use16 the ring is added onto frame buffer 0 as it stands; with
//   use16 it is summed in the cleared float target, which then replaces
//   frame buffer 0 (cleared first).
// - Leaves frame buffer 0 bound (the window: the effect composes there).
//   Enables, blend function, clear colour, current colour and the viewport
//   are restored; unit 0 is left active, the matrices identity.
#pragma once
#include <string>

#include "datapack/demo_files.h"
#include "effects/accumulation_ring.h"
#include "gfx/mesh.h"
#include "script/effect.h"

// The process-wide ring index (-1 before the first sub-frame of any meshi).
int meshiRingIndex();

class meshi : public Effect {
public:
    // Loads the five meshes (axes (1, 0, 0) and (0, 1, 0), no offset, no
    // flip; a missing file leaves that mesh empty and nothing is drawn for
    // it), runs the script at time 0, reads accumNum and creates the ring.
    void prepare() override;

    // Draws the sub-frames into the ring and composes the ring onto frame
    // buffer 0, then copies it into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

private:
    // One sub-frame k of accumTimes into the bound 8-bit target; false when
    // the script failed (tests only).
    bool drawSubFrame(float time, int k, int accumTimes);
    Mesh shapeA_;
    Mesh shapeB_;
    Mesh working_;
    Mesh dots_;
    Mesh mask_;
    int accumNum_ = 1;
};
