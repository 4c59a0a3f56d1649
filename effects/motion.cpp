/*
 * Implements the motion effect's pipeline. render calls velocityPass twice, first at the earlier
 * time and then at the current one. Each pass runs the script, morphs and twists the working mesh
 * in shapeMesh, and writes each vertex's screen motion into one of two velocity textures chosen by
 * a process-wide toggle. The second pass leaves its placement on the modelview, so the colour pass
 * draws that same mesh into motionRGB. A last full-screen quad samples motionRGB and both velocity
 * textures through the blur program. previous_ and havePrevious_ carry the projected positions
 * from pass to pass, across renders.
 */
#include "effects/motion.h"

#include <cmath>
#include <string>

#include "effects/phong_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/lwo_loader.h"
#include "gfx/texture.h"
#include "platform/format_text.h"

namespace {

// Alternates 0, 1, 0, ... with every velocity pass of any motion; the first
// pass of the run writes "motionVelocity1".
int g_velocityToggle = 0;

const MeshProjection kProjection{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

// Samples the blur program takes along the motion.
constexpr float kBlurSamples = 16.0f;

// Only indices 0 and 1 occur, from g_velocityToggle, matching the two textures that prepare
// creates.
std::string velocityTextureName(int index) {
    return platform::formatText("motionVelocity%d", index);
}

// The matrices GL holds: projection times modelview.
Matrix clipMatrix() {
    Matrix projection;
    Matrix modelview;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
    Matrix clip;
    // The product maps an object-space vertex straight to clip space under the camera and
    // placement current at the call.
    multiplyMatrix(projection, modelview, clip);
    return clip;
}

// The first three rows of m applied to (p, 1): clip x, y, z before the
// division by w.
Vec3 clipPosition(const Matrix& m, const Vec3& p) {
    // The array is column-major as glGetFloatv returns it (element c[col * 4 + row]), so c[12] to
    // c[14] are the translation. Row 3 is left out, so no perspective division happens.
    const float* c = m.m;
    return {c[0] * p.x + c[4] * p.y + c[8] * p.z + c[12], c[1] * p.x + c[5] * p.y + c[9] * p.z + c[13],
            c[2] * p.x + c[6] * p.y + c[10] * p.z + c[14]};
}

}  // namespace

void motion::prepare() {
    loadMesh(kOpenMaskMeshFile, shapeA_, kProjection, 0);
    loadMesh(kClosedMaskMeshFile, shapeB_, kProjection, 0);
    loadMesh(kOpenMaskMeshFile, working_, kProjection, 0);
    // previous_ is sized to the working mesh here, so velocityPass can index it with any working
    // vertex; havePrevious_ false makes the first pass record positions without motion.
    previous_.assign(working_.vertices.size(), Vec3{});
    havePrevious_ = false;
    if (!runLoadScript()) return;
    for (const char* name : {"motionVelocity0", "motionVelocity1", "motionRGB"})
        textureCreate(false, 0, name, 0, nullptr, GL_RGBA);
}

void motion::shapeMesh(float passTime) {
    float animFactor = 1.0f;
    Vec3 twistAxis{0.0f, 1.0f, 0.0f};
    float twistPow = 1.0f;
    float twistY = 0.0f, twistTimeY = 0.0f, twistMulY = 0.0f;
    float twistX = 0.0f, twistTimeX = 0.0f, twistMulX = 0.0f;
    getFloats("animFactor", animFactor);
    getFloats("twistAxis", twistAxis);
    getFloats("twistPow", twistPow);
    getFloats("twistY", twistY);
    getFloats("twistTimeY", twistTimeY);
    getFloats("twistMulY", twistMulY);
    getFloats("twistX", twistX);
    getFloats("twistTimeX", twistTimeX);
    getFloats("twistMulX", twistMulX);

    // A vertex neither shape has is skipped and keeps its loaded position.
    for (size_t i = 0; i < working_.vertices.size(); ++i) {
        Vec3 q;
        if (!morphPosition(shapeA_, shapeB_, static_cast<int32_t>(i), animFactor, q)) continue;
        // For example, q.x 0.5, twistX 2, twistTimeX 0 and twistMulX 0.3 with a Y term of 0 give
        // sin(1) * 0.3, about 0.252, before twistPow is applied.
        float angle = std::sin(q.x * twistX + twistTimeX * passTime) * twistMulX +
                      std::sin(q.y * twistY + twistTimeY * passTime) * twistMulY;
        // signedPow would turn 0 into -1 for a power of 0 (and infinity below).
        if (angle != 0.0f) angle = signedPow(1, angle, twistPow);
        if (!std::isfinite(angle)) angle = 0.0f;
        rotateAround(q, twistAxis, angle);
        working_.vertices[i].position = q;
    }
    rebuildWindingNormals(working_, false);
}

bool motion::velocityPass(float passTime, float motionTimeStep) {
    // The toggle flips before the script runs, so even a failed pass uses up a slot; the first
    // pass of the process gets index 1.
    g_velocityToggle = 1 - g_velocityToggle;
    const std::string name = velocityTextureName(g_velocityToggle);
    if (!runFrameScript(passTime, motionTimeStep)) return false;

    readCameraBlock();
    resetPhongParams();
    glDisable(GL_CULL_FACE);
    shapeMesh(passTime);

    // Kept on the modelview for the colour pass; the next applyCamera starts over.
    glMatrixMode(GL_MODELVIEW);
    applyPlacementAboutPivot(readPlacement("mesh"));
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);

