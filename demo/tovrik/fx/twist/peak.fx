code = twist
// The peak: the box tube bent by the music, four sub-frames a frame over a
// ring of six, so its motion leaves soft trails. Four phrases of eight
// seconds: the tube swelling with the smoothed spectrum, a ribbon twisted
// by the bass, the wild wave, and the swell again to close. Each phrase
// starts with a flash of the back colour on its downbeat.
int accumNum = 6;
int accumTimes = 4;
int use16 = 1;

float t = time - start;
float fade = linearPulse(t, 0.5, length - 1.5, 1);
float kick = time - start * 2;
kick = mod(kick);
kick = 1 - kick;
kick = kick * kick * kick;
float phrase = t * 0.125;
phrase = mod(phrase);
float flashDrop = phrase * 8;
float flash = 1 - flashDrop;
// Zero before the start too: the first sub-frame clears with the colour of
// the run before it.
flash = unit(flash) * flash * unit(t);

// Phrases: swell (2), ribbon (0), wave (1), swell (2).
int mode = 2;
float second = unit(t - 8);
float third = unit(t - 16);
float fourth = unit(t - 24);
mode = mode - second - second + third + fourth;

vec3 backColor = vec3(0.5, 0.22, 0.08) * flash + vec3(0.02, 0.03, 0.07);

// The camera circles slowly above the tube, near for the swell, nearer for
// the ribbon, far back for the wide wave, cutting on the phrase downbeats.
float ribbon = second - third;
float wave = third - fourth;
float near = ribbon * 0.7;
float far = wave * 14.2;
float distance = 1.8 - near + far;
float turn = sin(time * 0.21) * 0.7;
int setCamera = 1;
vec3 cameraPos = vec3(sin(turn) * distance, distance * 0.3, cos(turn) * distance);
vec3 cameraLookAt;
vec3 cameraRPY;
vec3 cameraLookAtRPY = vec3(0, 0, sin(time * 0.31) * 8);
float cameraZoom = kick * 0.12 * distance;

float specLow = 0;
float specHigh = 40;
float twistAxis;
float twistPow = 1;
float twistY;
float twistTimeY;
float twistMulY;
float twistX;
float twistTimeX;
float twistMulX;

vec3 meshSpec = vec3(1.4, 1.2, 1) * fade;
// The wave turns the tube's normals inwards: it is lit from behind.
float lightSide = 1 - wave - wave;
vec3 lightPos = cameraPos * lightSide + vec3(0, distance, 0);
float meshSpecPow = 24;
float meshSpecMul = -1;
float meshSpecAdd = 0;
float meshTexAdd = 0.12;
float meshBump = 1.2;
float meshTexMul = 1.1;
float meshParallaxDepth = 0.01;
float meshParallaxBias = 0;
vec3 meshTexScale = vec3(2, 2, 0);
// Steel blue, warmer for the ribbon, violet for the wave.
vec3 warm = vec3(0.5, 0.05, -0.7) * ribbon;
vec3 violet = vec3(0.25, -0.3, 0.1) * wave;
vec3 meshColor = vec3(0.8, 0.9, 1.15) + warm + violet * fade;
texture textureMesh = textureLoad("tovrik/images/metal.jpg");
texture textureMeshBumpHeight = textureLoad("tovrik/images/tiles_height.png", "tilesBump", 1);

vec3 meshPos;
vec3 meshCen;
vec3 meshRot = vec3(time * 12, 0, kick * 4);
vec3 meshSca = vec3(1, 1, 1);
