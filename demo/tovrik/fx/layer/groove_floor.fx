code = layer
// Groove floor, 20 - 52: a dim sky with the mountains on the horizon and the
// glowing grid floor below it, bouncing lightly on every kick (120 bpm).
// groove.fx puts the spectrum over it in a line of its own, so that its
// program layers start with blending off.
//
// Corners are swapped left to right (the layer quad samples its picture
// mirrored). groove.fx turns the picture over four times, leaving it upright.

texture pictures = textureLoad("tovrik/images/sunset.jpg"), textureLoad("tovrik/images/grid.png");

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
texture layerTexture = "tovrik/images/sunset.jpg", "tovrik/images/grid.png";

// A kick every half second: 1 on the beat, falling off through it.
float beat;
beat = time * 2;
beat = mod(beat);
float kick;
kick = 1 - beat;
kick = kick * kick;

// 0: the sky, dimmed, its horizon lifted onto the grid's.
layerBlendMode[0] = 0;
layerPos[0] = vec3(0, 0.36, 0);
layerScale[0] = vec3(1, 1, 1);
layerBL[0] = vec3(1, -1, 0);
layerBR[0] = vec3(-1, -1, 0);
layerTL[0] = vec3(1, 1, 0);
layerTR[0] = vec3(-1, 1, 0);
layerColor[0] = vec3(0.4, 0.28, 0.6);
layerAlpha[0] = 1;

// 1: the grid, a little taller on each kick.
float lift;
lift = kick * 0.04 + 1;
layerBlendMode[1] = 0;
layerPos[1] = vec3(0, 0, 0);
layerScale[1] = vec3(1, lift, 1);
layerBL[1] = vec3(1, -1, 0);
layerBR[1] = vec3(-1, -1, 0);
layerTL[1] = vec3(1, 1, 0);
layerTR[1] = vec3(-1, 1, 0);
layerColor[1] = vec3(1, 1, 1);
layerAlpha[1] = kick * 0.3 + 0.7;
