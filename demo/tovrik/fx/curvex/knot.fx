code = curvex
// Half-time, 140 - 156: a marble trefoil knot floats above the stage,
// churning about its own axis inside a coil of light that winds nine times
// round it. The stage's camera is kept (setCamera 0), so knot and coil
// stand in the projectors' world and the stage's objects hide them where
// they come in front. The knot jolts with the kick (one and three-and) and
// swells in on the first bar.
mesh curvexMesh = "tovrik/meshes/knot.lwo";
curve kurvi = "tovrik/fx/curvex/coil.txt";

float fadeIn = smoothOn(time - 140, 2);
float bar = time - 140 * 0.5;
float phase = mod(bar);
float since = phase - (unit(phase - 0.625) * 0.625);
float kick = 1 - smoothOn(since, 0.14);

int setCamera = 0;

// The loader's normals face outwards, the per-frame rebuild turns them in:
// the flip turns them back.
int meshNormalInv = 1;
vec3 meshSpec = vec3(1.2, 1.1, 1.0) * fadeIn;
vec3 lightPos = vec3(0 - 4, 6, 5);
float meshSpecPow = 24;
float meshSpecMul = 1;
float meshSpecAdd = 0;
float meshTexAdd = 0.06;
float meshBump = 1.2;
float meshTexMul = 1;
float meshParallaxDepth = 0.01;
float meshParallaxBias = 0;
vec3 meshTexScale = vec3(2, 2, 0);
vec3 meshColor = vec3(1.15, 0.9, 0.8) + (vec3(0.3, 0.25, 0.2) * kick) * fadeIn;
texture textureMesh = textureLoad("tovrik/images/marble.jpg");
texture textureMeshBumpHeight = textureLoad("tovrik/images/marble_height.png", "marbleBump", 1);

// Laid flat inside the coil, turning with a push on every kick.
float turn = time - 140 * 24 + ((bar - phase) * 80) + (smoothOn(phase, 0.1) * 40) + (smoothOn(phase - 0.625, 0.1) * 40);
vec3 meshPos = vec3(0, 3.3, 0);
vec3 meshCen = vec3(0, 0, 0);
vec3 meshRot = vec3(90 + (sin(time * 0.7) * 8), 0, turn);
float size = 1.15 + (kick * 0.06) * fadeIn;
vec3 meshSca = vec3(size, size, size);
