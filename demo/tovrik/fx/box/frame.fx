code = box
// Half-time, 156 - 172: the phrase turns, the plasma projector comes in
// and the knot gives way to a metal cube frame tumbling above the stage. A
// funnel of light spirals up from the stage floor, round the objects,
// narrows through the middle of the frame and opens above it. The stage's
// camera is kept (setCamera 0). The frame snaps a quarter turn on every
// kick (one and three-and) and flashes with it.
mesh curvexMesh = "tovrik/meshes/frame.lwo";
curve kurvi = "tovrik/fx/box/funnel.txt";

float fadeIn = smoothOn(time - 156, 1);
float bar = time - 156 * 0.5;
float phase = mod(bar);
float since = phase - (unit(phase - 0.625) * 0.625);
float kick = 1 - smoothOn(since, 0.12);

int setCamera = 0;

// Outward normals from the flip (the per-frame rebuild turns them in).
int meshNormalInv = 1;
vec3 meshSpec = vec3(1.4, 1.3, 1.2) + (vec3(0.6, 0.6, 0.6) * kick) * fadeIn;
vec3 lightPos = vec3(3, 7, 4);
float meshSpecPow = 12;
float meshSpecMul = 1;
float meshSpecAdd = 0;
float meshTexAdd = 0.08;
float meshBump = 0;
float meshTexMul = 1;
float meshParallaxDepth = 0;
float meshParallaxBias = 0;
vec3 meshTexScale = vec3(3, 3, 0);
vec3 meshColor = vec3(0.75, 0.85, 1.1) + (vec3(0.5, 0.4, 0.3) * kick) * fadeIn;
texture textureMesh = textureLoad("tovrik/images/metal.jpg");
texture textureMeshBumpHeight = textureLoad("tovrik/images/marble_height.png", "marbleBump", 1);

// Quarter turns on the kicks about a tilted axis, a slow drift between.
float steps = bar - phase * 2 + (smoothOn(phase, 0.12)) + (smoothOn(phase - 0.625, 0.12));
vec3 meshPos = vec3(0, 3.4, 0);
vec3 meshCen = vec3(0, 0, 0);
vec3 meshRot = vec3(35, steps * 90 + (time * 6), 20 + (sin(time * 0.5) * 10));
float size = 0.62 * fadeIn;
vec3 meshSca = vec3(size, size, size);
