code = meshi
// The marble head in the groove with lead: it turns in quick steps on every
// bar and nods on every beat (120 bpm: a beat is 0.5 s, a bar 2 s). Each
// frame is five sub-frames 0.01 s apart, so the quick turns smear into
// ghosts while the holds stay sharp. One warm light from the upper left
// puts highlights on the marble for the glow after it.
int accumNum = 5;
int accumTimes = 5;
int use16 = 1;

float fade = linearPulse(time - start, 2, length - 2, 2);
float bars = time - start * 0.5;
float barPhase = mod(bars);
float barIndex = bars - barPhase;
float beatPhase = time - start * 2;
beatPhase = mod(beatPhase);
// The head looks left and right in turn, whipping across in the first
// quarter of a bar.
float side = barIndex * 0.5;
side = mod(side) * 4 - 1;
float turn = smoothOn(barPhase, 0.14) * 2 - 1 * side * 38;
float nod = 1 - smoothOn(beatPhase, 0.3) * 4;

int setCamera = 1;
vec3 cameraPos = vec3(sin(time * 0.21) * 0.4, 0.2, 3.6);
vec3 cameraLookAt = vec3(0, -0.45, 0);
vec3 cameraRPY = vec3(sin(time * 0.33) * 3, 0, 0);
vec3 cameraLookAtRPY;
float cameraZoom = smoothOn(time - start, 30) * 0.6;

vec3 meshSpec = vec3(1.3, 1.15, 0.9) * fade;
vec3 lightPos = vec3(-3, 3, 6);
float meshSpecPow = 18;
float meshSpecMul = -1;  // negative: highlights towards the viewer
float meshSpecAdd = 0;
float meshTexAdd = 0.02;
float meshBump = 1.5;
float meshTexMul = 1.05;
float meshParallaxDepth = 0.01;
float meshParallaxBias = 0;
vec3 meshTexScale = vec3(1.5, 1.5, 0);
vec3 meshColor = vec3(1, 0.96, 0.9) * fade;
texture textureMesh = textureLoad("tovrik/images/marble.jpg");
texture textureMeshBumpHeight = textureLoad("tovrik/images/marble_height.png", "marbleBump", 1);

// The head is one shape: the morph and the twist values change nothing here.
float animFactor = 1;
float twistAxis;
float twistPow = 1;
float twistY;
float twistTimeY;
float twistMulY;
float twistX;
float twistTimeX;
float twistMulX;

vec3 meshPos = vec3(0, 0, 0);
vec3 meshCen = vec3(0, -0.3, 0);
vec3 meshRot = vec3(nod - 6, turn, sin(time * 0.4) * 4);
vec3 meshSca = vec3(1, 1, 1);
int meshNormalInv = 0;
