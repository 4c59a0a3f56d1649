code = sorverBreak
// Drive, 116 - 140: steel vases and columns turned from curves on a dark
// floor. The columns grow out of the floor one after the other, the bottle
// swells into an urn on the phrase at 124, the bowl breathes with the bar.
// three coloured lights circle them, the third joining at 124.
int numSorves = 5;
curve sorveCurve = "tovrik/fx/sorver/floor.txt" "tovrik/fx/sorver/vase_slim.txt" "tovrik/fx/sorver/column_low.txt" "tovrik/fx/sorver/column_low.txt" "tovrik/fx/sorver/bowl_low.txt";
curve sorveCurve2 = "tovrik/fx/sorver/floor.txt" "tovrik/fx/sorver/vase_urn.txt" "tovrik/fx/sorver/column_tall.txt" "tovrik/fx/sorver/column_tall.txt" "tovrik/fx/sorver/bowl_deep.txt";
curve sorveOutCurve = "tovrik/fx/sorver/circle.txt" "tovrik/fx/sorver/circle.txt" "tovrik/fx/sorver/flute.txt" "tovrik/fx/sorver/flute.txt" "tovrik/fx/sorver/circle.txt";
curve sorveScaleYCurve = "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/crown.txt";
curve sorveScaleCenterCurve = "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt" "tovrik/fx/sorver/one.txt";
curve sorveRotateCenterCurve = "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt";
curve sorveMoveCurve = "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt";
curve sorveMoveRotCurve = "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt" "tovrik/fx/sorver/zero.txt";
int sorveDivs[5];
int sorveRevols[5];
int sorveAxis[5];
int sorveTexGenMode[5];
float sorveScaleYRepeat[5];
float sorveScaleYOfs[5];
float sorveScaleCenterRepeat[5];
float sorveScaleCenterOfs[5];
float sorveRotateCenterRepeat[5];
float sorveRotateCenterOfs[5];
int sorveMove[5];
float sorveMoveStart[5];
float sorveMoveEnd[5];
float sorveMoveRepeat[5];
float sorveMoveRotRepeat[5];
float sorveMoveRotOfs[5];
sorveDivs[0] = 12;
sorveDivs[1] = 48;
sorveDivs[2] = 64;
sorveDivs[3] = 64;
sorveDivs[4] = 24;
sorveRevols[0] = 64;
sorveRevols[1] = 48;
sorveRevols[2] = 96;
sorveRevols[3] = 96;
sorveRevols[4] = 96;
sorveAxis[0] = 1;
sorveAxis[1] = 1;
sorveAxis[2] = 1;
sorveAxis[3] = 1;
sorveAxis[4] = 1;
sorveTexGenMode[0] = 4;
sorveTexGenMode[1] = 4;
sorveTexGenMode[2] = 4;
sorveTexGenMode[3] = 4;
sorveTexGenMode[4] = 4;
sorveScaleYRepeat[0] = 1;
sorveScaleYRepeat[1] = 1;
sorveScaleYRepeat[2] = 1;
sorveScaleYRepeat[3] = 1;
sorveScaleYRepeat[4] = 8;
sorveScaleCenterRepeat[0] = 1;
sorveScaleCenterRepeat[1] = 1;
sorveScaleCenterRepeat[2] = 1;
sorveScaleCenterRepeat[3] = 1;
sorveScaleCenterRepeat[4] = 1;
sorveRotateCenterRepeat[0] = 1;
sorveRotateCenterRepeat[1] = 1;
sorveRotateCenterRepeat[2] = 1;
sorveRotateCenterRepeat[3] = 1;
sorveRotateCenterRepeat[4] = 1;

// Morphs: the columns grow in turn, the bottle swells on the phrases, the
// bowl breathes once a bar.
float sorveAnim[5];
sorveAnim[1] = smoothOn(time - 122, 2) - smoothOn(time - 130, 2) + smoothOn(time - 136, 3);
sorveAnim[2] = smoothOn(time - 116.5, 4);
sorveAnim[3] = smoothOn(time - 118.5, 4);
sorveAnim[4] = 0.5 - (0.5 * cos(time * 3.1415927));
int sorveNormalInv[5];
// The floor is turned outwards from its centre: its normals face down.
sorveNormalInv[0] = 1;
material sorveMaterial = "tovrik/fx/sorver/floor.mat" "tovrik/fx/sorver/metal.mat" "tovrik/fx/sorver/column.mat" "tovrik/fx/sorver/column.mat" "tovrik/fx/sorver/metal.mat";
vec3 sorvePos[5];
vec3 sorveCen[5];
vec3 sorveRot[5];
vec3 sorveSca[5];
sorvePos[2] = vec3(0 - 1.9, 0, 0 - 0.9);
sorvePos[3] = vec3(1.9, 0, 0 - 0.9);
sorvePos[4] = vec3(0 - 1.15, 0, 1.35);
sorveRot[1] = vec3(0, time * 12, 0);
sorveRot[4] = vec3(0, time * 0 - 20, 0);
sorveSca[0] = vec3(1, 1, 1);
sorveSca[1] = vec3(1, 1, 1);
sorveSca[2] = vec3(1, 1, 1);
sorveSca[3] = vec3(1, 1, 1);
sorveSca[4] = vec3(0.7, 0.7, 0.7);

// A slow orbit, drifting closer over the scene.
int setCamera = 1;
float orbit = time - 116 * 0.11 + 0.4;
vec3 cameraPos = vec3(6.4 * sin(orbit), 2.4 + (0.5 * sin(time * 0.3)), 6.4 * cos(orbit));
vec3 cameraLookAt = vec3(0, 1.05, 0);
vec3 cameraRPY;
vec3 cameraLookAtRPY;
float cameraZoom = smoothOn(time - 116, 24) * 1.4;

// Warm and cyan lights from the start, magenta over the top from 124.
int numLights = 3;
vec3 lightPos[3];
vec3 lightColor[3];
float a0 = time * 0.7;
float a1 = 2 - (time * 0.9);
float a2 = time * 1.3;
lightPos[0] = vec3(2.7 * sin(a0), 2.3, 2.7 * cos(a0));
lightPos[1] = vec3(2.2 * sin(a1), 0.9 + (0.3 * sin(time * 1.7)), 2.2 * cos(a1));
lightPos[2] = vec3(1.4 * sin(a2), 3.3, 1.4 * cos(a2));
float on = smoothOn(time - 116, 1.5);
float third = smoothOn(time - 124, 2);
lightColor[0] = vec3(1.0, 0.62, 0.3) * on;
lightColor[1] = vec3(0.3, 0.72, 1.0) * on;
lightColor[2] = vec3(0.9, 0.3, 0.85) * third;
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 0.35;
