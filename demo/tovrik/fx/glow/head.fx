code = glow
// Glow on the head's highlights: only the specular peaks on the marble pass
// the steep threshold, and their halo swells on every kick (120 bpm).
float kick;
kick = time - start * 2;
kick = mod(kick);
kick = 1 - kick;
kick = kick * kick;

float limitSub = 0.75;
float limitMul = 4;
float limitExp = 2;
string textureIn = "screen";

float glowFactor = 0.25;
int loops = 6;
float blurSize;
blurSize = kick * 2 + 4;

float expScreen = 0;
float mulScreen = 1;
float expGlow = 0.5;
float mulGlow;
mulGlow = kick * 0.6 + 0.8;
