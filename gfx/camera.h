// The camera: the one process-wide view set-up every effect renders through.
//
// Owns g_camera, applyCamera (projection and modelview from the camera),
// the camera block effects read from their script variables, and
// resetMatrices for full-screen passes.
//
// Rules:
// - g_camera is never reset: an effect that does not set it renders with
//   whatever the last effect that did left in it (this frame or earlier).
// - applyCamera rewrites `direction` and `viewMatrix` every call; the
//   projection uses g_demoConfig.contentAspect.
// - Needs a current GL context (except the plain data in Camera).
#pragma once

#include "gfx/vecmath.h"

struct Camera {
    Vec3 position{0.0f, 0.0f, 1.0f};  // script cameraPos
    Vec3 lookAt{};                    // script cameraLookAt
    Vec3 rollPitchYaw{};              // script cameraRPY; degrees, applied before the look-at
    Vec3 lookAtRollPitchYaw{};        // script cameraLookAtRPY; degrees, applied after the look-at
    float zoom = 0.0f;                // script cameraZoom; moves the eye along the view direction
    Vec3 direction{};                 // derived: normalised lookAt - position (zero when they coincide)
    Matrix viewMatrix{};              // derived: the modelview matrix applyCamera left
};

inline Camera g_camera;

// Loads the projection (60 degree vertical field of view, aspect
// g_demoConfig.contentAspect, near 0.01, far 1000) and the modelview built
// from g_camera: roll/pitch/yaw of rollPitchYaw, gluLookAt from
// position + direction * zoom towards one unit further along direction with
// up (0, 1, 0), then roll/pitch/yaw of lookAtRollPitchYaw. Leaves the
// modelview matrix current and stores it in g_camera.viewMatrix.
void applyCamera();

// Loads identity into the texture, projection and modelview matrices, in
// that order, leaving the modelview matrix current.
void resetMatrices();

// What the camera block needs from an effect's script variables. The effect
// implements it with its typed getters (getInt, getFloats), so a missing
// variable is reported exactly as any other missing parameter.
class CameraVariables {
public:
    // Element 0 of the int variable `name` into value (left unchanged when the
    // variable has another type).
    virtual void getInt(const char* name, int& value) = 0;
    // Element 0 of the float/vector variable `name` into values: 1 to 4 floats
    // by the variable's type, the rest left unchanged.
    virtual void getFloats(const char* name, float* values) = 0;

protected:
    ~CameraVariables() = default;
};

// The camera block of a mesh effect render: reads "setCamera"; when it is
// non-zero reads "cameraPos", "cameraLookAt", "cameraRPY", "cameraLookAtRPY"
// and "cameraZoom" into g_camera; then calls applyCamera either way. Only the
// components a field has are taken, whatever the variable's type (a vec4
// cameraPos cannot spill into lookAt).
void readCameraBlock(CameraVariables& variables);
