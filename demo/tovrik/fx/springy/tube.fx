code = springy
// Second breakdown, 172 - 196: the soft tiled tube trailing its hidden
// driver. The driver sweeps broadside along -z at 10 units a second and
// swings in bursts, and the tube is drawn at 0.4 of that sweep so it travels
// with the swarm circling its emitters. A fan of steel blades turns below
// it, three lights ride alongside, brightening with the riser into 196.
float t = time - start;
float sweep = 0 - (t * 4);
float riser = smoothOn(t - 18, 6);

int setCamera = 1;
float orbit = t * 0.06 + 1.1;
vec3 cameraPos = vec3(sin(orbit) * 20, 7 + (sin(t * 0.21) * 2), sweep + 8 + (cos(orbit) * 20));
vec3 cameraLookAt = vec3(0, 1, sweep + 5);
vec3 cameraRPY;
vec3 cameraLookAtRPY = vec3(0, 0, sin(t * 0.13) * 4);
float cameraZoom = riser * 6;

int numLights = 3;
vec3 lightPos[3];
vec3 lightColor[3];
lightPos[0] = vec3(sin(t * 0.7) * 14, 10, sweep + (cos(t * 0.7) * 14));
lightPos[1] = vec3(0 - (sin(t * 0.5) * 12), 0 - 3, sweep + (cos(t * 0.5) * 12));
lightPos[2] = vec3(cos(t * 1.1) * 6, 6, sweep - 4);
lightColor[0] = vec3(0.95, 0.9, 0.85);
lightColor[1] = vec3(0.25, 0.45, 0.9);
lightColor[2] = vec3(0.9, 0.5, 0.3) * (0.3 + (riser * 0.7));
texture lightTexture = textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png") textureLoad("tovrik/images/flare.png");
float lightSize = 1.6;

int backNum = 96;
int meshNormalInv[2];
material meshMaterial = "tovrik/fx/springy/tube.mat" "tovrik/fx/springy/blade.mat";
vec3 meshPos[2];
vec3 meshCen[2];
vec3 meshRot[2];
vec3 meshSca[2];
meshPos[0] = vec3(0, 0, t * 6);
meshSca[0] = vec3(1, 1, 1);
meshPos[1] = vec3(0, 0 - 8, 0 - 100);
meshRot[1] = vec3(0, 0, t * 8);
meshSca[1] = vec3(0.6, 0.6, 0.6);

mesh meshParticles = "tovrik/meshes/burst.lwo";
texture textureParticle = textureLoad("tovrik/images/spark.png");
texture textureDistor = textureLoad("tovrik/images/distor.png");
