#include "gfx/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gfx/gl.h"
#include "shell/demo_config.h"
#include "tests/support/gl_context.h"

namespace {

// Each test starts from the camera the program starts with.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::ensureHiddenGlContext());
        g_camera = Camera{};
        g_demoConfig.contentAspect = kContentAspect;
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

Vec3 normalizedCopy(Vec3 v) {
    normalize(v);
    return v;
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
    g_demoConfig.contentAspect = 2.0f;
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

// [SECTION] Camera block

// Script variables as the effect getters see them: floats carry as many
// components as their declared type has.
class FakeVariables : public CameraVariables {
public:
    std::map<std::string, int> ints;
    std::map<std::string, std::vector<float>> floats;
    std::vector<std::string> asked;

    void getInt(const char* name, int& value) override {
        asked.push_back(name);
        auto it = ints.find(name);
        if (it != ints.end()) value = it->second;
    }
    void getFloats(const char* name, float* values) override {
        asked.push_back(name);
        auto it = floats.find(name);
        if (it == floats.end()) return;
        for (size_t i = 0; i < it->second.size(); ++i) values[i] = it->second[i];
    }
};

TEST_F(CameraTest, BlockWithSetCameraZeroKeepsTheCameraButApplies) {
    g_camera.position = {4, 5, 6};
    g_camera.zoom = 1.5f;
    g_camera.viewMatrix.m[0] = 42.0f;
    FakeVariables variables;
    variables.ints["setCamera"] = 0;
    variables.floats["cameraPos"] = {9, 9, 9};
    readCameraBlock(variables);
    EXPECT_EQ(variables.asked, std::vector<std::string>{"setCamera"});
    expectVec3Near(g_camera.position, {4, 5, 6}, 0.0f);
    EXPECT_EQ(g_camera.zoom, 1.5f);
    EXPECT_NE(g_camera.viewMatrix.m[0], 42.0f);  // applyCamera ran
}

TEST_F(CameraTest, BlockReadsEveryFieldAndApplies) {
    FakeVariables variables;
    variables.ints["setCamera"] = 1;
    variables.floats["cameraPos"] = {0, 0, 10};
    variables.floats["cameraLookAt"] = {0, 0, 2};
    variables.floats["cameraRPY"] = {1, 2, 3};
    variables.floats["cameraLookAtRPY"] = {4, 5, 6};
    variables.floats["cameraZoom"] = {3};
    readCameraBlock(variables);
    const std::vector<std::string> order = {"setCamera", "cameraPos", "cameraLookAt", "cameraRPY", "cameraLookAtRPY",
                                            "cameraZoom"};
    EXPECT_EQ(variables.asked, order);
    expectVec3Near(g_camera.position, {0, 0, 10}, 0.0f);
    expectVec3Near(g_camera.lookAt, {0, 0, 2}, 0.0f);
    expectVec3Near(g_camera.rollPitchYaw, {1, 2, 3}, 0.0f);
    expectVec3Near(g_camera.lookAtRollPitchYaw, {4, 5, 6}, 0.0f);
    EXPECT_EQ(g_camera.zoom, 3.0f);
    expectVec3Near(g_camera.direction, {0, 0, -1});
}

TEST_F(CameraTest, BlockTakesOnlyTheComponentsAFieldHas) {
    g_camera.lookAt = {7, 8, 9};
    g_camera.rollPitchYaw = {1, 1, 1};
    FakeVariables variables;
    variables.ints["setCamera"] = 1;
    variables.floats["cameraPos"] = {1, 2, 3, 99};    // declared vec4
    variables.floats["cameraRPY"] = {5, 6};           // declared vec2: z stays
    variables.floats["cameraZoom"] = {0.5f, 98, 97};  // declared vec3
    readCameraBlock(variables);
    expectVec3Near(g_camera.position, {1, 2, 3}, 0.0f);
    expectVec3Near(g_camera.lookAt, {7, 8, 9}, 0.0f);  // untouched by the vec4
    expectVec3Near(g_camera.rollPitchYaw, {5, 6, 1}, 0.0f);
    EXPECT_EQ(g_camera.zoom, 0.5f);
    expectVec3Near(g_camera.direction, normalizedCopy({6, 6, 6}));
}

}  // namespace
