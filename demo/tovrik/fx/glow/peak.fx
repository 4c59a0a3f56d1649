code = glow
// The peak: the whole tube glows, pumping with the kick (120 bpm): the
// threshold dips and the halo flares on each beat and settles between.
float kick;
kick = time - start * 2;
kick = mod(kick);
kick = 1 - kick;
kick = kick * kick * kick;

float limitSub;
limitSub = 0.45 - (kick * 0.2);
float limitMul = 2;
float limitExp = 1;
string textureIn = "screen";

float glowFactor = 0.25;
int loops = 6;
float blurSize;
blurSize = kick * 4 + 4;

float expScreen = 0;
float mulScreen = 1;
float expGlow = 0.5;
float mulGlow;
mulGlow = kick * 1.5 + 1;
