code = text
// The title: gold letters swoop in from far behind on the right, one after
// another, and settle into a row that creeps slowly to the left.
string text = "TOVRIK";
curve textMove = "tovrik/fx/text/title_path.txt";
vec3 textMoveScale = vec3(1, 1, 1);
float textSpacing = 1;
// Path time runs fast while the letters fly in and eases into a crawl.
// (Scripts evaluate strictly left to right: parentheses group.)
float textTime = smoothOn(time - 1, 11) * 11.3 + (time * 0.1);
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
textOfsPhase[0] = time * 0.15;
textOfsMul[1] = 0.25;
textOfsFreq[1] = 2;
textOfsPhase[1] = time * 0.1 + 0.3;

int setCamera = 1;
vec3 cameraPos = vec3(0.8 * sin(time * 0.23), 0.6 + (0.3 * cos(time * 0.17)), 6.3);
vec3 cameraLookAt = vec3(0, 0.15, 0);
vec3 cameraRPY = vec3(2 * sin(time * 0.19), 0, 0);
vec3 cameraLookAtRPY;
float cameraZoom = 0.5 * smoothOn(time - 8, 10);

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
lightPos[0] = vec3(3.5 * sin(time * 0.4), 1.3, 2.5 + cos(time * 0.4));
lightPos[1] = vec3(5 - (0.6 * time), 0.9 + (0.4 * sin(time * 0.7)), 0 - 1.5);
float warm = smoothOn(time - 0.5, 3);
float cool = smoothOn(time - 2, 4);
lightColor[0] = vec3(warm, warm * 0.85, warm * 0.6);
lightColor[1] = vec3(cool * 0.45, cool * 0.65, cool);
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 0.55;
