code = basicmesh
// The open mask in the groove: skin over the plasma relief (maskBump, made
// by plasma_bump.fx on the same frames), one warm light circling it, the
// mask swaying with the beat (120 bpm: one beat is 0.5 s).
int use16 = 1;
float animFactor = 1;

// Fade in over two seconds, out over the last two.
float fade = linearPulse(time - start, 2, length - 2, 2);
float beat = time * 12.566371;
float pulse = cos(beat) * 0.5 + 0.5;

int setCamera = 1;
vec3 cameraPos = vec3(0, -0.05, 2.9);
vec3 cameraLookAt = vec3(0, -0.1, 0.7);
vec3 cameraRPY;
vec3 cameraLookAtRPY;
float cameraZoom = smoothOn(time - start, 16) * 0.7;

vec3 meshPos;
vec3 meshCen = vec3(0, -0.11, 0.7);
vec3 meshRot = vec3(sin(time * 0.5) * 8 - 4, sin(time * 0.7) * 32, sin(time * 0.3) * 5);
vec3 meshSca = vec3(1, 1, 1);

vec3 backColor = vec3(0.05, 0.025, 0.09) * fade;
vec4 meshSpec = vec4(1.1, 0.95, 0.75, 1) * fade;
vec3 lightPos = vec3(cos(time * 0.9) * 5, 1.5 + sin(time * 0.6), 0.5);

float meshSpecPow = 14;
float meshSpecMul = -1;  // negative: highlights towards the viewer
float meshSpecAdd = 0;
float meshTexAdd = 0.05;
float meshBump = 6 + pulse * 4;
float meshTexMul = 1.1;
float meshParallaxDepth = 0.01;
float meshParallaxBias = 0;
vec2 meshTexScale = vec2(1.5, 1.5);
vec3 meshColor = vec3(1, 0.9, 0.85) * fade;

texture textureMesh = textureLoad("tovrik/images/skin.jpg");
texture textureMeshBumpHeight = "maskBump";
