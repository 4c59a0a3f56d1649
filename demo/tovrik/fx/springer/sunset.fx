code = layer
// Behind the mass-spring tube (outro, 260 - 284): the sunset returning,
// fading up from dark over the first bars, breathing with the kick.
texture pictures = textureLoad("tovrik/images/sunset.jpg");

int numLayers = 1;
int clearScreen = 1;
vec3 cameraPos = vec3(0, 0, 1);
vec3 cameraLookAt = vec3(0, 0, 0);

vec3 layerPos[1];
vec3 layerScale[1];
vec3 layerRot[1];
vec3 layerBL[1];
vec3 layerBR[1];
vec3 layerTL[1];
vec3 layerTR[1];
int layerBlendMode[1];
vec3 layerColor[1];
float layerAlpha[1];
int layerClear[1];
int layer3D[1];
texture layerTexture = "tovrik/images/sunset.jpg";

float t;
t = time - start;
float pulse;
pulse = cos(time * 12.566371) * 0.5 + 0.5;
float light;
light = smoothOn(t, 4) * 0.55 + (pulse * 0.05);
float zoom;
zoom = t * 0.004 + 1.05;

layerScale[0] = vec3(zoom, zoom, 1);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(1, 0.85, 0.8) * light;
layerAlpha[0] = 1;
