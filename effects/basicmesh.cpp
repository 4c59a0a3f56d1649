/*
 * Loads the open mask mesh once. Each render then runs the frame script, clears to the background
 * colour and draws the mesh through the shared phong binding. Finally it copies the frame out.
 */
#include "effects/basicmesh.h"

#include "effects/phong_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/lwo_loader.h"

void basicmesh::prepare() {
    loadMesh(kOpenMaskMeshFile, mesh_, MeshProjection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 0);
}

void basicmesh::render(float time, float timeStep) {
    // use16 is read before the script runs; its value changes nothing.
    int32_t use16 = 0;
    getInt("use16", use16);
    // When the frame script fails, no state is pushed, nothing is drawn and textureOut keeps its
    // old contents.
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);

    // [SECTION] Camera, normals, placement
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    float animFactor = 0.0f;
    getFloats("animFactor", animFactor);

    rebuildWindingNormals(mesh_, false);

    const Placement placement = readPlacement("mesh");
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    applyPlacementAboutPivot(placement);

    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);

    // [SECTION] Background
    Vec3 backColor;
    getFloats("backColor", backColor);
    glClearColor(backColor.x, backColor.y, backColor.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // [SECTION] Program parameters and the mesh
    bindScriptPhong(*this);
    drawMeshTriangles(mesh_);
    glPopMatrix();
    releaseScriptPhong();
    // The pop comes before copyToTextureOut, so the copy runs with the caller's enables and
    // colours back in place.
    glPopAttrib();

    copyToTextureOut();
}
