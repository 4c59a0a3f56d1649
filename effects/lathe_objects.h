// The lathe objects of the sorver and projectioner effects: the meshes their
// prepare builds from the script, the per-frame morph and placement, and the
// positions-only draw of the projector passes (the shaded draw and the
// flares are effects/material_mesh.h).
//
// Owns LatheObjects (per effect: base, target and working shape of every
// sorve) and the shared drawing helpers.
//
// Rules:
// - build() reads `numSorves` and, per sorve in turn, its prepare variables
//   in this order: sorveCurve, sorveCurve2, sorveDivs, sorveRevols,
//   sorveAxis, sorveTexGenMode, sorveOutCurve, sorveScaleYCurve,
//   sorveScaleYRepeat, sorveScaleYOfs, sorveScaleCenterCurve,
//   sorveScaleCenterRepeat, sorveScaleCenterOfs, sorveRotateCenterCurve,
//   sorveRotateCenterRepeat, sorveRotateCenterOfs, sorveMove,
//   sorveMoveCurve, sorveMoveStart, sorveMoveEnd, sorveMoveRepeat,
//   sorveMoveRotCurve, sorveMoveRotRepeat, sorveMoveRotOfs (the last six
//   must exist but change nothing); then builds the base shape from
//   sorveCurve, the working shape from sorveCurve and the target shape from
//   sorveCurve2 (effects/lathe.h).
// - At most kMaxSorves sorves are built, and all of them together hold at
//   most kMaxLatheVertices vertices per shape: a sorve that would pass the
//   budget is built empty (noted on the debug log).
// - readCount() reads this frame's `numSorves`, limited to 0 ... the number
//   built, so a script that raises it later cannot reach past the meshes.
// - morph() reads sorveAnim [i] and sorveNormalInv [i] per sorve and sets
//   the working shape to base + (target - base) * sorveAnim (values outside
//   0 ... 1 extrapolate), then rebuilds its normals.
#pragma once
#include <vector>

#include "gfx/mesh.h"
#include "gfx/vecmath.h"
#include "script/effect.h"

// Sorves one effect builds; a larger numSorves builds this many.
inline constexpr int kMaxSorves = 64;

class LatheObjects {
public:
    // Reads the prepare variables (see the rules) and builds the meshes.
    void build(Effect& effect);

    // This frame's numSorves, limited to what build() made.
    int readCount(Effect& effect) const;

    // Morphs and renormals the first `count` working shapes.
    void morph(Effect& effect, int count);

    int builtCount() const { return static_cast<int>(working_.size()); }
    const Mesh& base(int i) const { return base_[static_cast<size_t>(i)]; }
    const Mesh& target(int i) const { return target_[static_cast<size_t>(i)]; }
    const Mesh& working(int i) const { return working_[static_cast<size_t>(i)]; }

private:
    std::vector<Mesh> base_, target_, working_;
};

// Multiplies sorve i's placement (sorvePos, sorveCen, sorveRot, sorveSca,
// read now) onto the modelview matrix: translate(pos), the rotations about
// x, y, z, translate(-cen), scale.
void applySorvePlacement(Effect& effect, int i);

// The triangles of mesh with positions only (the current colour stays).
void drawLathePositions(const Mesh& mesh);
