/*
 * Implements the script-driven phong draw and the morph shared by meshi and motion. A caller
 * applies the camera and calls bindScriptPhong, which fills g_phongParams and the program
 * environments from script variables and binds the textures and the program pair. It then streams
 * triangles with drawMeshTriangles and calls releaseScriptPhong. morphPosition and morphMesh blend
 * two shapes of one mesh vertex by vertex, each bounded by its own shape's vertex count.
 */
#include "effects/phong_mesh.h"

#include <string>

#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/texture.h"

void bindScriptPhong(Effect& effect) {
    resetPhongParams();
    effect.getFloats("meshSpec", g_phongParams.specularColour);
    glDisable(GL_TEXTURE_2D);  // the fragment program samples its units regardless

    Vec3 lightPos;
    effect.getFloats("lightPos", lightPos);
    effect.getFloats("meshSpecPow", g_phongParams.specularShape.x);
    effect.getFloats("meshSpecMul", g_phongParams.specularShape.y);
    effect.getFloats("meshSpecAdd", g_phongParams.specularShape.z);
    effect.getFloats("meshTexAdd", g_phongParams.specularShape.w);
    effect.getFloats("meshBump", g_phongParams.bumpShape.x);
    effect.getFloats("meshTexMul", g_phongParams.bumpShape.y);
    effect.getFloats("meshParallaxDepth", g_phongParams.bumpShape.z);
    effect.getFloats("meshParallaxBias", g_phongParams.bumpShape.w);
    Vec3 meshTexScale{1.0f, 1.0f, 0.0f};
    effect.getFloats("meshTexScale", meshTexScale);

    // Rotation only: w 0 drops the view's translation.
    Vec4 eyeLight{lightPos.x, lightPos.y, lightPos.z, 0.0f};
    transformPoint(eyeLight, g_camera.viewMatrix);
    setVertexEnv(0, eyeLight);
    // Environment 1 hands the texture scale to the vertex program with w 0.
    setVertexEnv(1, {meshTexScale.x, meshTexScale.y, meshTexScale.z, 0.0f});

    Vec3 meshColor{1.0f, 1.0f, 1.0f};
    effect.getFloats("meshColor", meshColor);
    // Alpha is fixed at 1; only the RGB of meshColor comes from the script.
    setFragmentEnv(0, {meshColor.x, meshColor.y, meshColor.z, 1.0f});

    std::string textureMesh;
    std::string textureMeshBumpHeight;
    effect.getTextureName("textureMesh", textureMesh);
    effect.getTextureName("textureMeshBumpHeight", textureMeshBumpHeight);
    // Unit 1 is bound first, so the last ActiveTextureARB leaves unit 0 active as the caller
    // expects.
    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
    bindTextureOrNone(textureMesh, GL_REPEAT, GL_LINEAR);
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    bindTextureOrNone(textureMeshBumpHeight, GL_REPEAT, GL_LINEAR);

    bindProgramPair(programs.phong);
    // The specular and bump values go to fragment environments 1 to 3, next to the colour in
    // environment 0.
    setFragmentEnv(1, g_phongParams.specularColour);
    setFragmentEnv(2, g_phongParams.specularShape);
    setFragmentEnv(3, g_phongParams.bumpShape);
}

void releaseScriptPhong() {
    releaseTextureUnits(1);
    unbindProgramPair();
}

void drawMeshTriangles(const Mesh& mesh) {
    glBegin(GL_TRIANGLES);
    // Set once before the loop, so every corner carries the same tangent.
    glColor4f(1.0f, 0.0f, 0.0f, 0.0f);  // the phong vertex program's tangent
    for (const MeshTriangle& triangle : mesh.triangles) {
        for (int32_t corner : triangle.corner) {
            const MeshVertex& vertex = mesh.vertices[corner];
            glTexCoord2f(vertex.texCoord[0].x, vertex.texCoord[0].y);
            glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
        }
    }
    glEnd();
}

bool morphPosition(const Mesh& a, const Mesh& b, int32_t i, float factor, Vec3& position) {
    // Each shape's bounds are checked on their own, so a negative i or an index past either mesh
    // is never read.
    const bool inA = i >= 0 && static_cast<size_t>(i) < a.vertices.size();
    const bool inB = i >= 0 && static_cast<size_t>(i) < b.vertices.size();
    if (inA && inB) {
        const Vec3& pa = a.vertices[i].position;
        const Vec3& pb = b.vertices[i].position;
        // For example, pa 2, pb 0 and factor 0.25 give 0 + (2 - 0) * 0.25 = 0.5.
        position = pb + (pa - pb) * factor;
    } else if (inA) {
        position = a.vertices[i].position;
    } else if (inB) {
        position = b.vertices[i].position;
    } else {
        return false;
    }
    return true;
}

void morphMesh(Mesh& working, const Mesh& a, const Mesh& b, float factor) {
    // A vertex neither shape has keeps its position, because morphPosition writes nothing when it
    // returns false.
    for (size_t i = 0; i < working.vertices.size(); ++i)
        morphPosition(a, b, static_cast<int32_t>(i), factor, working.vertices[i].position);
}
