/*
 * Renders depth-texture shadows in two phases per light. beginShadowPass records the light's
 * current projection and modelview in g_shadowMaps and sets up a square depth pass. endShadowPass
 * copies that depth into the matching registry texture and undoes those states. bindShadowMap
 * later turns the stored matrices into eye-linear texture generation on the receivers' units and
 * records the highest unit it touched; unbindShadowMap reads that record back, so each unbind must
 * follow its own bind.
 */
#include "gfx/shadow_map.h"

#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "platform/format_text.h"

namespace {

bool isMapIndex(int index) {
    return index >= 0 && index < kShadowMapCount;
}

// "shadowmap<index>".
std::string mapName(int index) {
    // This spelling must match the names createSharedTextures registers; otherwise every by-name
    // call here finds no texture and does nothing.
    return platform::formatText("shadowmap%d", index);
}

// Maps clip space -1..1 to texture space 0..1 on x, y and z.
Matrix biasMatrix() {
    Matrix bias;
    // The layout is column-major, so m[12..14] is the translation column.
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    bias.m[15] = 1.0f;
    return bias;
}

}  // namespace

void beginShadowPass(int index) {
    if (!isMapIndex(index)) return;
    Matrix& projection = g_shadowMaps.shadowProjection[index];
    Matrix& view = g_shadowMaps.shadowView[index];
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    glMatrixMode(GL_PROJECTION);
    // Pushing and then reloading the same matrices lets endShadowPass pop back to exactly what the
    // caller had, whatever the casters do to the stack.
    glPushMatrix();
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(view.m);

    // The map is square with side renderHeight. For example, a 1024 x 512 render size gives 512 x
    // 512, the size of the shadowmap textures.
    const int side = g_renderGeometry.renderHeight;
    glViewport(0, 0, side, side);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A factor of 1 pushes caster depths back in proportion to their slope, so receivers do not
    // test as shadowing themselves.
    glPolygonOffset(1.0f, 0.0f);
}

void endShadowPass(int index) {
    if (!isMapIndex(index)) return;
    const std::string name = mapName(index);
    const int side = g_renderGeometry.renderHeight;
    setTextureParamsByName(GL_REPEAT, GL_LINEAR, name);
    copyToTexture(side, side, name);

    // Clearing the casters' depth lets the receivers' pass start from an empty depth buffer.
    glClear(GL_DEPTH_BUFFER_BIT);
    glCullFace(GL_FRONT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, g_renderGeometry.renderWidth, g_renderGeometry.renderHeight);
    glDepthFunc(GL_LEQUAL);
}

void bindShadowMap(int index, int highestUnit) {
    if (!isMapIndex(index)) return;
    Matrix lightSpace;
    // multiplyMatrix works through a temporary, so lightSpace can be both an input and the output;
    // the result is bias x projection x view.
    multiplyMatrix(biasMatrix(), g_shadowMaps.shadowProjection[index], lightSpace);
    multiplyMatrix(lightSpace, g_shadowMaps.shadowView[index], lightSpace);

    setTextureParamsByName(GL_REPEAT, GL_LINEAR, mapName(index));
    if (highestUnit < 0) highestUnit = 0;
    // Recorded so that unbindShadowMap turns generation off on the same units.
    g_shadowMaps.shadowUnitCount = highestUnit;

    // Planes go in while the receivers' view is current: GL multiplies them by
    // its inverse, so the generated coordinates are light-space ones.
    struct Coordinate {
        GLenum coordinate;
        GLenum enable;
        int row;
    };
    const Coordinate coordinates[] = {
        {GL_Q, GL_TEXTURE_GEN_Q, 3},
        {GL_R, GL_TEXTURE_GEN_R, 2},
        {GL_T, GL_TEXTURE_GEN_T, 1},
        {GL_S, GL_TEXTURE_GEN_S, 0},
    };
    // Counting down leaves unit 0 active when the loop ends, and the compare parameters below
    // depend on that.
    for (int unit = highestUnit; unit >= 0; --unit) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        for (const Coordinate& c : coordinates) {
            // Row 0 feeds s, row 1 t, row 2 r and row 3 q, so the generated (s, t, r, q) is
            // lightSpace times the eye-space position, and r/q is the light depth compared with
            // the map.
            const Vec4 plane = matrixRow(lightSpace, c.row);
            glTexGeni(c.coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(c.coordinate, GL_EYE_PLANE, &plane.x);
            glEnable(c.enable);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }
    // These settings act on the texture bound on unit 0. That is the shadow map when unit 0 was
    // active at the call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LESS);
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
}

void unbindShadowMap() {
    // Walks down from the recorded unit so that unit 0 is active afterwards.
    for (int unit = g_shadowMaps.shadowUnitCount; unit >= 0; --unit) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glDisable(GL_TEXTURE_GEN_Q);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_S);
    }
    glDisable(GL_ALPHA_TEST);
}
