#include "gfx/camera.h"

#include "gfx/gl.h"
#include "shell/demo_config.h"

namespace {

constexpr double kFieldOfViewDegrees = 60.0;
constexpr double kNearPlane = 0.01;
constexpr double kFarPlane = 1000.0;

// Roll about z, then pitch about x, then yaw about y, each multiplied onto
// the current matrix.
void rotateRollPitchYaw(const Vec3& degrees) {
    glRotatef(degrees.x, 0.0f, 0.0f, 1.0f);
    glRotatef(degrees.y, 1.0f, 0.0f, 0.0f);
    glRotatef(degrees.z, 0.0f, 1.0f, 0.0f);
}

// Both read through a four-float scratch that starts as the current value,
// so a variable with more components than the field cannot write past it.
void readVec3(CameraVariables& variables, const char* name, Vec3& field) {
    float scratch[4] = {field.x, field.y, field.z, 0.0f};
    variables.getFloats(name, scratch);
    field = {scratch[0], scratch[1], scratch[2]};
}

void readFloat(CameraVariables& variables, const char* name, float& field) {
    float scratch[4] = {field, 0.0f, 0.0f, 0.0f};
    variables.getFloats(name, scratch);
    field = scratch[0];
}

}  // namespace

void applyCamera() {
    Camera& camera = g_camera;
    camera.direction = camera.lookAt - camera.position;
    normalize(camera.direction);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, g_demoConfig.contentAspect, kNearPlane, kFarPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rotateRollPitchYaw(camera.rollPitchYaw);
    const Vec3 eye = camera.position + camera.direction * camera.zoom;
    const Vec3 centre = eye + camera.direction;
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    rotateRollPitchYaw(camera.lookAtRollPitchYaw);

    glGetFloatv(GL_MODELVIEW_MATRIX, camera.viewMatrix.m);
}

void resetMatrices() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void readCameraBlock(CameraVariables& variables) {
    int setCamera = 0;
    variables.getInt("setCamera", setCamera);
    if (setCamera != 0) {
        Camera& camera = g_camera;
        readVec3(variables, "cameraPos", camera.position);
        readVec3(variables, "cameraLookAt", camera.lookAt);
        readVec3(variables, "cameraRPY", camera.rollPitchYaw);
        readVec3(variables, "cameraLookAtRPY", camera.lookAtRollPitchYaw);
        readFloat(variables, "cameraZoom", camera.zoom);
    }
    applyCamera();
}
