/*
 * Turns g_camera into the projection and modelview matrices, resets the matrices for full-screen
 * passes, and multiplies object placements onto the modelview.
 */
#include "gfx/camera.h"

#include "gfx/gl.h"
#include "gfx/render_geometry.h"

namespace {

constexpr double kFieldOfViewDegrees = 60.0;
constexpr double kNearPlane = 0.01;
constexpr double kFarPlane = 1000.0;

// Roll about z, then pitch about x, then yaw about y, each multiplied onto
// the current matrix.
void rotateRollPitchYaw(const Vec3& degrees) {
    // Each glRotatef post-multiplies, so vertices meet the yaw first and the roll last.
    glRotatef(degrees.x, 0.0f, 0.0f, 1.0f);
    glRotatef(degrees.y, 1.0f, 0.0f, 0.0f);
    glRotatef(degrees.z, 0.0f, 1.0f, 0.0f);
}

}  // namespace

void applyCamera() {
    Camera& camera = g_camera;
    camera.direction = camera.lookAt - camera.position;
    normalize(camera.direction);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, g_renderGeometry.contentAspect, kNearPlane, kFarPlane);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rotateRollPitchYaw(camera.rollPitchYaw);
    // Example: position (0, 0, 1), lookAt at the origin and zoom 2 give direction (0, 0, -1), eye
    // (0, 0, -1) and centre (0, 0, -2). The centre is always one unit past the eye, so zoom moves
    // the eye without turning the view.
    const Vec3 eye = camera.position + camera.direction * camera.zoom;
    const Vec3 centre = eye + camera.direction;
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0.0, 1.0, 0.0);
    rotateRollPitchYaw(camera.lookAtRollPitchYaw);

    // Read after the second rotation, so viewMatrix holds the full view including both rotations.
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

namespace {

// Translate(position), translate(centre) when turning about the pivot, the
// three rotations, translate(-centre), scale.
void applyPlacement(const Placement& placement, bool backToPivot) {
    glTranslatef(placement.position.x, placement.position.y, placement.position.z);
    // Skipped for applyPlacementPivotAtPosition, so the pivot lands on position instead of
    // position + centre.
    if (backToPivot) glTranslatef(placement.centre.x, placement.centre.y, placement.centre.z);
    glRotatef(placement.rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(placement.rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(placement.rotation.z, 0.0f, 0.0f, 1.0f);
    glTranslatef(-placement.centre.x, -placement.centre.y, -placement.centre.z);
    glScalef(placement.scale.x, placement.scale.y, placement.scale.z);
}

}  // namespace

void applyPlacementAboutPivot(const Placement& placement) {
    applyPlacement(placement, true);
}

void applyPlacementPivotAtPosition(const Placement& placement) {
    applyPlacement(placement, false);
}
