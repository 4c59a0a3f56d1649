code = layer
// Over a finished scene: the vignette, then a fade to black over the last
// seconds of the line. params = fade length in seconds, vignette opacity
// (breakdown 84 - 108: 4, 1, dark for the drop at 108. ending 284 - 301:
// 5, 0, black as the demo stops).

texture pictures = textureLoad("tovrik/images/vignette.png");

int numLayers = 2;
int clearScreen = 0;
vec3 cameraPos = vec3(0, 0, 1);
vec3 cameraLookAt = vec3(0, 0, 0);

vec3 layerPos[2];
vec3 layerScale[2] = vec3(1, 1, 1);
vec3 layerRot[2];
vec3 layerBL[2] = vec3(-1, -1, 0);
vec3 layerBR[2] = vec3(1, -1, 0);
vec3 layerTL[2] = vec3(-1, 1, 0);
vec3 layerTR[2] = vec3(1, 1, 0);
int layerBlendMode[2];
vec3 layerColor[2];
float layerAlpha[2];
int layerClear[2];
int layer3D[2];
// "none" names no texture: the second layer is flat black.
texture layerTexture = "tovrik/images/vignette.png", "none";

layerScale[1] = vec3(1, 1, 1);
layerBL[1] = vec3(-1, -1, 0);
layerBR[1] = vec3(1, -1, 0);
layerTL[1] = vec3(-1, 1, 0);
layerTR[1] = vec3(1, 1, 0);
layerColor[0] = vec3(1, 1, 1);
layerAlpha[0] = paramIn1;

float fade;
fade = time - end + paramIn0;
fade = smoothOn(fade, paramIn0);
layerAlpha[1] = fade;
