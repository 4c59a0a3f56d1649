// The camera: the one process-wide view set-up every effect renders through.
//
// Owns g_camera, applyCamera (projection and modelview from the camera),
// resetMatrices for full-screen passes and the placement transforms of
// objects. Effects fill the camera from their scripts (Effect::readCameraBlock).
//
// Rules:
// - g_camera is never reset: an effect that does not set it renders with
//   whatever the last effect that did left in it (this frame or earlier).
// - applyCamera rewrites `direction` and `viewMatrix` every call; the
//   projection uses g_renderGeometry.contentAspect.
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
// g_renderGeometry.contentAspect, near 0.01, far 1000) and the modelview built
// from g_camera: roll/pitch/yaw of rollPitchYaw, gluLookAt from
// position + direction * zoom towards one unit further along direction with
// up (0, 1, 0), then roll/pitch/yaw of lookAtRollPitchYaw. Leaves the
// modelview matrix current and stores it in g_camera.viewMatrix.
void applyCamera();

// Loads identity into the texture, projection and modelview matrices, in
// that order, leaving the modelview matrix current.
void resetMatrices();

// Where an object goes: translation, pivot, rotation in degrees about x,
// then y, then z, and scale (script variables xxxPos, xxxCen, xxxRot,
// xxxSca).
struct Placement {
    Vec3 position;
    Vec3 centre;
    Vec3 rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};

// Multiplies the placement onto the modelview matrix, turning the object
// about its pivot: translate(position), translate(centre), the three
// rotations, translate(-centre), scale.
void applyPlacementAboutPivot(const Placement& placement);

// The same with the pivot brought to the position: translate(position), the
// three rotations, translate(-centre), scale.
void applyPlacementPivotAtPosition(const Placement& placement);
