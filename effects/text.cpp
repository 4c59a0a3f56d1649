/*
 * Draws the script's text string as glyph meshes moving along a curve: letter k sits textSpacing*k
 * behind textTime on the path, optionally turned to face the path's direction. A sum of wobble
 * curves, each sampled at a phase scaled by the letter's progress along the path, nudges each
 * letter in its own rotated frame. Every letter is drawn once per light with the shared mesh
 * material, then light flares are drawn and GL state is restored before the output copy. Glyph
 * normals are rebuilt each render from meshNormalInv.
 */
#include "effects/text.h"

#include <algorithm>
#include <cmath>

#include "effects/material_mesh.h"
#include "gfx/camera.h"
#include "gfx/curve.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/mesh.h"
#include "gfx/texture.h"
#include "gfx/vecmath.h"
#include "script/timeline.h"

namespace {

// Converts angleOf's radians into the degrees glRotatef expects.
constexpr float kDegreesPerRadian = 57.295776f;

// One wobble offset: three curves used as functions (their y) of a phase.
struct TextOffset {
    Curve* x = nullptr;
    Curve* y = nullptr;
    Curve* z = nullptr;
    float mul = 0.0f;
    float freq = 0.0f;
    float phase = 0.0f;
};

// The y of curve at the wrapped parameter p; 0 for a missing or empty curve.
float wobbleValue(const Curve* curve, float p) {
    Vec3 sample;
    if (curve) curvePoint(*curve, fractWrap(p), sample);
    return sample.y;
}

// The glyph of byte c in set (0: "font_", 1: "porscha_"), or null when the
// character has none.
Mesh* glyphFor(int set, unsigned char c) {
    if (c < kFirstGlyphCode || c >= kFirstGlyphCode + kGlyphCount) return nullptr;
    // Example: c equal to kFirstGlyphCode maps to index 0 of the chosen set.
    return &g_glyphMeshes.sets[static_cast<size_t>(set)][static_cast<size_t>(c - kFirstGlyphCode)];
}

}  // namespace

