code = springer
// Outro, 260 - 284: the marble mass-spring tube swung and twisted round
// its driven twin, a ring of gold trumpets turning about it, and a swarm
// of sparks circling points along the tube. The camera circles slowly, the
// lights pulse with the kick (120 bpm: one beat is 0.5 s).
float t = time - start;
float beat = cos(time * 12.566371) * 0.5 + 0.5;

int setCamera = 1;
float orbit = t * 0.12 + 0.3;
vec3 cameraPos = vec3(sin(orbit) * 30, 8 + (sin(t * 0.17) * 4), cos(orbit) * 30);
vec3 cameraLookAt = vec3(0, 3, 0);
vec3 cameraRPY;
vec3 cameraLookAtRPY = vec3(0, 0, sin(t * 0.11) * 5);
float cameraZoom = sin(t * 0.2) * 4;

int numLights = 3;
vec3 lightPos[3];
vec3 lightColor[3];
lightPos[0] = vec3(sin(t * 0.6) * 16, 12, cos(t * 0.6) * 16);
lightPos[1] = vec3(0 - (sin(t * 0.45) * 14), 0 - 2, cos(t * 0.45) * 14);
lightPos[2] = vec3(cos(t * 0.9) * 8, 6, sin(t * 0.9) * 8);
lightColor[0] = vec3(1.0, 0.78, 0.55) * (0.85 + (beat * 0.15));
lightColor[1] = vec3(0.55, 0.35, 0.75);
lightColor[2] = vec3(1.0, 0.45, 0.3) * (0.4 + (beat * 0.3));
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 1.4;

int backNum = 12;
int meshNormalInv[2];
material meshMaterial = "tovrik/fx/springer/tube.mat" "tovrik/fx/springer/trumpet.mat";
vec3 meshPos[2];
vec3 meshCen[2];
vec3 meshRot[2];
vec3 meshSca[2];
meshSca[0] = vec3(1, 1, 1);
meshPos[1] = vec3(0, 5, 0 - 14);
meshRot[1] = vec3(0, 0, t * 6);
meshSca[1] = vec3(0.05, 0.04, 0.0025);

mesh meshParticles = "tovrik/meshes/burst.lwo";
texture textureParticle = textureLoad("tovrik/images/smoke.png");
texture textureDistor = textureLoad("tovrik/images/distor.png");
