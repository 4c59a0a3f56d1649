/*
 * Draws the morphing lathe solids lit per pixel, with one pass over every sorve per light, then
 * the flares. prepare must build objects_ before render uses them. The phong program stays bound
 * across all lights and sorves; only the material is rebound for each sorve.
 */
#include "effects/sorver.h"

#include <algorithm>

#include "effects/material_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/texture.h"

void sorver::prepare() {
    if (!runLoadScript()) return;
    objects_.build(*this);
}

void sorver::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);

    const int numSorves = objects_.readCount(*this);
    readCameraBlock();
    int32_t numLights = 0;
    getInt("numLights", numLights);
    // A negative count becomes 0 and draws no solids. Counts above 64 draw 64 passes.
    numLights = std::clamp(numLights, 0, kMaxSorverLights);

    glDepthFunc(GL_LEQUAL);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    bindProgramPair(programs.phongSpecularMap);

    objects_.morph(*this, numSorves);

    // [SECTION] Solids, one pass per light
    static const Material kNoMaterial{};
    glMatrixMode(GL_MODELVIEW);
    for (int l = 0; l < numLights; ++l) {
        // Light 0 draws opaque and later lights add, which is why the per-light passes can be
        // summed in one frame.
        const LightPass light = beginLightPass(*this, l);
        for (int i = 0; i < numSorves; ++i) {
            Material* material = nullptr;
            getMaterial("sorveMaterial", material, i);
            bindMaterial(material ? *material : kNoMaterial, light.colour, light.eyePosition);
            glPushMatrix();
            applySorvePlacement(*this, i);
            drawMaterialTriangles(objects_.working(i));
            glPopMatrix();
        }
    }
    // Units are released once, after all lights, because each bindMaterial replaces the previous
    // sorve's bindings.
    releaseTextureUnits(3);
    glDisable(GL_TEXTURE_2D);
    unbindProgramPair();

    // [SECTION] Flares
    drawLightFlares(*this, numLights);

    // Popped before copyToTextureOut, so the copy and later effects see the state render found.
    glPopAttrib();
    copyToTextureOut();
}
