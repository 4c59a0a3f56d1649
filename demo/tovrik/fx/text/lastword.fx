code = text
// The last word: the gold letters swoop in once more, one after another,
// settle into a row and fade out with their lights before the end.
string text = "THE END";
float t = time - start;
curve textMove = "tovrik/fx/text/title_path.txt";
vec3 textMoveScale = vec3(1, 1, 1);
float textSpacing = 1;
// Path time runs fast while the letters fly in and eases into a crawl.
// (Scripts evaluate strictly left to right: parentheses group.)
float textTime = smoothOn(t - 0.5, 9) * 12.4 + (t * 0.06);
int textRotateZ = 1;
int textRotateY = 1;

// A slow bob along the row and a little sway in depth.
int numTextOfs = 2;
curve textOfsX = "tovrik/fx/text/still.txt" "tovrik/fx/text/still.txt";
curve textOfsY = "tovrik/fx/text/wave.txt" "tovrik/fx/text/still.txt";
curve textOfsZ = "tovrik/fx/text/still.txt" "tovrik/fx/text/wave.txt";
float textOfsMul[2];
float textOfsFreq[2];
float textOfsPhase[2];
textOfsMul[0] = 0.12;
textOfsFreq[0] = 3;
textOfsPhase[0] = t * 0.15;
textOfsMul[1] = 0.25;
textOfsFreq[1] = 2;
textOfsPhase[1] = t * 0.1 + 0.3;

int setCamera = 1;
vec3 cameraPos = vec3(0.8 * sin(t * 0.23), 0.6 + (0.3 * cos(t * 0.17)), 6.3);
vec3 cameraLookAt = vec3(0, 0.15, 0);
vec3 cameraRPY = vec3(2 * sin(t * 0.19), 0, 0);
vec3 cameraLookAtRPY;
float cameraZoom = smoothOn(t - 6, 11) * 0.6;

int useFont = 0;
int meshNormalInv = 0;
vec3 meshPos = vec3(0, 0, 0);
vec3 meshCen = vec3(0, 0, 0);
vec3 meshRot = vec3(0, 0, 0);
vec3 meshSca = vec3(1, 1, 1);
material meshMaterial = "tovrik/fx/text/gold.mat";

// A warm key light circling in front, a cool one crossing behind the row.
int numLights = 2;
vec3 lightPos[2];
vec3 lightColor[2];
lightPos[0] = vec3(3.5 * sin(t * 0.4), 1.3, 2.5 + cos(t * 0.4));
lightPos[1] = vec3(5 - (0.6 * t), 0.9 + (0.4 * sin(t * 0.7)), 0 - 1.5);
float warm = smoothOn(time - start, 2) * smoothOff(time - end + 5, 4);
float cool = smoothOn(time - start - 1, 3) * smoothOff(time - end + 6, 4);
lightColor[0] = vec3(warm, warm * 0.85, warm * 0.6);
lightColor[1] = vec3(cool * 0.45, cool * 0.65, cool);
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 0.55;
