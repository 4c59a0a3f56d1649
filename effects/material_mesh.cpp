/*
 * Supplies the per-light pass set-up, the triangle stream and the light flares that material-lit
 * meshes share. A caller applies the camera, then for each light l calls beginLightPass, which
 * reads the light and sets the blend state, and draws its triangles with drawMaterialTriangles.
 * drawLightFlares then draws sprites at the same lights and leaves blending on.
 */
#include "effects/material_mesh.h"

#include <string>

#include "effects/lathe.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/texture.h"

Vec4 eyeSpaceLight(const Vec3& lightPos) {
    // The camera position is subtracted first and w is 0, so the view matrix turns the offset
    // without moving it: light (3, 0, 0) with the camera at (1, 0, 0) enters the transform as (2,
    // 0, 0, 0).
    const Vec3 relative = lightPos - g_camera.position;
    Vec4 eye{relative.x, relative.y, relative.z, 0.0f};
    transformPoint(eye, g_camera.viewMatrix);
    return eye;
}

LightPass beginLightPass(Effect& effect, int l) {
    Vec3 lightPos;
    LightPass pass;
    effect.getFloatsAt("lightPos", lightPos, l);
    effect.getFloatsAt("lightColor", pass.colour, l);
    // Light 0 replaces whatever its pass covers; each later light is summed onto it with GL_ONE,
    // GL_ONE, so the picture ends as the sum of every light's contribution.
    if (l == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    pass.eyePosition = eyeSpaceLight(lightPos);
    return pass;
}

void drawLightFlares(Effect& effect, int numLights) {
    for (int l = 0; l < numLights; ++l) {
        Vec3 lightPos, lightColor;
        effect.getFloatsAt("lightPos", lightPos, l);
        effect.getFloatsAt("lightColor", lightColor, l);
        beginBillboards();
        std::string lightTexture;
        effect.getTextureName("lightTexture", lightTexture, l);
        // An unknown name draws the flare untextured rather than with the
        // previous light's picture.
        bindTextureOrNone(lightTexture, GL_REPEAT, GL_LINEAR);
        // The depth test hides flares behind geometry, while the disabled depth writes keep one
        // flare from hiding another drawn later.
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_BLEND);
        float lightSize = 0.0f;
        effect.getFloats("lightSize", lightSize);
        // The second draw doubles the additive brightness.
        drawBillboard(lightPos, {lightSize, lightSize}, lightColor, 0.0f, 1.0f);
        drawBillboard(lightPos, {lightSize, lightSize}, lightColor, 0.0f, 1.0f);
        endBillboards();
    }
}

void drawMaterialTriangles(const Mesh& mesh) {
    glBegin(GL_TRIANGLES);
    for (const MeshTriangle& triangle : mesh.triangles) {
        // One set is chosen per triangle, so all three corners sample the same texture coordinate
        // set.
        const int set = seamSetOf(mesh, triangle);
        for (int32_t corner : triangle.corner) {
            const MeshVertex& vertex = mesh.vertices[static_cast<size_t>(corner)];
            // The vertex program takes the tangent from the colour.
            glColor4f(vertex.tangent.x, vertex.tangent.y, vertex.tangent.z, 0.0f);
            glTexCoord2f(vertex.texCoord[set].x, vertex.texCoord[set].y);
            glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
            glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
        }
    }
    glEnd();
}
