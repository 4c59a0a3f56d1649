/*
 * Implements meshi's smear over time. prepare loads the meshes, sizes the ring from accumNum and
 * creates its textures. render reads accumTimes and use16, draws each sub-frame into the byte
 * render target through drawSubFrame, and then composes the whole ring onto frame buffer 0. Each
 * sub-frame advances the process-wide ring index before running the script, so it overwrites the
 * oldest slot. A false result from drawSubFrame skips the remaining sub-frames and the composite.
 */
#include "effects/meshi.h"

#include <algorithm>
#include <cstdio>

#include "effects/phong_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/lwo_loader.h"
#include "gfx/render_geometry.h"
#include "gfx/render_target.h"
#include "gfx/texture.h"

namespace {

// Shared by every meshi so that two of them in one frame fill one ring.
int g_ringIndex = -1;

const MeshProjection kProjection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

}  // namespace

int meshiRingIndex() {
    return g_ringIndex;
}

void meshi::prepare() {
    loadMesh(kHeadMeshFile, shapeA_, kProjection, 0);
    loadMesh(kHeadMeshFile, shapeB_, kProjection, 0);
    loadMesh(kHeadMeshFile, working_, kProjection, 0);
    loadMesh(kDotsMeshFile, dots_, kProjection, 0);
    loadMesh(kOpenMaskMeshFile, mask_, kProjection, 0);
    if (!runLoadScript()) return;
    int32_t accumNum = 1;
    getInt("accumNum", accumNum);
    // The clamped value, not the script's, sizes both the ring and the weight that the composite
    // gives each texture.
    accumNum_ = ringSizeOf(accumNum);
    createRingTextures(accumNum_);
}

bool meshi::drawSubFrame(float time, int k, int accumTimes) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Stepping before the draw makes the slot that copyToTexture fills at the end the one this
    // sub-frame owns; a second meshi in the same frame continues the same sequence.
    advanceRingIndex(g_ringIndex, accumNum_);

    if (!runFrameScript(subFrameTime(time, k, accumTimes), kRingSubFrameSpan)) return false;

    glEnable(GL_DEPTH_TEST);
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    bindScriptPhong(*this);

    float animFactor = 1.0f;
    getFloats("animFactor", animFactor);
    // Read as the script's interface has them; they shape nothing here.
    for (const char* name :
         {"twistAxis", "twistPow", "twistY", "twistTimeY", "twistMulY", "twistX", "twistTimeX", "twistMulX"}) {
        Vec4 unused;
        getFloats(name, unused);
    }
    morphMesh(working_, shapeA_, shapeB_, animFactor);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    applyPlacementAboutPivot(readPlacement("mesh"));
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // The normals come from sub-frame 0's morph only; later sub-frames reuse them even when their
    // animFactor moves the vertices.
    if (k == 0) {
        int32_t meshNormalInv = 0;
        getInt("meshNormalInv", meshNormalInv);
        rebuildWindingNormals(working_, meshNormalInv != 0);
    }
    drawMeshTriangles(working_);
    glPopMatrix();
    releaseScriptPhong();

    copyToTexture(0, 0, ringTextureName(g_ringIndex));
    return true;
}

void meshi::render(float time, float /*timeStep*/) {
    int32_t accumTimes = 0;
    int32_t use16 = 0;
    getInt("accumTimes", accumTimes);
    getInt("use16", use16);
    accumTimes = subFrameCountOf(accumTimes);

    const int width = g_renderGeometry.renderWidth;
    const int height = g_renderGeometry.renderHeight;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);

    // [SECTION] Sub-frames into the ring
    bindRenderTarget(g_byteTarget);
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
    bool scriptRan = true;
    // The loop stops at the first failed script run; the inner attribute push is still popped
    // below, so the viewport is restored on both paths.
    for (int k = 0; k < accumTimes && scriptRan; ++k) scriptRan = drawSubFrame(time, k, accumTimes);
    glPopAttrib();
    bindDefaultFramebuffer();
    // The outer push must be popped on this early path too, or the attribute stack would grow with
    // every failed render.
    if (!scriptRan) {
        glPopAttrib();
        return;
    }

    // [SECTION] Composite
    composeRing(accumNum_, averageRingTint(accumNum_), {use16 != 0, false});
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();

    copyToTextureOut();
}
