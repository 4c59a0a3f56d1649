#include "effects/basicmesh.h"

#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/lwo_loader.h"
#include "gfx/material.h"
#include "gfx/texture.h"

void basicmesh::prepare() {
    loadMesh(kBasicMeshFile, mesh_, MeshProjection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 0);
}

void basicmesh::render(float time, float timeStep) {
    // use16 is read before the script runs; its value changes nothing.
    int32_t use16 = 0;
    getInt("use16", use16);
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);

    // [SECTION] Camera, shading defaults, normals, placement
    readCameraBlock();
    resetPhongParams();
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

    // [SECTION] Program parameters
    getFloats("meshSpec", g_phongParams.specularColour);
    glDisable(GL_TEXTURE_2D);  // the fragment program samples its units regardless

    Vec3 lightPos;
    getFloats("lightPos", lightPos);
    getFloats("meshSpecPow", g_phongParams.specularShape.x);
    getFloats("meshSpecMul", g_phongParams.specularShape.y);
    getFloats("meshSpecAdd", g_phongParams.specularShape.z);
    getFloats("meshTexAdd", g_phongParams.specularShape.w);
    getFloats("meshBump", g_phongParams.bumpShape.x);
    getFloats("meshTexMul", g_phongParams.bumpShape.y);
    getFloats("meshParallaxDepth", g_phongParams.bumpShape.z);
    getFloats("meshParallaxBias", g_phongParams.bumpShape.w);
    Vec2 meshTexScale{1.0f, 1.0f};
    getFloats("meshTexScale", meshTexScale);

    // Rotation only: w 0 drops the view's translation.
    Vec4 eyeLight{lightPos.x, lightPos.y, lightPos.z, 0.0f};
    transformPoint(eyeLight, g_camera.viewMatrix);
    setVertexEnv(0, eyeLight);
    setVertexEnv(1, {meshTexScale.x, meshTexScale.y, 0.0f, 0.0f});

    Vec3 meshColor{1.0f, 1.0f, 1.0f};
    getFloats("meshColor", meshColor);
    setFragmentEnv(0, {meshColor.x, meshColor.y, meshColor.z, 1.0f});

    std::string textureMesh;
    std::string textureMeshBumpHeight;
    getTextureName("textureMesh", textureMesh);
    getTextureName("textureMeshBumpHeight", textureMeshBumpHeight);
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    bindTextureOrNone(textureMesh, GL_REPEAT, GL_LINEAR);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    bindTextureOrNone(textureMeshBumpHeight, GL_REPEAT, GL_LINEAR);

    bindProgramPair(programs.phong);
    setFragmentEnv(1, g_phongParams.specularColour);
    setFragmentEnv(2, g_phongParams.specularShape);
    setFragmentEnv(3, g_phongParams.bumpShape);

    // [SECTION] Mesh
    glBegin(GL_TRIANGLES);
    glColor4f(1.0f, 0.0f, 0.0f, 0.0f);  // the phong vertex program's tangent
    for (const MeshTriangle& triangle : mesh_.triangles) {
        for (int32_t corner : triangle.corner) {
            const MeshVertex& vertex = mesh_.vertices[corner];
            glTexCoord2f(vertex.texCoord[0].x, vertex.texCoord[0].y);
            glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
        }
    }
    glEnd();
    glPopMatrix();

    releaseTextureUnits(1);
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
