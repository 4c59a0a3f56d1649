code = projectioner
// Half-time, 140 - 172: pale lathe objects on a stage, lit by projectors
// that throw pictures over them: the sunset from the front, the grid from
// the side, the plasma from above when the phrase turns at 156. Each
// light's picture is cut by the shadows of the objects in its way. The
// columns rise from stumps on the first bars, the bottle swells at 156.
int numSorves = 5;
curve sorveCurve = "tovrik/fx/projectioner/stage.txt" "tovrik/fx/projectioner/vase_slim.txt" "tovrik/fx/projectioner/column_stump.txt" "tovrik/fx/projectioner/column_stump.txt" "tovrik/fx/projectioner/column_stump.txt";
curve sorveCurve2 = "tovrik/fx/projectioner/stage.txt" "tovrik/fx/projectioner/vase_urn.txt" "tovrik/fx/projectioner/column_tall.txt" "tovrik/fx/projectioner/column_tall.txt" "tovrik/fx/projectioner/column_tall.txt";
curve sorveOutCurve = "tovrik/fx/projectioner/circle.txt" "tovrik/fx/projectioner/circle.txt" "tovrik/fx/projectioner/flute.txt" "tovrik/fx/projectioner/flute.txt" "tovrik/fx/projectioner/flute.txt";
curve sorveScaleYCurve = "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt";
curve sorveScaleCenterCurve = "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt" "tovrik/fx/projectioner/one.txt";
curve sorveRotateCenterCurve = "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt";
curve sorveMoveCurve = "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt";
curve sorveMoveRotCurve = "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt" "tovrik/fx/projectioner/zero.txt";
int sorveDivs[5];
int sorveRevols[5];
int sorveAxis[5];
int sorveTexGenMode[5];
int sorveMove[5];
int sorveNormalInv[5];
float sorveScaleYRepeat[5];
float sorveScaleYOfs[5];
float sorveScaleCenterRepeat[5];
float sorveScaleCenterOfs[5];
float sorveRotateCenterRepeat[5];
float sorveRotateCenterOfs[5];
float sorveMoveStart[5];
float sorveMoveEnd[5];
float sorveMoveRepeat[5];
float sorveMoveRotRepeat[5];
float sorveMoveRotOfs[5];
float sorveAnim[5];
sorveDivs[0] = 16;
sorveDivs[1] = 48;
sorveDivs[2] = 64;
sorveDivs[3] = 64;
sorveDivs[4] = 64;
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
sorveScaleYRepeat[4] = 1;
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
// The stage is turned from its rim inwards: its normals face up as they are.
sorveNormalInv[0] = 0;

// The columns rise one after another on the first bars, the bottle swells
// into the urn as the plasma projector comes in.
sorveAnim[1] = smoothOn(time - 155, 4);
sorveAnim[2] = smoothOn(time - 140.5, 3);
sorveAnim[3] = smoothOn(time - 142.5, 3);
sorveAnim[4] = smoothOn(time - 144.5, 3);
material sorveMaterial = "tovrik/fx/projectioner/stage.mat" "tovrik/fx/projectioner/pale.mat" "tovrik/fx/projectioner/pale.mat" "tovrik/fx/projectioner/pale.mat" "tovrik/fx/projectioner/pale.mat";
vec3 sorvePos[5];
vec3 sorveCen[5];
vec3 sorveRot[5];
vec3 sorveSca[5];
sorvePos[2] = vec3(0 - 2.1, 0, 0 - 1.2);
sorvePos[3] = vec3(2.1, 0, 0 - 1.2);
sorvePos[4] = vec3(0, 0, 0 - 2.6);
sorveRot[1] = vec3(0, time * 8, 0);
sorveSca[0] = vec3(1, 1, 1);
sorveSca[1] = vec3(1, 1, 1);
sorveSca[2] = vec3(1, 1, 1);
sorveSca[3] = vec3(1, 1, 1);
sorveSca[4] = vec3(1.2, 1.2, 1.2);

// A slow turn about the stage, from above.
int setCamera = 1;
float orbit = time - 140 * 0.05 + 0.35;
vec3 cameraPos = vec3(7.5 * sin(orbit), 4.2 + (0.4 * sin(time * 0.2)), 7.5 * cos(orbit));
vec3 cameraLookAt = vec3(0, 0.9, 0);
vec3 cameraRPY;
vec3 cameraLookAtRPY;
float cameraZoom = smoothOn(time - 140, 32) * 1.2;

// Three projectors swinging slowly round the stage, aimed at its middle:
// each light's picture times its shaded pass.
int renderingMode = 1;
int numLights = 3;
vec3 lightPos[3];
vec3 lightColor[3];
vec3 lightLookAt[3];
float s0 = time - 140 * 0.08 + 0.6;
float s1 = 2.2 - (time - 140 * 0.06);
float s2 = time - 140 * 0.12;
lightPos[0] = vec3(6 * sin(s0), 5.5, 6 * cos(s0));
lightPos[1] = vec3(6.5 * sin(s1), 3.2, 6.5 * cos(s1));
lightPos[2] = vec3(2.5 * sin(s2), 7.5, 2.5 * cos(s2));
lightLookAt[0] = vec3(0, 0.6, 0);
lightLookAt[1] = vec3(0, 1, 0);
lightLookAt[2] = vec3(0, 0, 0);
float on = smoothOn(time - 140, 1);
float third = smoothOn(time - 155, 3);
lightColor[0] = vec3(1.3, 1.15, 1.0) * on;
lightColor[1] = vec3(0.7, 1.0, 1.3) * on;
lightColor[2] = vec3(0.85, 0.6, 0.8) * third;
texture lightProjection = textureLoad("tovrik/images/sunset.jpg") textureLoad("tovrik/images/grid.png") textureLoad("tovrik/images/plasma.png");
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 0.4;
