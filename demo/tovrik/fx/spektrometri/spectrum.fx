code = spektrometri
// The groove's spectrum: copies of the spectrum line turned about the x
// axis into a flower of lines, seen by a camera that sways around it.
// Kept in "back" for the layer above it.
//
// The effect closes the camera in over its life and throws it six times as
// far out when the demo time reaches the line's length: with the line at
// 20 - 52 that is 30.5 - 32, a pull-back on the bar line at 32, after which
// the camera closes in again until the end.

vec3 cameraLookAt = vec3(3, 0, 0);
vec3 cameraPosition;
float cameraPositionMul = 16;
float cameraPositionMulDecrease = 0.15;
float glenzBeatSpecLow = 0.02;
float glenzBeatSpecHigh = 0.2;
float kirkkaus;
int numRevol;
float scaleX = 0.8;
float suuruus;

// Sway from side to side in front of the flower, a little above it.
float orbit;
orbit = time * 0.3;
orbit = sin(orbit) * 0.6;
cameraPosition = vec3(sin(orbit), 0.3, 1);

// Eight planes of lines until the pull-back at 32, sixteen after it,
// growing taller as the camera closes in again.
numRevol = unit(time - 32) * 8 + 8;
suuruus = linearOn(time - 32, 20) * 0.5 + 0.4;

// Brightest on each beat (120 bpm), fading through it.
float beat;
beat = time * 2;
beat = mod(beat);
kirkkaus = 0 - beat * 30 + 60;
