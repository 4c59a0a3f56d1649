code = glow
// Glow over the intro: the sunset layers and the title on the screen. Only
// the sun and the letters pass the threshold at first. With the riser the
// threshold drops and the halo widens and brightens until the drop at 20 s,
// with a light pulse on every beat (120 bpm) as it opens up.
float rise;
rise = smoothOn(time - 8, 12);
float beat;
beat = mod(time * 2);
beat = 1 - beat;
beat = beat * beat * rise;

float limitSub;
limitSub = 0.55 - (rise * 0.2);
float limitMul;
limitMul = rise + 2;
float limitExp;
limitExp = 1.5 - (rise * 0.5);
string textureIn = "screen";

float glowFactor = 0.25;
int loops = 6;
float blurSize;
blurSize = rise * 4 + 3;

// The picture as it is, plus the halo.
float expScreen = 0;
float mulScreen = 1;
float expGlow;
expGlow = 0.6 - (rise * 0.3);
float mulGlow;
mulGlow = rise * 1.2 + 0.8 + (beat * 0.5);
