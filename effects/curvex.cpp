#include "effects/curvex.h"

#include "effects/phong_mesh.h"
#include "gfx/camera.h"
#include "gfx/curve.h"
#include "gfx/gl.h"
#include "gfx/mesh.h"

namespace {

// The curve from parameter 0 in kCurveLinePoints steps; a parameter the
// curve gives no point for (the empty curve) is left out rather than
// repeating whatever point came before.
void drawCurveLine(const Curve& curve) {
    glEnable(GL_LINE_SMOOTH);
    glBegin(GL_LINE_STRIP);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int k = 0; k < kCurveLinePoints; ++k) {
        Vec3 point;
        if (curvePoint(curve, static_cast<float>(k) * kCurveLineStep, point)) glVertex3f(point.x, point.y, point.z);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
}

}  // namespace

void curvex::prepare() {
    runLoadScript();
}

void curvex::render(float time, float timeStep) {
    // The mesh is looked up before the script runs, as the script declares it
    // once at load time.
    Mesh* mesh = nullptr;
    getMesh("curvexMesh", mesh);
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);

    // [SECTION] Camera and normals
    readCameraBlock();
    if (writesCameraDirection_) {
        g_camera.direction = g_camera.lookAt - g_camera.position;
        normalize(g_camera.direction);
    }
    glDisable(GL_CULL_FACE);
    int32_t meshNormalInv = 0;
    getInt("meshNormalInv", meshNormalInv);
    if (mesh) recomputeNormals(*mesh, meshNormalInv);

    // [SECTION] The lit mesh
    bindScriptPhong(*this);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    applyPlacementPivotAtPosition(readPlacement("mesh"));
    if (mesh) drawMeshTriangles(*mesh);
    glPopMatrix();
    releaseScriptPhong();

    // [SECTION] The curve line
    // Unit 0 is left enabled with texture 0, which samples nothing; switched
    // off outright so the line is plain white whatever the driver does with
    // an empty texture object.
    glDisable(GL_TEXTURE_2D);
    Curve* kurvi = nullptr;
    getCurve("kurvi", kurvi);
    if (kurvi) drawCurveLine(*kurvi);
    glPopAttrib();

    copyToTextureOut();
}
