code = layer
// Over the soft tube: clouds added thinly, drifting the other way, and the
// vignette. The mist thickens with the riser into 196.
texture pictures = textureLoad("tovrik/images/clouds.png"), textureLoad("tovrik/images/vignette.png");

int numLayers = 2;
int clearScreen = 0;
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
texture layerTexture = "tovrik/images/clouds.png", "tovrik/images/vignette.png";

float t;
t = time - start;
float thick;
thick = smoothOn(t - 18, 6) * 0.2 + 0.12;

layerPos[0] = vec3(0.3 - (t * 0.02), 0, 0);
layerScale[0] = vec3(1.6, 1.6, 1);
layerRot[0] = vec3(0, 0, t * 0.5);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(0.7, 0.8, 1) * thick;
layerAlpha[0] = 1;
layerBlendMode[0] = 3;

layerScale[1] = vec3(1, 1, 1);
layerBL[1] = vec3(-1, -1, 0);
layerBR[1] = vec3(1, -1, 0);
layerTL[1] = vec3(-1, 1, 0);
layerTR[1] = vec3(1, 1, 0);
layerColor[1] = vec3(1, 1, 1);
layerAlpha[1] = 0.8;