void text::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);

    // [SECTION] Path and wobble parameters
    int32_t numTextOfs = 0;
    int32_t textRotateZ = 0;
    int32_t textRotateY = 0;
    getInt("numTextOfs", numTextOfs);
    getInt("textRotateZ", textRotateZ);
    getInt("textRotateY", textRotateY);
    getTextureName("text", text_);
    // Truncating bounds the per-light, per-letter loops below.
    if (text_.size() > kMaxTextLength) text_.resize(kMaxTextLength);
    Vec3 textMoveScale{1.0f, 1.0f, 1.0f};
    getFloats("textMoveScale", textMoveScale);
    Curve* textMove = nullptr;
    getCurve("textMove", textMove);
    float textTime = 0.0f;
    float textSpacing = 0.0f;
    getFloats("textTime", textTime);
    getFloats("textSpacing", textSpacing);
    // Clamping keeps negative counts at zero and indices within the fixed offsets array.
    const int offsetCount = std::clamp(numTextOfs, 0, kMaxTextOffsets);
    // Entries at or beyond offsetCount are never read.
    TextOffset offsets[kMaxTextOffsets];
    for (int j = 0; j < offsetCount; ++j) {
        TextOffset& offset = offsets[j];
        getCurve("textOfsX", offset.x, j);
        getCurve("textOfsY", offset.y, j);
        getCurve("textOfsZ", offset.z, j);
        getFloatsAt("textOfsMul", offset.mul, j);
        getFloatsAt("textOfsFreq", offset.freq, j);
        getFloatsAt("textOfsPhase", offset.phase, j);
    }

    // [SECTION] Camera and program
    readCameraBlock();
    glDisable(GL_CULL_FACE);
    int32_t numLights = 0;
    getInt("numLights", numLights);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_COLOR_MATERIAL);
    bindProgramPair(programs.phongSpecularMap);

    // [SECTION] Glyphs
    int32_t useFont = 0;
    getInt("useFont", useFont);
    // A nonzero useFont selects set 0, and zero selects set 1.
    const int glyphSet = useFont != 0 ? 0 : 1;
    for (unsigned char c : text_) {
        int32_t meshNormalInv = 0;
        // Read once per character, so every glyph takes the same current value.
        getInt("meshNormalInv", meshNormalInv);
        // The glyph meshes are shared: a letter used twice is rebuilt twice.
        if (Mesh* glyph = glyphFor(glyphSet, c)) recomputeNormals(*glyph, meshNormalInv);
    }

    const Placement placement = readPlacement("mesh");
    Material* meshMaterial = nullptr;
    getMaterial("meshMaterial", meshMaterial);

    // [SECTION] Letters, one pass per light
    // The path's period; an empty path places no letter.
    const bool hasPath = textMove && textMove->count > 0;
    // The last key's time serves as the path's period and as the open path's end.
    const float pathLength = hasPath ? textMove->keys.back().time : 0.0f;
    const bool closedPath = hasPath && textMove->closed != 0;
    for (int i = 0; i < numLights; ++i) {
        const LightPass light = beginLightPass(*this, i);

        for (size_t k = 0; k < text_.size(); ++k) {
            // Bound before the path checks, so it also happens for letters that are skipped.
            if (meshMaterial) bindMaterial(*meshMaterial, light.colour, light.eyePosition);
            Vec3 position = placement.position;
            Vec3 rotation = placement.rotation;
            const Vec3 centre = placement.centre;

            // Example: textTime 3 and spacing 0.5 put letter 0 at tau 3 and letter 2 at tau 2.
            const float tau = textTime - static_cast<float>(k) * textSpacing;
            // A zero path length gives progress 0 rather than dividing by zero.
            const float n = pathLength != 0.0f ? tau / pathLength : 0.0f;
            if (!hasPath) continue;
            // On an open path, letters at or outside the ends (tau ≤ 0 or ≥ pathLength) are
            // skipped; a closed path places every letter.
            if (!closedPath && !(tau > 0.0f && tau < pathLength)) continue;

            Vec3 point, direction;
            curveAtTime(*textMove, tau, point);
            curveTangentAtTime(*textMove, tau, direction);
            scaleComponents(point, textMoveScale.x, textMoveScale.y, textMoveScale.z);
            const float heading = angleOf(direction.y, direction.x);
            const float climb =
                std::fabs(angleOf(direction.z, std::sqrt(direction.x * direction.x + direction.y * direction.y)));
            // The path heading in the xy plane, in degrees, shifted by 180 so the letter turns to
            // follow the path.
            if (textRotateZ != 0) rotation.z += heading * kDegreesPerRadian - 180.0f;
            add(position, point);
            if (textRotateY != 0) rotation.y += climb * kDegreesPerRadian;

            glPushMatrix();
            glTranslatef(position.x, position.y, position.z);
            // Translating to centre, rotating, wobbling, then translating back by -centre turns
            // the letter and its wobble about its centre.
            glTranslatef(centre.x, centre.y, centre.z);
            glRotatef(rotation.x, 1.0f, 0.0f, 0.0f);
            glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
            glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
            Vec3 wobble;
            for (int j = 0; j < offsetCount; ++j) {
                const TextOffset& offset = offsets[j];
                // Example: freq 2, progress 0.25 and phase 0.1 sample the curves at 0.6.
                const float phase = offset.freq * n + offset.phase;
                wobble.x += offset.mul * wobbleValue(offset.x, phase);
                wobble.y += offset.mul * wobbleValue(offset.y, phase);
                wobble.z += offset.mul * wobbleValue(offset.z, phase);
            }
            // Applied after the rotations, so the wobble moves along the letter's own turned axes.
            glTranslatef(wobble.x, wobble.y, wobble.z);
            glTranslatef(-centre.x, -centre.y, -centre.z);
            // The scale is applied last, so it acts on the glyph's own coordinates before any
            // translation.
            glScalef(placement.scale.x, placement.scale.y, placement.scale.z);
            if (const Mesh* glyph = glyphFor(glyphSet, static_cast<unsigned char>(text_[k])))
                drawMaterialTriangles(*glyph);
            glPopMatrix();
        }
    }

    releaseTextureUnits(3);
    unbindProgramPair();

    // [SECTION] Light sprites
    drawLightFlares(*this, numLights);

    // Restores the depth function, culling and other saved state before the output copy.
    glPopAttrib();

    copyToTextureOut();
}
