code = cubetube
// The peak with lead: the long music tube, stretched through the scene and
// bent by the spectrum, lit by three coloured lights that ride along it
// with their flares, a swarm of sprites swirling round the tube's own
// points. Three sub-frames a frame over a ring of six, tinted from orange
// (oldest slot) to blue, so fast bends leave coloured trails. The first
// half the tube writhes with the energy (mode 0), the second half it
// swells with the smoothed spectrum (mode 2), the cut falling on the bar at
// 244.
int accumNum = 6;
int accumTimes = 3;
int use16 = 1;

float t = time - start;
float fade = linearPulse(t, 1, length - 3, 2);
float kick = time - start * 2;
kick = mod(kick);
kick = 1 - kick;
kick = kick * kick;

int mode = unit(t - 16) * 2;
vec3 backColor = vec3(0.02, 0.015, 0.04);
mesh meshParticles = "tovrik/meshes/paeae4.lwo";

// The camera glides along the tube and back, a little above it.
float glide = sin(t * 0.09) * 18;
int setCamera = 1;
vec3 cameraPos = vec3(glide, 4 + (sin(t * 0.23) * 2), 15);
vec3 cameraLookAt = vec3(glide * 0.6, 0, 0);
vec3 cameraRPY;
vec3 cameraLookAtRPY = vec3(0, 0, sin(t * 0.17) * 6);
float cameraZoom = kick * 1.2;

int meshNormalInv = 0;
int numLights = 3;
vec3 lightPos[3];
vec3 lightColor[3];
float a0 = time * 0.8;
float a1 = time * -0.6 + 2;
float a2 = time * 1.1 + 4;
lightPos[0] = vec3(sin(a0) * 20 + glide, 4 * cos(a0), 5 * cos(a0));
lightPos[1] = vec3(sin(a1) * 24 + glide, 3 * sin(a1), 6 * cos(a1));
lightPos[2] = vec3(cos(a2) * 16 + glide, 5, 4 * sin(a2));
lightColor[0] = vec3(1.0, 0.55, 0.25) * fade;
lightColor[1] = vec3(0.25, 0.6, 1.0) * fade;
lightColor[2] = vec3(0.85, 0.3, 0.9) * fade;
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = kick * 1.5 + 2;

material meshMaterial = "tovrik/fx/cubetube/chrome.mat";
vec3 meshPos;
vec3 meshCen;
vec3 meshRot;
vec3 meshSca = vec3(1, 1, 1);

texture textureParticle = textureLoad("tovrik/images/particle.png");
texture textureDistor = textureLoad("tovrik/images/spark.png");
