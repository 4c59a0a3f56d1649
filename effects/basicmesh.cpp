#include "effects/basicmesh.h"

#include <span>
#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/lwo_loader.h"
#include "gfx/material.h"
#include "gfx/texture.h"

namespace {

// The camera block reads through the effect's own getters, so a missing
// camera variable is reported like any other parameter.
class EffectCameraVariables : public CameraVariables {
public:
    explicit EffectCameraVariables(Effect& effect) : effect_(effect) {}
    void getInt(const char* name, int& value) override { effect_.getInt(name, value); }
    void getFloats(const char* name, float* values) override { effect_.getFloats(name, std::span<float>(values, 4)); }

private:
    Effect& effect_;
};

// Unit face normals, and vertex normals as the normalised sum of the face
// normals of the triangles using each vertex (with the winding).
void rebuildNormals(Mesh& mesh) {
    for (MeshTriangle& triangle : mesh.triangles) {
        triangle.faceNormal = triangleNormal(mesh.vertices[triangle.corner[0]].position,
                                             mesh.vertices[triangle.corner[1]].position,
                                             mesh.vertices[triangle.corner[2]].position);
        normalize(triangle.faceNormal);
    }
    for (MeshVertex& vertex : mesh.vertices) {
        Vec3 sum;
        for (int32_t user : vertex.triangleUsers) add(sum, mesh.triangles[user].faceNormal);
        normalize(sum);
        vertex.normal = sum;
    }
}

// Binds texture `name` on the active unit with repeat wrap and linear
// filtering; a name not in the registry binds texture 0.
void bindMeshTexture(const std::string& name) {
    if (const Texture* texture = findTexture(name)) {
        setTextureParams(*texture, GL_REPEAT, GL_LINEAR);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void setEnv(GLenum target, GLuint index, const Vec4& value) {
    gl::ProgramEnvParameter4fvARB(target, index, &value.x);
}

}  // namespace

void basicmesh::prepare() {
    loadMesh(kBasicMeshFile, mesh_, MeshProjection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, 0);
}

void basicmesh::render(float time, float timeStep) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    int32_t use16 = 0;
    getInt("use16", use16);
    glEnable(GL_DEPTH_TEST);
    if (!runFrameScript(time, timeStep)) {
        glPopAttrib();
        return;
    }

    // [SECTION] Camera, shading defaults, normals, placement
    EffectCameraVariables cameraVariables(*this);
    readCameraBlock(cameraVariables);
    resetPhongParams();
    glDisable(GL_CULL_FACE);
    float animFactor = 0.0f;
    getFloats("animFactor", animFactor);

    rebuildNormals(mesh_);

    Vec3 meshPos;
    Vec3 meshCen;
    Vec3 meshRot;
    Vec3 meshSca{1.0f, 1.0f, 1.0f};
    getFloats("meshPos", meshPos);
    getFloats("meshCen", meshCen);
    getFloats("meshRot", meshRot);
    getFloats("meshSca", meshSca);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(meshPos.x, meshPos.y, meshPos.z);
    glTranslatef(meshCen.x, meshCen.y, meshCen.z);
    glRotatef(meshRot.x, 1.0f, 0.0f, 0.0f);
    glRotatef(meshRot.y, 0.0f, 1.0f, 0.0f);
    glRotatef(meshRot.z, 0.0f, 0.0f, 1.0f);
    glTranslatef(-meshCen.x, -meshCen.y, -meshCen.z);
    glScalef(meshSca.x, meshSca.y, meshSca.z);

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
    setEnv(GL_VERTEX_PROGRAM_ARB, 0, eyeLight);
    setEnv(GL_VERTEX_PROGRAM_ARB, 1, Vec4{meshTexScale.x, meshTexScale.y, 0.0f, 0.0f});

    Vec3 meshColor{1.0f, 1.0f, 1.0f};
    getFloats("meshColor", meshColor);
    setEnv(GL_FRAGMENT_PROGRAM_ARB, 0, Vec4{meshColor.x, meshColor.y, meshColor.z, 1.0f});

    std::string textureMesh;
    std::string textureMeshBumpHeight;
    getTextureName("textureMesh", textureMesh);
    getTextureName("textureMeshBumpHeight", textureMeshBumpHeight);
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    bindMeshTexture(textureMesh);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    bindMeshTexture(textureMeshBumpHeight);

    bindProgramPair(programs.phong);
    setEnv(GL_FRAGMENT_PROGRAM_ARB, 1, g_phongParams.specularColour);
    setEnv(GL_FRAGMENT_PROGRAM_ARB, 2, g_phongParams.specularShape);
    setEnv(GL_FRAGMENT_PROGRAM_ARB, 3, g_phongParams.bumpShape);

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

    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
