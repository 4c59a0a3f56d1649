code = layer
// Behind the burst: the sunset graded down to a deep violet, clouds turning
// slowly over it, both breathing with the kick (120 bpm: one beat is 0.5 s)
// and brightest on the drop at the start.
texture pictures = textureLoad("tovrik/images/sunset.jpg"), textureLoad("tovrik/images/clouds.png");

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
texture layerTexture = "tovrik/images/sunset.jpg", "tovrik/images/clouds.png";

float t;
t = time - start;
float pulse;
pulse = cos(time * 12.566371) * 0.5 + 0.5;
// Bright on the drop, settling over three seconds.
float light;
light = smoothOff(t, 3) * 0.5 + 0.6 + pulse * 0.15;
float zoom;
zoom = t * 0.02 + 1.6;

// 0: the sunset, full frame, violet.
layerScale[0] = vec3(1.05, 1.05, 1);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(1, 0.4, 0.9) * light;
layerAlpha[0] = 1;

// 1: the clouds, larger than the frame, turning.
layerScale[1] = vec3(zoom, zoom, 1);
layerRot[1] = vec3(0, 0, t * 2);
layerBL[1] = vec3(1, -1, 0);
layerBR[1] = vec3(-1, -1, 0);
layerTL[1] = vec3(1, 1, 0);
layerTR[1] = vec3(-1, 1, 0);
layerColor[1] = vec3(0.9, 0.45, 0.75) * light;
layerAlpha[1] = 0.6;
