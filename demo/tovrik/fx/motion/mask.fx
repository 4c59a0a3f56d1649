code = motion
// The breakdown: a golden mask hanging in the dark, swirled about its
// vertical axis by a wave running up its face, blinking shut on every bell
// (a bell each second, the one on the bar stronger). The swirl grows with
// the riser into the drop at 108. Everything that moves smears along its
// own screen motion.
int use16 = 0;
float motionTimeStep = 0.04;
float motionVelocityScale = 1.2;
vec2 motionBlurScale = vec2(0, 0.016);

float fade = linearPulse(time - start, 2, length - 1, 1);
float sec = time - start;
float bellPhase = mod(sec);
float bellIndex = sec - bellPhase;
float weak = bellIndex * 0.5;
weak = mod(weak) * 0.6;
float strength = 1 - weak;
float lidsUp = smoothPulse(bellPhase, 0.14, 0.22, 0.6);
float animFactor = 1 - lidsUp * strength;
animFactor = 1 - animFactor;

float riser = linearOn(time - start - 16, 8);

int setCamera = 1;
vec3 cameraPos = vec3(sin(time * 0.23) * 0.5, 0.1, 3.1);
vec3 cameraLookAt = vec3(0, -0.08, 0.6);
vec3 cameraRPY;
vec3 cameraLookAtRPY = vec3(sin(time * 0.31) * 4, 0, 0);
float cameraZoom = linearOn(time - start, 24) * 0.5;

vec3 twistAxis = vec3(0, 1, 0);
float twistPow = 1.3;
float twistY = 2.6;
float twistTimeY = 1.7;
float twistMulY = riser * 0.9 + 0.35;
float twistX = 1.4;
float twistTimeX = 0.9;
float twistMulX = riser * 0.3 + 0.1;

vec3 meshPos;
vec3 meshCen = vec3(0, -0.1, 0.6);
vec3 meshRot = vec3(sin(time * 0.7) * 6, sin(time * 0.45) * 24, sin(time * 0.9) * 5);
vec3 meshSca = vec3(1, 1, 1);

vec3 backColor = vec3(0.03, 0.02, 0.06) * fade;
vec3 meshSpec = vec3(1.4, 1.1, 0.6) * fade;
vec3 lightPos = vec3(sin(time * 0.5) * 3, 2.5, 4);
float meshSpecPow = 20;
float meshSpecMul = -1;  // negative: highlights towards the viewer
float meshSpecAdd = 0;
float meshTexAdd = 0.05;
float meshBump = 2;
float meshTexMul = 1.1;
float meshParallaxDepth = 0.01;
float meshParallaxBias = 0;
vec3 meshTexScale = vec3(2, 2, 0);
vec3 meshColor = vec3(1, 0.78, 0.42) * fade;
texture textureMesh = textureLoad("tovrik/images/metal.jpg");
texture textureMeshBumpHeight = textureLoad("tovrik/images/skin_height.png", "skinBump", 1);
