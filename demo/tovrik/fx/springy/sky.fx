code = layer
// Behind the soft tube (second breakdown, 172 - 196): the sky picture dimmed
// to a cold dusk, a deck of clouds drifting slowly across it.
texture pictures = textureLoad("tovrik/images/env_sky.jpg"), textureLoad("tovrik/images/clouds.png");

int numLayers = 2;
int clearScreen = 1;
vec3 cameraPos = vec3(0, 0, 1);
vec3 cameraLookAt = vec3(0, 0, 0);

vec3 layerPos[2];
vec3 layerScale[2];
vec3 layerRot[2];
vec3 layerBL[2];
vec3 layerBR[2];
vec3 layerTL[2];
vec3 layerTR[2];
int layerBlendMode[2];
vec3 layerColor[2];
float layerAlpha[2];
int layerClear[2];
int layer3D[2];
texture layerTexture = "tovrik/images/env_sky.jpg", "tovrik/images/clouds.png";

float t;
t = time - start;
float glow;
glow = smoothOn(t - 18, 6) * 0.25 + 0.3;

layerScale[0] = vec3(1.1, 1.1, 1);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(0.55, 0.65, 0.9) * glow;
layerAlpha[0] = 1;

float drift;
drift = t * 0.03 - 0.4;
layerPos[1] = vec3(drift, 0.35, 0);
layerScale[1] = vec3(1, 1, 1);
layerBL[1] = vec3(2, -0.6, 0);
layerBR[1] = vec3(-2, -0.6, 0);
layerTL[1] = vec3(2, 0.6, 0);
layerTR[1] = vec3(-2, 0.6, 0);
layerColor[1] = vec3(0.6, 0.7, 0.95) * glow;
layerAlpha[1] = 0.7;
