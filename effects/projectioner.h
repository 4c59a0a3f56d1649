// The projectioner effect: the lathe objects of the sorver effect lit by up
// to four projector lights, each casting a picture (`lightProjection`) with
// depth-map shadows, summed onto the screen; the light flares last.
//
// Owns the projectioner class, its LatheObjects (effects/lathe_objects.h)
// and the per-light textures "valokuva0".."valokuva3" (projected light) and
// "bumpkuva0".."bumpkuva3" (shaded objects) its prepare creates at the
// render size. Uses the shared "shadowmap0".."shadowmap3" (gfx/shadow_map.h).
//
// Per frame, for each pass and within it each light:
// - pass 0 renders the objects from the light (camera at lightPos [l]
//   looking at lightLookAt [l]) into shadow map l;
// - pass 1 renders them from the camera, white (renderingMode non-zero) or
//   in lightColor [l] (renderingMode 0), times the projected picture, times
//   the shadow test, into "valokuva<l>";
// - pass 2 (renderingMode non-zero only) renders them again, shaded per
//   pixel with their Materials for light l when renderingMode is 1 (plain
//   immediate mode otherwise), into "bumpkuva<l>".
// Then the frame is cleared and the lights summed: "valokuva<l>" alone
// (mode 0) or "valokuva<l>" times "bumpkuva<l>" with the "blend multiply"
// pair; so the effect replaces whatever the frame held.
//
// Rules:
// - Script variables, in the order read: numSorves, the camera block,
//   numLights, renderingMode, sorveAnim / sorveNormalInv [i] (the morph);
//   per pass and light lightPos [l], lightColor [l], in pass 0
//   lightLookAt [l], in passes 1 and 2 cameraPos, cameraLookAt, cameraRPY,
//   cameraLookAtRPY, cameraZoom (whatever setCamera says), in pass 1
//   lightProjection [l]; per sorve sorveMaterial [i] and the placement
//   sorvePos, sorveCen, sorveRot, sorveSca [i]; the flares' lightPos,
//   lightColor, lightTexture, lightSize; textureOut. The prepare variables
//   are those of sorver.
// - numLights above kShadowMapCount (4) draws four lights (noted once on the
//   debug log); numSorves is limited to what prepare built.
// - Its clears use black (the pictures are summed per light; a coloured
//   clear would add up); the clear colour is restored afterwards.
// - The shadow passes draw into the lower-left renderHeight square of the
//   frame buffer before it is cleared.
// - GL state changed here is restored before the textureOut copy; the
//   projection and modelview are the camera's, the shared Camera holds the
//   script's camera (after any light pass).
#pragma once
#include "effects/lathe_objects.h"
#include "script/effect.h"

class projectioner : public Effect {
public:
    // Runs the script at time 0, builds the lathe meshes and creates the
    // per-light textures.
    void prepare() override;

    // Draws the lit, shadowed, projected objects and the flares at demo time
    // `time`, then copies the frame into `textureOut` when that is not empty.
    void render(float time, float timeStep) override;

private:
    LatheObjects objects_;
    bool noted_ = false;  // the light limit has been logged
};
