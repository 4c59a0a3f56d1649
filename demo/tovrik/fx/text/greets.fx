code = text
// Greetings: heavy steel letters roll in from the right along the bottom of
// the picture, riding a wave, and leave on the left.
string text = "GREETINGS TO NOOK * KAJO * VALO * LUMI * SAUNA CREW";
curve textMove = "tovrik/fx/text/marquee_path.txt";
vec3 textMoveScale = vec3(1, 1, 1);
float textSpacing = 0.42;
float textTime = time - start;
int textRotateZ = 0;
int textRotateY = 1;

// The wave runs along the row, a second and slower one rocks it in depth.
int numTextOfs = 2;
curve textOfsX = "tovrik/fx/text/still.txt" "tovrik/fx/text/still.txt";
curve textOfsY = "tovrik/fx/text/wave.txt" "tovrik/fx/text/still.txt";
curve textOfsZ = "tovrik/fx/text/still.txt" "tovrik/fx/text/wave.txt";
float textOfsMul[2];
float textOfsFreq[2];
float textOfsPhase[2];
textOfsMul[0] = 0.35;
textOfsFreq[0] = 4;
textOfsPhase[0] = (time - start) * 0.5;
textOfsMul[1] = 0.5;
textOfsFreq[1] = 1.5;
textOfsPhase[1] = (time - start) * 0.2;

int setCamera = 1;
vec3 cameraPos = vec3(0, 0.3, 8);
vec3 cameraLookAt = vec3(0, 0, 0);
vec3 cameraRPY;
vec3 cameraLookAtRPY;
float cameraZoom = 0;

int useFont = 1;
int meshNormalInv = 0;
vec3 meshPos = vec3(0, 0 - 2.6, 0);
vec3 meshCen = vec3(0, 0, 0);
vec3 meshRot = vec3(0, 0, 0);
vec3 meshSca = vec3(0.8, 0.8, 0.8);
material meshMaterial = "tovrik/fx/text/steel.mat";

// One light sweeping along the row just in front of it.
int numLights = 1;
vec3 lightPos[1];
vec3 lightColor[1];
lightPos[0] = vec3(6 * sin((time - start) * 0.35), 0 - 1.5, 2);
float fade = smoothOn(time - start, 2) * smoothOff(time - end + 2, 2);
lightColor[0] = vec3(fade * 0.9, fade * 0.95, fade);
texture lightTexture = textureLoad("tovrik/images/particle.png");
float lightSize = 0.4;
