// Shadow maps on pixels: a caster between a light and a receiver darkens the
// receiver where the light cannot see it, and only there.
#include "gfx/shadow_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "gfx/texture.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kSide = 64;  // render size and shadow-map side

std::string mapName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "shadowmap%d", index);
    return name;
}

// An S x S framebuffer (8-bit colour, depth renderbuffer) stands in for the
// window, so the test does not depend on the hidden window's size.
class ShadowMapTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        contextReady = testing_support::ensureHiddenGlContext(kSide, kSide);
        if (!contextReady) return;
        gl::GenFramebuffersEXT(1, &framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glGenTextures(1, &colourTexture);
        glBindTexture(GL_TEXTURE_2D, colourTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colourTexture, 0);
        gl::GenRenderbuffersEXT(1, &depthBuffer);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kSide, kSide);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer);
        targetComplete = gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        // The shared depth textures, at this test's side whatever created them.
        for (int i = 0; i < kShadowMapCount; ++i) {
            const Texture* map = textureCreate(false, kSide, mapName(i), kSide, nullptr, GL_DEPTH_COMPONENT);
            glBindTexture(GL_TEXTURE_2D, map->id);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, kSide, kSide, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    static void TearDownTestSuite() {
        if (!contextReady) return;
        glDeleteTextures(1, &colourTexture);
        // The framebuffer and renderbuffer go with the context at exit.
    }

    void SetUp() override {
        ASSERT_TRUE(contextReady) << "no GL context";
        ASSERT_TRUE(targetComplete) << "render target incomplete";
        g_renderGeometry.renderWidth = kSide;
        g_renderGeometry.renderHeight = kSide;
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glViewport(0, 0, kSide, kSide);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }

    void TearDown() override {
        unbindShadowMap();
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    // Light at (0, 0, 5) looking down -z with an orthographic 4 x 4 view,
    // depth 1 to 10.
    static void loadLightView() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, 1, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    }

    // The receivers' camera: also from above, but turned and shifted, so the
    // generated coordinates must undo its view to reach light space.
    static void loadCameraView() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2.5, 2.5, -2.5, 2.5, 1, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0.3, -0.2, 9, 0.3, -0.2, 0, 0.5, 0.87, 0);
    }

    // Square at height z facing +z (counter-clockwise seen from above), or
    // facing away when `facingDown`.
    static void drawSquare(float x, float y, float z, float half, bool facingDown = false) {
        glBegin(GL_QUADS);
        if (!facingDown) {
            glVertex3f(x - half, y - half, z);
            glVertex3f(x + half, y - half, z);
            glVertex3f(x + half, y + half, z);
            glVertex3f(x - half, y + half, z);
        } else {
            glVertex3f(x - half, y - half, z);
            glVertex3f(x - half, y + half, z);
            glVertex3f(x + half, y + half, z);
            glVertex3f(x + half, y - half, z);
        }
        glEnd();
    }

    // Red channel of the pixel showing world point (x, y, z) through the
    // current matrices.
    static int redAt(double x, double y, double z) {
        GLdouble modelviewMatrix[16], projectionMatrix[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelviewMatrix);
        glGetDoublev(GL_PROJECTION_MATRIX, projectionMatrix);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, modelviewMatrix, projectionMatrix, viewport, &wx, &wy, &wz);
        unsigned char pixel[4] = {};
        glReadPixels(static_cast<GLint>(wx), static_cast<GLint>(wy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return pixel[0];
    }

    // Depth texel of map `index` at texel (i, j).
    static float mapDepth(int index, int i, int j) {
        std::vector<float> depth(kSide * kSide);
        glBindTexture(GL_TEXTURE_2D, findTexture(mapName(index))->id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return depth[static_cast<size_t>(j * kSide + i)];
    }

    // Shadow pass of map `index` for a caster square of half size 0.5 at height 1.
    static void renderCaster(int index, bool facingDown = false) {
        loadLightView();
        beginShadowPass(index);
        drawSquare(0, 0, 1, 0.5f, facingDown);
        endShadowPass(index);
    }

    // Receivers through map `index`: the white ground plane z = 0 and, when
    // asked, a small square at height 1.5, between the light and the caster,
    // over (0.1 .. 0.4, 0.1 .. 0.4).
    static void renderReceivers(int index, bool withRaisedSquare) {
        loadCameraView();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        bindShadowMap(index, 0);
        drawSquare(0, 0, 0, 3.0f);
        if (withRaisedSquare) drawSquare(0.25f, 0.25f, 1.5f, 0.15f);
        unbindShadowMap();
        glDisable(GL_TEXTURE_2D);
    }

    static bool contextReady;
    static bool targetComplete;
    static GLuint framebuffer;
    static GLuint colourTexture;
    static GLuint depthBuffer;
};

bool ShadowMapTest::contextReady = false;
bool ShadowMapTest::targetComplete = false;
GLuint ShadowMapTest::framebuffer = 0;
GLuint ShadowMapTest::colourTexture = 0;
GLuint ShadowMapTest::depthBuffer = 0;

TEST_F(ShadowMapTest, CasterDarkensTheReceiverOnlyWhereTheLightCannotSee) {
    renderCaster(0);
    renderReceivers(0, true);
    EXPECT_EQ(redAt(0, 0, 0), 0);  // ground under the caster
    EXPECT_EQ(redAt(-0.3, 0.25, 0), 0);
    EXPECT_EQ(redAt(0.3, -0.3, 0), 0);
    EXPECT_EQ(redAt(1.2, 1.1, 0), 255);  // ground beside it: nothing stored there
    EXPECT_EQ(redAt(-1.2, 0.8, 0), 255);
    EXPECT_EQ(redAt(0.25, 0.25, 1.5), 255);  // above the caster: nearer the light than the stored depth
}

TEST_F(ShadowMapTest, ShadowPassStoresCasterDepthAndRestoresState) {
    loadLightView();
    GLfloat lightProjection[16], lightView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, lightProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, lightView);
    GLint stackDepth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepth);

    beginShadowPass(1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSide);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2]);
    EXPECT_FALSE(mask[3]);
    GLfloat offsetFactor = 0, offsetUnits = -1;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offsetFactor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offsetUnits);
    EXPECT_EQ(offsetFactor, 1.0f);
    EXPECT_EQ(offsetUnits, 0.0f);
    GLint cullFace = 0, depthFunc = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(cullFace, GL_BACK);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    drawSquare(0, 0, 1, 0.5f);
    g_renderGeometry.renderWidth = kSide / 2;  // the viewport goes back to the render size
    endShadowPass(1);

    // Orthographic depth of the caster: (distance - near) / (far - near) = 3 / 9.
    EXPECT_NEAR(mapDepth(1, kSide / 2, kSide / 2), 1.0f / 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(mapDepth(1, 2, 2), 1.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(g_shadowMaps.shadowProjection[1].m[i], lightProjection[i]);
        EXPECT_FLOAT_EQ(g_shadowMaps.shadowView[1].m[i], lightView[i]);
    }
    GLfloat projectionAfter[16], viewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(projectionAfter[i], lightProjection[i]);
        EXPECT_FLOAT_EQ(viewAfter[i], lightView[i]);
    }
    GLint depthAfter = 0, mode = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(depthAfter, stackDepth);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    EXPECT_EQ(cullFace, GL_FRONT);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSide / 2);
    EXPECT_EQ(viewport[3], kSide);
}

