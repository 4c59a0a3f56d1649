#include "gfx/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "gfx/render_geometry.h"
#include "tests/support/gl_context.h"

namespace {

// Each test starts from the camera the program starts with.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        g_camera = Camera{};
        g_renderGeometry.contentAspect = kContentAspect;
    }
    void TearDown() override {
        g_camera = Camera{};
        resetMatrices();
    }

    static Matrix glMatrix(GLenum which) {
        Matrix m;
        glGetFloatv(which, m.m);
        return m;
    }

    // The modelview applied to a point (w = 1).
    static Vec3 view(const Vec3& p) {
        Vec4 v{p.x, p.y, p.z, 1.0f};
        transformPoint(v, glMatrix(GL_MODELVIEW_MATRIX));
        return {v.x, v.y, v.z};
    }
};

void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraTest, StartsWithTheDocumentedValues) {
    const Camera camera;
    expectVec3Near(camera.position, {0, 0, 1}, 0.0f);
    expectVec3Near(camera.lookAt, {0, 0, 0}, 0.0f);
    expectVec3Near(camera.rollPitchYaw, {0, 0, 0}, 0.0f);
    expectVec3Near(camera.lookAtRollPitchYaw, {0, 0, 0}, 0.0f);
    EXPECT_EQ(camera.zoom, 0.0f);
    expectVec3Near(camera.direction, {0, 0, 0}, 0.0f);
    for (float element : camera.viewMatrix.m) EXPECT_EQ(element, 0.0f);
}

TEST_F(CameraTest, InitialCameraLooksDownMinusZFromOne) {
    applyCamera();
    expectVec3Near(g_camera.direction, {0, 0, -1});

    const Matrix modelview = glMatrix(GL_MODELVIEW_MATRIX);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(modelview.m[i], expected[i], 1e-6f) << i;
        EXPECT_EQ(g_camera.viewMatrix.m[i], modelview.m[i]) << i;
    }

    // 60 degrees vertical, 16:9, near 0.01, far 1000.
    const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
    const double f = 1.0 / std::tan(30.0 * 3.14159265358979 / 180.0);
    EXPECT_NEAR(projection.m[0], f / kContentAspect, 1e-5);
    EXPECT_NEAR(projection.m[5], f, 1e-5);
    EXPECT_NEAR(projection.m[10], (1000.0 + 0.01) / (0.01 - 1000.0), 1e-5);
    EXPECT_NEAR(projection.m[14], 2.0 * 1000.0 * 0.01 / (0.01 - 1000.0), 1e-6);
    EXPECT_EQ(projection.m[11], -1.0f);
    EXPECT_EQ(projection.m[15], 0.0f);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(CameraTest, ProjectionFollowsContentAspect) {
    g_renderGeometry.contentAspect = 2.0f;
    applyCamera();
    const Matrix projection = glMatrix(GL_PROJECTION_MATRIX);
    EXPECT_NEAR(projection.m[0] * 2.0f, projection.m[5], 1e-5f);
}

TEST_F(CameraTest, ZoomDolliesTheEyeWithoutChangingTheFieldOfView) {
    g_camera.position = {0, 0, 5};
    applyCamera();
    const Matrix before = glMatrix(GL_PROJECTION_MATRIX);
    g_camera.zoom = 2.0f;
    applyCamera();
    expectVec3Near(view({0, 0, 0}), {0, 0, -3});
    const Matrix after = glMatrix(GL_PROJECTION_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before.m[i], after.m[i]) << i;
}

TEST_F(CameraTest, LookAtOnThePositionLeavesDirectionZero) {
    g_camera.position = {1, 2, 3};
    g_camera.lookAt = {1, 2, 3};
    applyCamera();
    expectVec3Near(g_camera.direction, {0, 0, 0}, 0.0f);
    for (float element : g_camera.viewMatrix.m) EXPECT_TRUE(std::isfinite(element));
}

struct RotationCase {
    const char* name;
    Vec3 rollPitchYaw;
    Vec3 lookAtRollPitchYaw;
    Vec3 point;
    Vec3 expected;  // eye-space position of point
};

// The initial camera's view is a move by (0, 0, -1), so every case can be
// worked out by hand: rollPitchYaw acts after that move (in eye space),
// lookAtRollPitchYaw before it (in world space), each as roll about z, then
// pitch about x, then yaw about y, multiplied onto the matrix in that order.
TEST_F(CameraTest, RollPitchYawOrderAndPlacement) {
    const RotationCase cases[] = {
        {"roll", {90, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, -1}},
        {"pitch", {0, 90, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
        {"yaw", {0, 0, 90}, {0, 0, 0}, {1, 0, 0}, {-1, 0, -1}},
        // Rz(roll) * Rx(pitch): pitch is applied to the point first.
        {"roll then pitch", {90, 90, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 1, 0}},
        {"look-at yaw", {0, 0, 0}, {0, 0, 90}, {1, 0, 0}, {0, 0, -2}},
        {"look-at roll", {0, 0, 0}, {90, 0, 0}, {1, 0, 0}, {0, 1, -1}},
        {"look-at roll then pitch", {0, 0, 0}, {90, 90, 0}, {0, 0, 1}, {1, 0, -1}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_camera = Camera{};
        g_camera.rollPitchYaw = c.rollPitchYaw;
        g_camera.lookAtRollPitchYaw = c.lookAtRollPitchYaw;
        applyCamera();
        expectVec3Near(view(c.point), c.expected);
    }
}

TEST_F(CameraTest, ResetMatricesLoadsIdentityEverywhere) {
    const float junk[16] = {2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadMatrixf(junk);
    }
    glMatrixMode(GL_PROJECTION);
    resetMatrices();
    for (GLenum which : {GL_TEXTURE_MATRIX, GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX}) {
        const Matrix m = glMatrix(which);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0f : 0.0f) << which << " " << i;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

// [SECTION] Placement

// Where the modelview left by a placement puts the object-space point p.
Vec3 placed(const Placement& placement, bool aboutPivot, const Vec3& p) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (aboutPivot) {
        applyPlacementAboutPivot(placement);
    } else {
        applyPlacementPivotAtPosition(placement);
    }
    Matrix m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    Vec4 v{p.x, p.y, p.z, 1.0f};
    transformPoint(v, m);
    return {v.x, v.y, v.z};
}

TEST_F(CameraTest, PlacementsScaleShiftTurnAndMove) {
    // Scale 2, pivot (0.5, 0, 0), a quarter turn about y, position (1, 2, 3):
    // (1, 0, 0) scales to (2, 0, 0), is shifted by -pivot to (1.5, 0, 0) and
    // turned to (0, 0, -1.5).
    const Placement placement{{1, 2, 3}, {0.5f, 0, 0}, {0, 90, 0}, {2, 2, 2}};
    expectVec3Near(placed(placement, true, {1, 0, 0}), {1.5f, 2, 1.5f});  // the pivot goes back
    expectVec3Near(placed(placement, false, {1, 0, 0}), {1, 2, 1.5f});    // the pivot lands on the position
    // Rotations apply about x first, then y, then z (the point meets z's first).
    const Placement turns{{}, {}, {90, 0, 90}, {1, 1, 1}};
    expectVec3Near(placed(turns, true, {1, 0, 0}), {0, 0, 1});
    expectVec3Near(placed(Placement{}, true, {1, 2, 3}), {1, 2, 3});  // the default places nothing
}

}  // namespace
