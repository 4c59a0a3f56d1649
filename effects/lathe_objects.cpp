/*
 * Builds, per sorve, three meshes of one LatheShape from the script: base and working from
 * sorveCurve, target from sorveCurve2. Each frame, morph overwrites the working positions with a
 * blend of base and target, so build must run first. readCount keeps a frame's count within what
 * build made. The drawing helpers apply a sorve's placement and send a mesh as bare triangle
 * positions.
 */
#include "effects/lathe_objects.h"

#include <algorithm>
#include <string>

#include "effects/lathe.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"
#include "platform/debug_log.h"

// [SECTION] Building

void LatheObjects::build(Effect& effect) {
    int32_t numSorves = 0;
    effect.getInt("numSorves", numSorves);
    if (numSorves > kMaxSorves) {
        platform::debugLog("%s: numSorves %d limited to %d\n", effect.name().c_str(), numSorves, kMaxSorves);
    }
    // Negative counts become 0 as well; only the excess above kMaxSorves is logged.
    const int count = std::clamp(numSorves, 0, kMaxSorves);
    base_.assign(static_cast<size_t>(count), Mesh{});
    target_.assign(static_cast<size_t>(count), Mesh{});
    working_.assign(static_cast<size_t>(count), Mesh{});

    // One budget is shared by all sorves in order. Each built sorve spends its base vertex count,
    // so an early large sorve can leave later ones empty: 512 x 512 = 262144 spends it all.
    long long budget = kMaxLatheVertices;
    for (int i = 0; i < count; ++i) {
        Curve* profile = nullptr;
        Curve* targetProfile = nullptr;
        LatheShape shape;
        Curve* outline = nullptr;
        Curve* scaleY = nullptr;
        Curve* scaleCenter = nullptr;
        Curve* rotateCenter = nullptr;
        Curve* moveCurve = nullptr;
        Curve* moveRotCurve = nullptr;
        int32_t move = 0;
        // A scratch float that takes every sorveMove* value the shape has no field for, so the
        // read order is kept.
        float unused = 0.0f;
        effect.getCurve("sorveCurve", profile, i);
        effect.getCurve("sorveCurve2", targetProfile, i);
        effect.getIntAt("sorveDivs", shape.divs, i);
        effect.getIntAt("sorveRevols", shape.revols, i);
        effect.getIntAt("sorveAxis", shape.axis, i);
        effect.getIntAt("sorveTexGenMode", shape.texGenMode, i);
        effect.getCurve("sorveOutCurve", outline, i);
        effect.getCurve("sorveScaleYCurve", scaleY, i);
        effect.getFloatsAt("sorveScaleYRepeat", shape.scaleYRepeat, i);
        effect.getFloatsAt("sorveScaleYOfs", shape.scaleYOfs, i);
        effect.getCurve("sorveScaleCenterCurve", scaleCenter, i);
        effect.getFloatsAt("sorveScaleCenterRepeat", shape.scaleCenterRepeat, i);
        effect.getFloatsAt("sorveScaleCenterOfs", shape.scaleCenterOfs, i);
        effect.getCurve("sorveRotateCenterCurve", rotateCenter, i);
        effect.getFloatsAt("sorveRotateCenterRepeat", shape.rotateCenterRepeat, i);
        effect.getFloatsAt("sorveRotateCenterOfs", shape.rotateCenterOfs, i);
        effect.getIntAt("sorveMove", move, i);
        effect.getCurve("sorveMoveCurve", moveCurve, i);
        effect.getFloatsAt("sorveMoveStart", unused, i);
        effect.getFloatsAt("sorveMoveEnd", unused, i);
        effect.getFloatsAt("sorveMoveRepeat", unused, i);
        effect.getCurve("sorveMoveRotCurve", moveRotCurve, i);
        effect.getFloatsAt("sorveMoveRotRepeat", unused, i);
        effect.getFloatsAt("sorveMoveRotOfs", unused, i);
        shape.outline = outline;
        shape.scaleY = scaleY;
        shape.scaleCenter = scaleCenter;
        shape.rotateCenter = rotateCenter;
        shape.move = move != 0;
        shape.moveCurve = moveCurve;

        // Rows and columns beyond the generator's limits build nothing; so
        // does a sorve that would take the effect past its vertex budget.
        const long long vertices = static_cast<long long>(shape.divs) * shape.revols;
        // Zero or negative rows or columns pass this check, and buildLathe then makes the empty
        // mesh, which spends nothing. A skipped sorve keeps the empty meshes from assign.
        if (shape.divs > 0 && shape.revols > 0 && vertices > budget) {
            platform::debugLog("%s: sorve %d (%d x %d) is beyond the vertex budget and is not built\n",
                               effect.name().c_str(), i, shape.divs, shape.revols);
            continue;
        }
        buildLathe(base_[static_cast<size_t>(i)], shape, profile);
        buildLathe(working_[static_cast<size_t>(i)], shape, profile);
        // The target uses the same shape, so it has the base's rows and columns; only the profile
        // differs.
        buildLathe(target_[static_cast<size_t>(i)], shape, targetProfile);
        // buildLathe may still return an empty mesh (for example 6000 x 1 passes the budget but
        // exceeds kMaxLatheDivs), and then nothing is spent.
        budget -= base_[static_cast<size_t>(i)].vertexCount;
    }
}

int LatheObjects::readCount(Effect& effect) const {
    int32_t numSorves = 0;
    effect.getInt("numSorves", numSorves);
    return std::clamp(numSorves, 0, builtCount());
}

void LatheObjects::morph(Effect& effect, int count) {
    // The builtCount bound keeps a caller's count from indexing past the vectors.
    for (int i = 0; i < count && i < builtCount(); ++i) {
        float anim = 0.0f;
        int32_t normalInv = 0;
        effect.getFloatsAt("sorveAnim", anim, i);
        effect.getIntAt("sorveNormalInv", normalInv, i);
        Mesh& shape = working_[static_cast<size_t>(i)];
        const Mesh& from = base_[static_cast<size_t>(i)];
        const Mesh& to = target_[static_cast<size_t>(i)];
        // The three shapes share rows and columns, so their counts agree; the
        // minimum keeps a mismatch from reading past either.
        const size_t n = std::min({shape.vertices.size(), from.vertices.size(), to.vertices.size()});
        for (size_t k = 0; k < n; ++k) {
            const Vec3& a = from.vertices[k].position;
            // Linear blend per vertex: anim 0.5 between y 0 and y 2 gives y 1.
            shape.vertices[k].position = a + (to.vertices[k].position - a) * anim;
        }
        // The moved positions invalidate the old normals; normalInv is passed through to
        // recomputeNormals.
        recomputeNormals(shape, normalInv);
    }
}

// [SECTION] Drawing

void applySorvePlacement(Effect& effect, int i) {
    // The placement is read from the script on every call, not cached.
    applyPlacementPivotAtPosition(effect.readPlacement("sorve", i));
}

void drawLathePositions(const Mesh& mesh) {
    glBegin(GL_TRIANGLES);
    for (const MeshTriangle& triangle : mesh.triangles) {
        // The three corners index vertices in triangle order, so each MeshTriangle becomes one GL
        // triangle.
        for (int32_t corner : triangle.corner) {
            const Vec3& p = mesh.vertices[static_cast<size_t>(corner)].position;
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}
