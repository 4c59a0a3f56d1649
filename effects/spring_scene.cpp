/*
 * Holds the drawing shared by springy and springer. drawSpringFrame rebuilds both objects'
 * normals, draws the tube and its copies lit through drawLitObjects, then the flares, then runs
 * the swarm. The swarm's emitters come from springEmitters on the driver mesh; its particles move,
 * are sorted with the emitters by depth, and are drawn as sprites. The shared generator is
 * reseeded with 123 at fixed points, so copy turns and emitter strengths repeat from frame to
 * frame.
 */
#include "effects/spring_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/material_mesh.h"
#include "gfx/gl.h"
#include "gfx/gpu_program.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "script/builtins.h"

void drawLitObjects(Effect& effect, int numLights, const std::vector<SpringObject>& objects) {
    static const Material kNoMaterial{};
    glMatrixMode(GL_MODELVIEW);
    for (int l = 0; l < numLights; ++l) {
        Vec3 lightPos, lightColor;
        effect.getFloatsAt("lightPos", lightPos, l);
        effect.getFloatsAt("lightColor", lightColor, l);
        // Light 0 overwrites and later lights add, so the lights sum on the objects.
        if (l == 0) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
        }
        const Vec4 eyeLight = eyeSpaceLight(lightPos);
        for (size_t k = 0; k < objects.size(); ++k) {
            const SpringObject& object = objects[k];
            Material* material = nullptr;
            effect.getMaterial("meshMaterial", material, static_cast<int>(k));
            bindMaterial(material ? *material : kNoMaterial, lightColor, eyeLight);
            // Reseeding before each object after the first gives every light the same random
            // sequence for its copies. The first object needs no reseed because it is drawn once.
            if (k > 0) seedRandom(123);
            // A negative count draws no copies.
            const int copies = std::clamp(object.copies, 0, kMaxSpringCopies);
            for (int c = 0; c < copies; ++c) {
                // The placement is reread for each copy, so placeCopy always starts from the
                // script's value rather than the previous copy's.
                Placement placement = effect.readPlacement("mesh", static_cast<int>(k));
                if (object.placeCopy) object.placeCopy(placement, c, copies);
                glPushMatrix();
                applyPlacementAboutPivot(placement);
                if (object.mesh) drawMaterialTriangles(*object.mesh);
                glPopMatrix();
            }
        }
    }
}

std::vector<BreakerEmitter> springEmitters(const Mesh& driver, float halfSize, bool withStrengths) {
    std::vector<BreakerEmitter> emitters;
    // For example, 100 vertices give 5 emitters, at vertices 0, 20, 40, 60 and 80.
    const int count = std::max(driver.vertexCount, 0) / 20;
    for (int e = 0; e < count; ++e) {
        const size_t vertex = static_cast<size_t>(e) * 20;
        // Stops when vertexCount claims more vertices than the array holds.
        if (vertex >= driver.vertices.size()) break;
        BreakerEmitter emitter;
        emitter.position = driver.vertices[vertex].position * 0.4f;
        emitter.halfSize = halfSize;
        // The generator is drawn only when withStrengths is set. Its value is scaled into the 1
        // ... 1.1 range the header states.
        emitter.strength = withStrengths ? static_cast<float>(nextRandom()) * 3.051851e-6f + 1.0f : 1.0f;
        emitters.push_back(emitter);
    }
    return emitters;
}

void runSpringSwarm(Effect& effect, const Mesh& driver, const SpringSwarm& swarm, float timeStep,
                    std::vector<BreakerSprite>& sprites) {
    Mesh* particles = nullptr;
    effect.getMesh("meshParticles", particles);
    // Reseeding before springEmitters makes the emitter strengths the same every frame.
    if (swarm.reseed) seedRandom(123);
    const std::vector<BreakerEmitter> emitters = springEmitters(driver, swarm.emitterHalfSize, swarm.reseed);

    // [SECTION] Motion
    const BreakerSteps steps = breakerSteps(timeStep);
    int count = 0;
    if (particles) {
        // Uses the first half of the vertices: 9 vertices give 4 particles, and 1 vertex gives
        // none.
        count = std::clamp(particles->vertexCount / 2, 0, kBreakerMaxParticles);
        // Guards against a vertex array shorter than vertexCount suggests.
        count = std::min(count, static_cast<int>(particles->vertices.size()));
    }
    sprites.clear();
    for (int i = 0; i < count; ++i) {
        MeshVertex& particle = particles->vertices[static_cast<size_t>(i)];
        moveSwarmParticle(particle, emitters, swarm.motion, steps);
        // Each particle is recorded with its depth key; the emitters are appended after the loop
        // so all sprites sort together.
        sprites.push_back({i, false, spriteDepthKey(particle.position)});
        const Vec3 reference = swarm.sizeFromCamera ? particle.position - g_camera.position : particle.position;
        const float u = static_cast<float>(nextRandom()) * kRandomScale;
        // basePosition carries the sprite size in x and the angle in y. With sizeJitter 2, u 0.5,
        // distanceScale 0 and sizeBase 1, the size is 2 * 0.25 + 1 = 1.5.
        particle.basePosition.x = swarm.sizeJitter * u * u +
                                  swarm.distanceScale * std::min(dot(reference, reference), swarm.distanceCap) +
                                  swarm.sizeBase;
        particle.basePosition.y = 180.0f + 40.0f * (static_cast<float>(nextRandom()) * kRandomScale - 0.5f);
    }
    for (size_t e = 0; e < emitters.size(); ++e)
        sprites.push_back({static_cast<int32_t>(e), true, spriteDepthKey(emitters[e].position)});
    // Sorted so the farthest sprites draw first.
    sortBreakerSprites(sprites);

    // [SECTION] Sprites
    SwarmLook look;
    look.particleAlpha = swarm.particleAlpha;
    look.emitterAlpha = 1.0f;
    // Spreads the emitter sprites evenly: 5 emitters turn by 72 degrees each. An empty list avoids
    // division by zero.
    look.emitterTurn = emitters.empty() ? 0.0f : 360.0f / static_cast<float>(emitters.size());
    drawSwarm(effect, sprites, particles, emitters, look);
}

void drawSpringFrame(Effect& effect, const SpringFrame& frame, float timeStep, std::vector<BreakerSprite>& sprites) {
    int32_t numLights = 0;
    effect.getInt("numLights", numLights);
    // A negative count becomes 0, which draws no lit objects.
    numLights = std::clamp(numLights, 0, kMaxSpringLights);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    bindProgramPair(programs.phongSpecularMap);
    int32_t backNum = 0;
    effect.getInt("backNum", backNum);
    int32_t normalInv[2] = {0, 0};
    effect.getIntAt("meshNormalInv", normalInv[0], 0);
    effect.getIntAt("meshNormalInv", normalInv[1], 1);
    // Rebuilt every frame because the simulation step has moved the vertices; each mesh has its
    // own meshNormalInv flag.
    recomputeNormals(*frame.tube, normalInv[0]);
    recomputeNormals(*frame.copied, normalInv[1]);
    // The tube is drawn once with its placement unchanged; the copied object is drawn backNum
    // times through placeCopy.
    drawLitObjects(effect, numLights, {{frame.tube, 1, nullptr}, {frame.copied, backNum, frame.placeCopy}});
    releaseTextureUnits(3);
    glDisable(GL_TEXTURE_2D);
    unbindProgramPair();

    drawLightFlares(effect, numLights);
    // The swarm runs last, after the flares.
    runSpringSwarm(effect, *frame.driver, *frame.swarm, timeStep, sprites);
}
