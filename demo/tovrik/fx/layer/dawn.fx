code = layer
// Intro background, 0 - 20: the sunset rising out of black, two decks of
// clouds drifting across its sky the opposite ways, and a warm bloom on the
// sun that swells with the riser into the impact at 20.
//
// How the stack is laid out: image corners are swapped left to right (the
// layer quad samples its picture mirrored), and layerPos y counts upwards on
// screen. The two program layers at the top (add, multiply) each turn the
// picture below them upside down, so together they leave it upright, and the
// bloom between them is drawn upside down (scale y negative) to come out
// the right way round.

texture pictures = textureLoad("tovrik/images/sunset.jpg"), textureLoad("tovrik/images/clouds.png");

int numLayers = 5;
int clearScreen = 1;
vec3 cameraPos = vec3(0, 0, 1);
vec3 cameraLookAt = vec3(0, 0, 0);

vec3 layerPos[5];
vec3 layerScale[5];
vec3 layerRot[5];
vec3 layerBL[5];
vec3 layerBR[5];
vec3 layerTL[5];
vec3 layerTR[5];
int layerBlendMode[5];
vec3 layerColor[5];
float layerAlpha[5];
int layerClear[5];
int layer3D[5];
// "none" names no texture: that layer is a flat colour.
texture layerTexture = "tovrik/images/sunset.jpg", "tovrik/images/clouds.png", "tovrik/images/clouds.png", "tovrik/images/sunset.jpg", "none";

float t;
t = time - start;

// A slow pull-out over the whole intro.
float zoom;
zoom = 0 - t * 0.0075 + 1.15;

// 0: the sunset, full frame.
layerBlendMode[0] = 0;
layerPos[0] = vec3(0, 0, 0);
layerScale[0] = vec3(zoom, zoom, 1);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(1, 1, 1);
layerAlpha[0] = 1;

// 1: a high, thin deck of clouds lit by the sun, drifting left.
float farX;
farX = 0 - t * 0.05 + 0.8;
layerBlendMode[1] = 0;
layerPos[1] = vec3(farX, 0.5, 0);
layerScale[1] = vec3(1, 1, 1);
layerBL[1] = vec3(2.4, -0.65, 0);
layerBR[1] = vec3(-2.4, -0.65, 0);
layerTL[1] = vec3(2.4, 0.65, 0);
layerTR[1] = vec3(-2.4, 0.65, 0);
layerColor[1] = vec3(1, 0.7, 0.78);
layerAlpha[1] = 0.9;

// 2: nearer, darker clouds against the light, drifting right.
float nearX;
nearX = t * 0.035 - 0.35;
layerBlendMode[2] = 0;
layerPos[2] = vec3(nearX, 0.62, 0);
layerScale[2] = vec3(1, 1, 1);
layerBL[2] = vec3(1.4, -0.4, 0);
layerBR[2] = vec3(-1.4, -0.4, 0);
layerTL[2] = vec3(1.4, 0.4, 0);
layerTR[2] = vec3(-1.4, 0.4, 0);
layerColor[2] = vec3(0.34, 0.14, 0.3);
layerAlpha[2] = 1;

// 3: the bloom, the sunset added onto itself, growing with the riser (14 - 20).
float bloom;
bloom = linearOn(t - 14, 6) * 0.55 + 0.12;
float flipZoom;
flipZoom = 0 - zoom;
layerBlendMode[3] = 3;
layerPos[3] = vec3(0, 0, 0);
layerScale[3] = vec3(zoom, flipZoom, 1);
layerBL[3] = vec3(1, -1, 0);
layerBR[3] = vec3(-1, -1, 0);
layerTL[3] = vec3(1, 1, 0);
layerTR[3] = vec3(-1, 1, 0);
layerColor[3] = vec3(1, 0.55, 0.3);
layerAlpha[3] = bloom;

// 4: the fade in from black over the first five seconds, and a warm grade.
float fade;
fade = smoothOn(t, 5);
layerBlendMode[4] = 1;
layerPos[4] = vec3(0, 0, 0);
layerScale[4] = vec3(1, 1, 1);
layerBL[4] = vec3(-1, -1, 0);
layerBR[4] = vec3(1, -1, 0);
layerTL[4] = vec3(-1, 1, 0);
layerTR[4] = vec3(1, 1, 0);
layerColor[4] = vec3(fade, fade * 0.92, fade * 0.95);
layerAlpha[4] = 1;