TEST_F(ShadowMapTest, BackFacingCastersAreCulledFromTheMap) {
    renderCaster(2, true);
    EXPECT_FLOAT_EQ(mapDepth(2, kSide / 2, kSide / 2), 1.0f);
    renderReceivers(2, false);
    EXPECT_EQ(redAt(0, 0, 0), 255);
}

// With highest unit 1 both units generate bias x projection x view of the
// light; unbinding turns all of it off again.
TEST_F(ShadowMapTest, BindGeneratesLightSpaceCoordinatesOnEveryUnitUpToTheHighest) {
    renderCaster(3);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();  // planes are stored as given under an identity view
    // expected = bias x projection x view, built by GL itself.
    GLfloat expected[16];
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0.5f);
    glScalef(0.5f, 0.5f, 0.5f);
    glMultMatrixf(g_shadowMaps.shadowProjection[3].m);
    glMultMatrixf(g_shadowMaps.shadowView[3].m);
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);
    glPopMatrix();

    bindShadowMap(3, 1);
    const GLenum coordinates[] = {GL_S, GL_T, GL_R, GL_Q};
    const GLenum enables[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    for (int unit = 0; unit <= 1; ++unit) {
        SCOPED_TRACE(unit);
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        for (int r = 0; r < 4; ++r) {
            GLfloat plane[4];
            GLint mode = 0;
            glGetTexGenfv(coordinates[r], GL_EYE_PLANE, plane);
            glGetTexGeniv(coordinates[r], GL_TEXTURE_GEN_MODE, &mode);
            EXPECT_EQ(mode, GL_EYE_LINEAR);
            EXPECT_TRUE(glIsEnabled(enables[r]));
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(plane[c], expected[c * 4 + r], 1e-5f);
        }
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        if (unit == 0) {
            EXPECT_EQ(wrap, GL_CLAMP);
        }
    }
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    GLint compareMode = 0, compareFunc = 0, depthMode = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, &compareMode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, &compareFunc);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, &depthMode);
    EXPECT_EQ(compareMode, GL_COMPARE_R_TO_TEXTURE_ARB);
    EXPECT_EQ(compareFunc, GL_LESS);
    EXPECT_EQ(depthMode, GL_INTENSITY);

    glEnable(GL_ALPHA_TEST);
    unbindShadowMap();
    for (int unit = 1; unit >= 0; --unit) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        for (GLenum enable : enables) EXPECT_FALSE(glIsEnabled(enable)) << "unit " << unit;
    }
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(ShadowMapTest, IndicesNameTheFourMapsAndNothingElse) {
    for (int index = 0; index < kShadowMapCount; ++index) {
        glBindTexture(GL_TEXTURE_2D, 0);
        bindShadowMap(index, 0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), findTexture(mapName(index))->id) << index;
        unbindShadowMap();
    }
    const ShadowMaps before = g_shadowMaps;
    GLint stackBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackBefore);
    for (int index : {-1, kShadowMapCount}) {
        glBindTexture(GL_TEXTURE_2D, 0);
        beginShadowPass(index);
        endShadowPass(index);
        bindShadowMap(index, 1);
        GLint bound = 0, stack = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stack);
        EXPECT_EQ(bound, 0) << index;
        EXPECT_EQ(stack, stackBefore) << index;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << index;
    }
    EXPECT_EQ(g_shadowMaps.shadowUnitCount, before.shadowUnitCount);
}

}  // namespace
