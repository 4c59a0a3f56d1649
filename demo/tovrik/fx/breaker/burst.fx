code = breaker
// The drop at 108: a ball of smoke (burst.lwo, 480 points) at the middle of
// the emitter cross bursts out along its arms, then swirls back round the
// cross as it turns and drifts. Sprites brightest on the drop, pulsing with
// the kick (120 bpm: one beat is 0.5 s). The camera circles slowly and rises,
// kicked towards the cross on every beat, and the smoke fades over the last two
// seconds.
float t = time - start;
float fade = linearPulse(t, 0.05, length - 2, 2);
float beat = time * 12.566371;
float pulse = cos(beat) * 0.5 + 0.5;
float particleAlpha = (0.2 + smoothOff(t, 3) * 0.6 + pulse * 0.08) * fade;
mesh meshParticles = "tovrik/meshes/burst.lwo";
mesh meshBreaker = "tovrik/meshes/burst.lwo";
int useMeshBreaker = 0;
int useGenBreaker = 0;
int drawBreakerParticles = 1;
int setCamera = 1;
vec3 cameraPos = vec3(sin(t * 0.12) * 42, 6 + t * 0.8, cos(t * 0.12) * 42);
vec3 cameraLookAt = vec3(0, 0, 0);
vec3 cameraRPY = vec3(sin(t * 0.3) * 6, 0, 0);
vec3 cameraLookAtRPY;
float cameraZoom = pulse * 1.5;
vec3 breakerPos = vec3(sin(t * 0.8) * 0.15, cos(t * 0.6) * 0.1 - 0.1, 0);
vec3 breakerCen;
vec3 breakerRot = vec3(sin(t * 0.5) * 0.8, t * 0.35, t * 0.25);
texture textureParticle = textureLoad("tovrik/images/smoke.png");
texture textureDistor = textureLoad("tovrik/images/distor.png");