    // Read after the placement is applied, so positions are those of the drawn mesh under this
    // pass's camera.
    const Matrix clip = clipMatrix();
    float velocityScale = 0.0f;
    getFloats("motionVelocityScale", velocityScale);
    for (size_t i = 0; i < working_.vertices.size(); ++i) {
        MeshVertex& vertex = working_.vertices[i];
        const Vec3 now = clipPosition(clip, vertex.position);
        // With no earlier pass the previous position equals the current one, which gives zero
        // motion.
        if (!havePrevious_) previous_[i] = now;
        const Vec3 motion = (previous_[i] - now) * velocityScale;
        // Maps motion from -1 to 1 onto 0 to 1 so it fits a colour channel: zero motion becomes
        // 0.5, the same as the grey clear below, and motion.x 0.2 becomes 0.6. basePosition only
        // holds this value for the draw.
        vertex.basePosition = {(motion.x + 1.0f) * 0.5f, (motion.y + 1.0f) * 0.5f, 0.0f};
        previous_[i] = now;
    }
    havePrevious_ = true;

    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bindProgramPair(programs.motionVector);
    glPushMatrix();
    glBegin(GL_TRIANGLES);
    glColor4f(1.0f, 0.0f, 0.0f, 0.0f);
    for (const MeshTriangle& triangle : working_.triangles) {
        for (int32_t corner : triangle.corner) {
            const MeshVertex& vertex = working_.vertices[corner];
            // The encoded motion travels in the normal attribute to the motion vector program.
            glNormal3f(vertex.basePosition.x, vertex.basePosition.y, vertex.basePosition.z);
            glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
        }
    }
    glEnd();
    glPopMatrix();
    unbindProgramPair();
    copyToTexture(0, 0, name);
    return true;
}

void motion::render(float time, float /*timeStep*/) {
    int32_t use16 = 0;
    getInt("use16", use16);  // part of the script's interface; changes nothing
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    float motionTimeStep = 0.0f;
    getFloats("motionTimeStep", motionTimeStep);
    if (!std::isfinite(motionTimeStep)) motionTimeStep = 0.0f;

    // [SECTION] Velocity passes: the previous time, then now
    for (int pass = 1; pass >= 0; --pass) {
        if (!velocityPass(time - static_cast<float>(pass) * motionTimeStep, motionTimeStep)) {
            glPopAttrib();
            return;
        }
    }

    // [SECTION] Colour pass, with the camera and placement of the last pass
    Vec3 backColor;
    getFloats("backColor", backColor);
    glClearColor(backColor.x, backColor.y, backColor.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The light is turned into eye space with the g_camera that the second pass's readCameraBlock
    // set.
    bindScriptPhong(*this);
    glPushMatrix();
    drawMeshTriangles(working_);
    glPopMatrix();
    releaseScriptPhong();
    copyToTexture(0, 0, "motionRGB");

    // [SECTION] Blur along the motion
    Vec4 blur;
    // A Float is a length spread over the 15 steps between 16 samples: length 0.3 gives a step of
    // 0.02 and a first sample of 0. Any other type is read as the whole vector.
    if (const Variable* scale = findVariable(variables, "motionBlurScale"); scale && scale->type == ValueType::Float) {
        float length = 0.0f;
        getFloats("motionBlurScale", length);
        blur = {0.0f, length / (kBlurSamples - 1.0f), 0.0f, 0.0f};
    } else {
        getFloats("motionBlurScale", blur);
    }
    // w is forced to 0 on both paths.
    blur.w = 0.0f;
    setFragmentEnv(0, blur);
    const char* units[] = {"motionRGB", "motionVelocity1", "motionVelocity0"};
    // Units are set from 2 down to 0, so unit 0 is the one left active.
    for (int unit = 2; unit >= 0; --unit) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + unit);
        bindTextureOrNone(units[unit], GL_REPEAT, GL_LINEAR);
        glEnable(GL_TEXTURE_2D);
    }
    bindProgramPair(programs.motionBlur);
    // Identity matrices let the quad cover the viewport, and they drop the camera and placement
    // left over from the passes.
    resetMatrices();
    glDisable(GL_DEPTH_TEST);
    drawViewportQuad();
    releaseTextureUnits(2);
    unbindProgramPair();
    glPopAttrib();

    copyToTextureOut();
}
