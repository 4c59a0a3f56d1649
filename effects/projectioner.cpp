/*
 * Renders the lathe objects lit by up to kShadowMapCount projector lights, in two or three passes
 * per light, then sums the per-light pictures onto a cleared frame and draws the flares. prepare
 * must run first, because it builds objects_ and creates the two textures per light that render's
 * passes copy into and its composite reads back. Passes are the outer loop, so pass 0 fills every
 * shadow map before any pass 1 uses one. Each light's output in passes 1 and 2 is copied out of
 * the frame buffer before the next light clears it. The shared g_camera is overwritten by each
 * shadow pass and reread from the script in the later passes.
 */
#include "effects/projectioner.h"

#include <algorithm>
#include <string>

#include "effects/material_mesh.h"
#include "gfx/camera.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/shadow_map.h"
#include "gfx/texture.h"
#include "platform/debug_log.h"
#include "platform/format_text.h"

namespace {

// "valokuva<l>" or "bumpkuva<l>".
std::string lightTextureName(const char* stem, int l) {
    // Builds a per-light texture name: stem "valokuva" and l 2 give "valokuva2". prepare and
    // render must build identical names, or the copies would land in textures the composite never
    // binds.
    return platform::formatText("%s%d", stem, l);
}

constexpr const char* kProjectedStem = "valokuva";
constexpr const char* kShadedStem = "bumpkuva";

// Passes 1 and 2 draw from the script's camera whatever setCamera says.
void readSceneCamera(Effect& effect) {
    // Writes straight into the shared camera, replacing the light position and look-at that pass 0
    // left there; applyCamera then reloads the matrices from it.
    Camera& camera = g_camera;
    effect.getFloats("cameraPos", camera.position);
    effect.getFloats("cameraLookAt", camera.lookAt);
    effect.getFloats("cameraRPY", camera.rollPitchYaw);
    effect.getFloats("cameraLookAtRPY", camera.lookAtRollPitchYaw);
    effect.getFloats("cameraZoom", camera.zoom);
    applyCamera();
}

}  // namespace

void projectioner::prepare() {
    // Without a successful load script, nothing is built and no texture is created.
    if (!runLoadScript()) return;
    objects_.build(*this);
    // Textures are created for every slot up to kShadowMapCount, because numLights is only read
    // per frame.
    for (int l = 0; l < kShadowMapCount; ++l) {
        textureCreate(false, 0, lightTextureName(kProjectedStem, l), 0, nullptr, GL_RGBA);
        textureCreate(false, 0, lightTextureName(kShadedStem, l), 0, nullptr, GL_RGBA);
    }
}

