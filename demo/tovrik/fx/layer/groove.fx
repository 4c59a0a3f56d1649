code = layer
// Groove, 20 - 52: the spectrum lines ("back", from the spektrometri line)
// over the grid floor of groove_floor.fx, in all the blend modes: screened
// plain, added in magenta as a large turning echo, a kick-driven colour
// grade multiplied over everything, a small dark echo subtracted in the
// middle, the vignette on top and a white flash on the impact at 20.
//
// The four program layers (screen, add, multiply, subtract) each turn the
// picture below them over: an even number leaves the floor upright. "back"
// is a frame buffer copy and comes out turned half way round, which the
// spectrum's symmetry hides.

texture pictures = textureLoad("tovrik/images/vignette.png");

int numLayers = 6;
int clearScreen = 0;
vec3 cameraPos = vec3(0, 0, 1);
vec3 cameraLookAt = vec3(0, 0, 0);

vec3 layerPos[6];
vec3 layerScale[6];
vec3 layerRot[6];
vec3 layerBL[6];
vec3 layerBR[6];
vec3 layerTL[6];
vec3 layerTR[6];
int layerBlendMode[6];
vec3 layerColor[6];
float layerAlpha[6];
int layerClear[6];
int layer3D[6];
// "none" names no texture: that layer is a flat colour.
texture layerTexture = "back", "back", "none", "back", "tovrik/images/vignette.png", "none";

float t;
t = time - start;
float beat;
beat = time * 2;
beat = mod(beat);
float kick;
kick = 1 - beat;
kick = kick * kick;

// The same full-frame corners for every layer.
float i;
i = 0;
while (i < 6) {
layerBL[i] = vec3(-1, -1, 0);
layerBR[i] = vec3(1, -1, 0);
layerTL[i] = vec3(-1, 1, 0);
layerTR[i] = vec3(1, 1, 0);
layerPos[i] = vec3(0, 0, 0);
layerScale[i] = vec3(1, 1, 1);
layerAlpha[i] = 1;
i = i + 1;
}

// 0: the lines screened over the floor.
layerBlendMode[0] = 2;
layerColor[0] = vec3(1, 1, 1);
layerAlpha[0] = 0.9;

// 1: a large echo of the lines, added in magenta, turning slowly.
float turn;
turn = t * 6;
layerBlendMode[1] = 3;
layerScale[1] = vec3(1.7, 1.7, 1);
layerRot[1] = vec3(0, 0, turn);
layerColor[1] = vec3(1, 0.3, 0.8);
layerAlpha[1] = kick * 0.3 + 0.3;

// 2: the grade, cool between the kicks, opening up on them.
float warm;
warm = kick * 0.25 + 0.75;
layerBlendMode[2] = 1;
layerColor[2] = vec3(warm, warm * 0.9, 1);

// 3: a small dark echo of the lines taken out of the middle.
layerBlendMode[3] = 4;
layerScale[3] = vec3(0.55, 0.55, 1);
layerColor[3] = vec3(0.6, 1, 0.4);
layerAlpha[3] = 0.5;

// 4: the vignette.
layerBlendMode[4] = 0;

// 5: the flash of the impact at 20, gone in a second and a half.
layerBlendMode[5] = 0;
layerColor[5] = vec3(1, 0.95, 0.9);
layerAlpha[5] = linearOff(t, 1.5);