void projectioner::render(float time, float timeStep) {
    if (!runFrameScript(time, timeStep)) return;
    // The viewport bit is saved too, so glPopAttrib undoes the shadow passes' sub-square drawing
    // along with every enable and blend change below.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_VIEWPORT_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT);

    const int numSorves = objects_.readCount(*this);
    readCameraBlock();
    int32_t numLights = 0;
    getInt("numLights", numLights);
    // One shadow map and two textures per light.
    if (numLights > kShadowMapCount && !noted_) {
        // noted_ limits the log to once per effect instance rather than once per frame.
        platform::debugLog("%s: numLights %d limited to %d\n", name().c_str(), numLights, kShadowMapCount);
        noted_ = true;
    }
    // A negative count becomes 0. All passes are then skipped, and the composite leaves only a
    // black frame.
    numLights = std::clamp(numLights, 0, kShadowMapCount);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);

    // The per-light pictures are summed: a coloured clear would be added
    // once per light.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    int32_t renderingMode = 0;
    getInt("renderingMode", renderingMode);
    // Morphed once per frame, before any pass, so every pass and light draws the same working
    // shapes.
    objects_.morph(*this, numSorves);

    // [SECTION] Passes: shadow maps, projected light, shaded objects
    static const Material kNoMaterial{};
    // Mode 0 skips pass 2, and its composite then uses only the projected textures. With 3 lights,
    // mode 0 runs 6 light iterations and mode 1 runs 9.
    const int passes = renderingMode == 0 ? 2 : 3;
    for (int pass = 0; pass < passes; ++pass) {
        for (int l = 0; l < numLights; ++l) {
            Vec3 lightPos, lightColor;
            getFloatsAt("lightPos", lightPos, l);
            getFloatsAt("lightColor", lightColor, l);
            glDisable(GL_BLEND);
            glEnable(GL_TEXTURE_2D);
            if (pass == 0) {
                // The light becomes the camera for its shadow render.
                g_camera.position = lightPos;
                getFloatsAt("lightLookAt", g_camera.lookAt, l);
                applyCamera();
                beginShadowPass(l);
            } else {
                readSceneCamera(*this);
                // The eye planes go in while the camera's view is current.
                if (pass == 1) bindShadowMap(l, 1);
                // Only light 0 clears depth. Later lights draw the same objects from the same
                // camera, and GL_LEQUAL lets their equal depths pass.
                glClear(l == 0 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
                if (pass == 1) {
                    std::string projection;
                    getTextureName("lightProjection", projection, l);
                    // Unit 1 carries the projected picture, clamped so it is not repeated outside
                    // the picture's edges.
                    gl::ActiveTextureARB(GL_TEXTURE1_ARB);
                    glEnable(GL_TEXTURE_2D);
                    bindTextureOrNone(projection, GL_CLAMP, GL_LINEAR);
                    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
                    glEnable(GL_TEXTURE_2D);
                }
            }
            glDisable(GL_BLEND);
            // Computed after this pass's camera is applied, so in pass 0 it is relative to the
            // light's own view.
            const Vec4 eyeLight = eyeSpaceLight(lightPos);
            setVertexEnv(0, eyeLight);

            const bool shaded = pass == 2 && renderingMode == 1;
            glMatrixMode(GL_MODELVIEW);
            for (int i = 0; i < numSorves; ++i) {
                Material* material = nullptr;
                getMaterial("sorveMaterial", material, i);
                if (shaded) {
                    bindProgramPair(programs.phongSpecularMap);
                    bindMaterial(material ? *material : kNoMaterial, lightColor, eyeLight);
                }
                glPushMatrix();
                applySorvePlacement(*this, i);
                // Mode 0 tints by lightColor here, because its composite has no shaded texture to
                // carry the colour. Other modes draw white.
                if (pass < 2) {
                    if (renderingMode == 0) {
                        glColor4f(lightColor.x, lightColor.y, lightColor.z, 1.0f);
                    } else {
                        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                    }
                    drawLathePositions(objects_.working(i));
                } else {
                    drawMaterialTriangles(objects_.working(i));
                }
                glPopMatrix();
                // Units and program are released after each sorve in pass 2, so the next sorve's
                // bindMaterial starts from nothing bound.
                if (pass == 2) {
                    releaseTextureUnits(3);
                    glDisable(GL_TEXTURE_2D);
                    unbindProgramPair();
                }
            }

            if (pass == 0) {
                endShadowPass(l);
            } else if (pass == 1) {
                gl::ActiveTextureARB(GL_TEXTURE1_ARB);
                glDisable(GL_TEXTURE_2D);
                gl::ActiveTextureARB(GL_TEXTURE0_ARB);
                unbindShadowMap();
                // Copied before the next light's clear overwrites the frame.
                copyToTexture(0, 0, lightTextureName(kProjectedStem, l));
            } else {
                copyToTexture(0, 0, lightTextureName(kShadedStem, l));
            }
        }
    }

    // [SECTION] Composite: the lights summed onto a cleared frame
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // A black clear plus GL_ONE, GL_ONE blending sums the lights: pixel values 0.3 and 0.5 from
    // two lights give 0.8.
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // With depth testing off, every full-screen quad adds, whatever depth the passes left behind.
    glDisable(GL_DEPTH_TEST);
    resetMatrices();
    for (int l = 0; l < numLights; ++l) {
        if (renderingMode == 0) {
            glEnable(GL_TEXTURE_2D);
            bindTextureOrNone(lightTextureName(kProjectedStem, l), GL_REPEAT, GL_LINEAR);
            drawViewportQuad();
        } else {
            resetMatrices();
            gl::ActiveTextureARB(GL_TEXTURE1_ARB);
            glEnable(GL_TEXTURE_2D);
            bindTextureOrNone(lightTextureName(kProjectedStem, l), GL_REPEAT, GL_LINEAR);
            gl::ActiveTextureARB(GL_TEXTURE0_ARB);
            glEnable(GL_TEXTURE_2D);
            bindTextureOrNone(lightTextureName(kShadedStem, l), GL_REPEAT, GL_LINEAR);
            // The pair multiplies the shaded picture on unit 0 by the projected one on unit 1.
            bindProgramPair(programs.blendMultiply);
            drawViewportQuad();
            unbindProgramPair();
            gl::ActiveTextureARB(GL_TEXTURE1_ARB);
            glDisable(GL_TEXTURE_2D);
            gl::ActiveTextureARB(GL_TEXTURE0_ARB);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }

    // [SECTION] Flares
    applyCamera();
    drawLightFlares(*this, numLights);

    // State is restored before the copy into textureOut.
    glPopAttrib();
    copyToTextureOut();
}
