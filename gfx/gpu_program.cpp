/*
 * Compiles a fixed set of ARB assembly vertex and fragment program pairs into the global programs
 * record, and binds them and sets their environment parameters at draw time. initGlPrograms checks
 * the required extensions, fetches the entry points, then walks kProgramTable in order and
 * compiles each row's vertex text and then its fragment text, storing the GL program names in the
 * row's GpuProgram. Every GL step is logged to the debug log, and a failed load only adds a
 * warning on stderr; the name is stored either way. bindProgramPair enables both program targets
 * and binds one pair, setVertexEnv and setFragmentEnv write the per-target environment parameters
 * the texts read as program.env, and unbindProgramPair disables both targets again.
 */
#include "gfx/gpu_program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_log.h"

// Index of this file:
// [SECTION] Program texts
// [SECTION] Compilation
// [SECTION] Binding

GpuPrograms programs;

namespace {

// [SECTION] Program texts
//
// Common conventions: position = modelview-projection x position; "normalise"
// is DP3 / RSQ / MUL on xyz. Directions (view, normal) are multiplied by the
// projection matrix as directions (w = 0).

// tc3 and tc4 are the normal and the tangent (colour attribute) turned into
// eye space: the inverse-transpose modelview times each as a column vector
// (its rows dotted with it), so they follow the model and the camera. The
// matrix's fourth row is the eye in object space, so D is the object-space
// view vector and tc5 that vector in the (tangent, normal x tangent, normal)
// frame.
const char* const kPhongVertex = R"(!!ARBvp1.0
ATTRIB position = vertex.position;
ATTRIB normal = vertex.normal;
ATTRIB tangent = vertex.color;
PARAM mvp[4] = { state.matrix.mvp };
PARAM modelview[4] = { state.matrix.modelview };
PARAM invTrans[4] = { state.matrix.modelview.invtrans };
PARAM light = program.env[0];
PARAM texScale = program.env[1];
TEMP eye, n, t, view, bitangent;
DP4 result.position.x, mvp[0], position;
DP4 result.position.y, mvp[1], position;
DP4 result.position.z, mvp[2], position;
DP4 result.position.w, mvp[3], position;
MUL result.texcoord[0], vertex.texcoord[0], texScale;
DP4 eye.x, modelview[0], position;
DP4 eye.y, modelview[1], position;
DP4 eye.z, modelview[2], position;
DP4 eye.w, modelview[3], position;
MOV result.texcoord[1], eye;
SUB result.texcoord[2], light, eye;
DP3 n.x, invTrans[0], normal;
DP3 n.y, invTrans[1], normal;
DP3 n.z, invTrans[2], normal;
MOV n.w, 0;
MOV result.texcoord[3], n;
DP3 t.x, invTrans[0], tangent;
DP3 t.y, invTrans[1], tangent;
DP3 t.z, invTrans[2], tangent;
MOV t.w, 0;
MOV result.texcoord[4], t;
SUB view, invTrans[3], position;
XPD bitangent, normal, tangent;
DP3 result.texcoord[5].x, view, tangent;
DP3 result.texcoord[5].y, view, bitangent;
DP3 result.texcoord[5].z, view, normal;
END
)";

// Parallax-shifted lookup, bump-tilted normal, reflection-vector specular.
const char* const kPhongFragment = R"(!!ARBfp1.0
PARAM diffuseColour = program.env[0];
PARAM specularColour = program.env[1];
PARAM shape = program.env[2];
PARAM bump = program.env[3];
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
PARAM two = { 2.0, 2.0, 2.0, 2.0 };
TEMP n, t, p, len, height, uv, d, nt, v, l, r, s, specular, colour, lit;
DP3 len.x, fragment.texcoord[3], fragment.texcoord[3];
RSQ len.x, len.x;
MUL n, fragment.texcoord[3], len.x;
DP3 len.x, fragment.texcoord[4], fragment.texcoord[4];
RSQ len.x, len.x;
MUL t, fragment.texcoord[4], len.x;
DP3 len.x, fragment.texcoord[5], fragment.texcoord[5];
RSQ len.x, len.x;
MUL p, fragment.texcoord[5], len.x;
TEX height, fragment.texcoord[0], texture[0], 2D;
MAD height.x, height.z, bump.z, bump.w;
MAD uv, height.x, p, fragment.texcoord[0];
TEX d, uv, texture[0], 2D;
SUB d, d, half;
MUL d, d, bump.x;
XPD nt, n, t;
MAD n, t, d.x, n;
MAD n, nt, d.y, n;
DP3 len.x, n, n;
RSQ len.x, len.x;
MUL n, n, len.x;
DP3 len.x, fragment.texcoord[1], fragment.texcoord[1];
RSQ len.x, len.x;
MUL v, fragment.texcoord[1], len.x;
DP3 len.x, fragment.texcoord[2], fragment.texcoord[2];
RSQ len.x, len.x;
MUL l, fragment.texcoord[2], len.x;
DP3 s.x, n, l;
MUL r, n, s.x;
MAD r, r, two, -l;
DP3 s.y, r, v;
MUL_SAT s.y, s.y, shape.y;
POW s.y, s.y, shape.x;
MUL_SAT specular, specularColour, s.y;
TEX colour, uv, texture[1], 2D;
MAD colour, colour, bump.y, shape.w;
MUL colour, colour, diffuseColour;
MAD_SAT lit, colour, s.x, specular;
MAD_SAT result.color, specular, shape.z, lit;
END
)";

// As the phong vertex program with the texture coordinate unscaled; tc6 is
// the projected normal.
const char* const kPhongSpecularMapVertex = R"(!!ARBvp1.0
ATTRIB position = vertex.position;
ATTRIB normal = vertex.normal;
ATTRIB tangent = vertex.color;
PARAM mvp[4] = { state.matrix.mvp };
PARAM modelview[4] = { state.matrix.modelview };
PARAM invTrans[4] = { state.matrix.modelview.invtrans };
PARAM light = program.env[0];
TEMP eye, n, t, view, bitangent;
DP4 result.position.x, mvp[0], position;
DP4 result.position.y, mvp[1], position;
DP4 result.position.z, mvp[2], position;
DP4 result.position.w, mvp[3], position;
MOV result.texcoord[0], vertex.texcoord[0];
DP4 eye.x, modelview[0], position;
DP4 eye.y, modelview[1], position;
DP4 eye.z, modelview[2], position;
DP4 eye.w, modelview[3], position;
MOV result.texcoord[1], eye;
SUB result.texcoord[2], light, eye;
DP3 n.x, invTrans[0], normal;
DP3 n.y, invTrans[1], normal;
DP3 n.z, invTrans[2], normal;
MOV n.w, 0;
MOV result.texcoord[3], n;
DP3 t.x, invTrans[0], tangent;
DP3 t.y, invTrans[1], tangent;
DP3 t.z, invTrans[2], tangent;
MOV t.w, 0;
MOV result.texcoord[4], t;
SUB view, invTrans[3], position;
XPD bitangent, normal, tangent;
DP3 result.texcoord[5].x, view, tangent;
DP3 result.texcoord[5].y, view, bitangent;
DP3 result.texcoord[5].z, view, normal;
DP4 result.texcoord[6].x, mvp[0], normal;
DP4 result.texcoord[6].y, mvp[1], normal;
DP4 result.texcoord[6].z, mvp[2], normal;
DP4 result.texcoord[6].w, mvp[3], normal;
END
)";

// Three parallax-shifted lookups (colour, bump, specular map), each with its
// own scale and offset; an environment lookup from the projected normal
// shifted by the projected view (y flipped); the specular map scales both the
// highlight and the environment. The sum is left unclamped.
const char* const kPhongSpecularMapFragment = R"(!!ARBfp1.0
PARAM diffuseColour = program.env[0];
PARAM specularColour = program.env[1];
PARAM shape = program.env[2];
PARAM bump = program.env[3];
PARAM environment = program.env[4];
PARAM ambientColour = program.env[5];
PARAM colourLookup = program.env[6];
PARAM bumpLookup = program.env[7];
PARAM specularLookup = program.env[8];
PARAM environmentLookup = program.env[9];
PARAM projection[4] = { state.matrix.projection };
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
PARAM two = { 2.0, 2.0, 2.0, 2.0 };
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
PARAM flipY = { 1.0, -1.0, 1.0, 0.0 };
TEMP n, t, p, len, coord, height, colourUv, bumpUv, specularUv, d, nt, m;
TEMP v, l, flipped, q, e, envi, s, r, specular, c1, envTex, colour, ambient, lit;
DP3 len.x, fragment.texcoord[3], fragment.texcoord[3];
RSQ len.x, len.x;
MUL n, fragment.texcoord[3], len.x;
DP3 len.x, fragment.texcoord[4], fragment.texcoord[4];
RSQ len.x, len.x;
MUL t, fragment.texcoord[4], len.x;
DP3 len.x, fragment.texcoord[5], fragment.texcoord[5];
RSQ len.x, len.x;
MUL p, fragment.texcoord[5], len.x;
MAD coord, fragment.texcoord[0], colourLookup, colourLookup.zwzw;
TEX height, coord, texture[0], 2D;
MAD height.x, height.z, bump.z, bump.w;
MAD colourUv, height.x, p, coord;
MAD coord, fragment.texcoord[0], bumpLookup, bumpLookup.zwzw;
TEX height, coord, texture[0], 2D;
MAD height.x, height.z, bump.z, bump.w;
MAD bumpUv, height.x, p, coord;
MAD coord, fragment.texcoord[0], specularLookup, specularLookup.zwzw;
TEX height, coord, texture[0], 2D;
MAD height.x, height.z, bump.z, bump.w;
MAD specularUv, height.x, p, coord;
TEX d, bumpUv, texture[0], 2D;
SUB d, d, half;
MUL d, d, bump.x;
XPD nt, n, t;
MAD n, t, d.x, n;
MAD n, nt, d.y, n;
DP3 len.x, n, n;
RSQ len.x, len.x;
MUL n, n, len.x;
TEX m, specularUv, texture[2], 2D;
DP3 len.x, fragment.texcoord[1], fragment.texcoord[1];
RSQ len.x, len.x;
MUL v, fragment.texcoord[1], len.x;
DP3 len.x, fragment.texcoord[2], fragment.texcoord[2];
RSQ len.x, len.x;
MUL l, fragment.texcoord[2], len.x;
MUL flipped, v, flipY;
DP3 q.x, projection[0], flipped;
DP3 q.y, projection[1], flipped;
DP3 e.x, projection[0], n;
DP3 e.y, projection[1], n;
MAD e.xy, q, environment.zwzw, e;
MUL e.y, e.y, half.y;
MAD e.xy, e, environmentLookup, environmentLookup.zwzw;
MAD e.xy, e, half, half;
TEX envi, e, texture[3], 2D;
MUL envi, envi, m;
DP3 s.x, n, l;
DP3 s.y, v, n;
MUL s.y, s.y, two.y;
MAD r, -n, s.y, v;
DP3_SAT s.z, r, l;
MAD s.w, m.x, half.x, half.x;
MUL s.z, s.z, s.w;
POW_SAT s.z, s.z, shape.x;
MUL_SAT specular, specularColour, s.z;
TEX c1, colourUv, texture[1], 2D;
MUL envTex, c1, environment.y;
MUL envTex, envTex, envi;
MAD colour, c1, bump.y, shape.w;
MUL ambient, colour, ambientColour;
MUL colour, colour, diffuseColour;
MAD_SAT lit, colour, s.x, specular;
MAD_SAT lit, specular, shape.z, lit;
MAD lit, envi, environment.x, lit;
ADD lit, lit, envTex;
ADD result.color.xyz, lit, ambient;
MOV result.color.w, one.w;
END
)";

// Blend modes: texture coordinate to both units, colour passed on.
const char* const kBlendMultiplyVertex = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.texcoord[0], vertex.texcoord[0];
MOV result.texcoord[1], vertex.texcoord[0];
MOV result.color, vertex.color;
END
)";

// Screen, add and sub draw flat at depth 0 (w 1), whatever the matrices say
// about depth.
const char* const kBlendFlatVertex = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
PARAM depthZero = { 0.0, 0.0, 0.0, 1.0 };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
MOV result.position.zw, depthZero;
MOV result.texcoord[0], vertex.texcoord[0];
MOV result.texcoord[1], vertex.texcoord[0];
MOV result.color, vertex.color;
END
)";

// a = base (alpha taken as 1), b = layer, q = colour: (b q q.w + 1 - q.w) a.
const char* const kBlendMultiplyFragment = R"(!!ARBfp1.0
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP a, b, layer;
TEX a, fragment.texcoord[0], texture[0], 2D;
MOV a.w, one.w;
TEX b, fragment.texcoord[1], texture[1], 2D;
MUL layer, b, fragment.color;
MUL layer, layer, fragment.color.w;
ADD layer, layer, one;
SUB layer, layer, fragment.color.w;
MUL result.color, layer, a;
END
)";

// 1 - ((1 - b) q q.w + 1 - q.w) (1 - a).
const char* const kBlendScreenFragment = R"(!!ARBfp1.0
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP a, b, layer;
TEX a, fragment.texcoord[0], texture[0], 2D;
MOV a.w, one.w;
TEX b, fragment.texcoord[1], texture[1], 2D;
SUB b, one, b;
MUL layer, b, fragment.color;
MUL layer, layer, fragment.color.w;
ADD layer, layer, one;
SUB layer, layer, fragment.color.w;
SUB a, one, a;
MUL layer, layer, a;
SUB result.color, one, layer;
END
)";

// a + b q q.w.
const char* const kBlendAddFragment = R"(!!ARBfp1.0
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP a, b, layer;
TEX a, fragment.texcoord[0], texture[0], 2D;
MOV a.w, one.w;
TEX b, fragment.texcoord[1], texture[1], 2D;
MUL layer, b, fragment.color;
MAD result.color, layer, fragment.color.w, a;
END
)";

// a - b q q.w.
const char* const kBlendSubFragment = R"(!!ARBfp1.0
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP a, b, layer;
TEX a, fragment.texcoord[0], texture[0], 2D;
MOV a.w, one.w;
TEX b, fragment.texcoord[1], texture[1], 2D;
MUL layer, b, fragment.color;
MAD result.color, -layer, fragment.color.w, a;
END
)";

// Position through the combined matrix; texture coordinate 0 and the vertex colour pass through
// unchanged. Only bump height uses it, and its fragment program reads texture coordinate 0 alone.
const char* const kPositionTexCoordColourVertex = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.texcoord[0], vertex.texcoord[0];
MOV result.color, vertex.color;
END
)";

// Weighted height w(x) = tex0(x).rgb . env1: red and green are the central
// differences along x and y mapped around 0.5, blue the height, alpha 0.
const char* const kBumpHeightFragment = R"(!!ARBfp1.0
PARAM offsets = program.env[0];
PARAM weights = program.env[1];
PARAM half = { 0.5, 0.5, 0.5, 0.5 };
PARAM zero = { 0.0, 0.0, 0.0, 0.0 };
TEMP dx, dy, coord, sample, w, bumpColour;
SWZ dx, offsets, x, 0, 0, 0;
SWZ dy, offsets, 0, y, 0, 0;
SUB coord, fragment.texcoord[0], dx;
TEX sample, coord, texture[0], 2D;
DP3 w.x, sample, weights;
ADD coord, fragment.texcoord[0], dx;
TEX sample, coord, texture[0], 2D;
DP3 w.y, sample, weights;
SUB coord, fragment.texcoord[0], dy;
TEX sample, coord, texture[0], 2D;
DP3 w.z, sample, weights;
ADD coord, fragment.texcoord[0], dy;
TEX sample, coord, texture[0], 2D;
DP3 w.w, sample, weights;
TEX sample, fragment.texcoord[0], texture[0], 2D;
DP3 bumpColour.z, sample, weights;
SUB bumpColour.x, w.x, w.y;
SUB bumpColour.y, w.z, w.w;
MAD bumpColour.xy, bumpColour, half, half;
MOV bumpColour.w, zero.w;
MOV result.color, bumpColour;
END
)";

// The effect passes each vertex's screen motion in the normal attribute.
const char* const kMotionVectorVertex = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.texcoord[0], vertex.normal;
END
)";

// Writes the interpolated texture coordinate 0, which the motion-vector vertex program fills from
// the normal attribute, straight to the colour output. The motion blur program decodes these
// images as 2c - 1, so the effect's motion must already be mapped around 0.5: a colour of 0.75 in
// x reads back as a motion of 0.5.
const char* const kMotionVectorFragment = R"(!!ARBfp1.0
MOV result.color, fragment.texcoord[0];
END
)";

// Position through the combined matrix and texture coordinate 0 only; shared by motion blur, limit
// and exponential sum, whose fragment programs read texture coordinate 0 and never a vertex
// colour.
const char* const kPositionTexCoordVertex = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MOV result.texcoord[0], vertex.texcoord[0];
END
)";

// Decodes both motion images (0.5 is no motion), follows the longer one
// (length over xyz) and averages 16 samples of the picture along it at
// tc0 + v (env0.x + k env0.y).
const char* const kMotionBlurFragment = R"(!!ARBfp1.0
PARAM blur = program.env[0];
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
PARAM two = { 2.0, 2.0, 2.0, 2.0 };
PARAM weight = { 0.0625, 0.0625, 0.0625, 0.0625 };
PARAM steps0 = { 0.0, 1.0, 2.0, 3.0 };
PARAM steps1 = { 4.0, 5.0, 6.0, 7.0 };
PARAM steps2 = { 8.0, 9.0, 10.0, 11.0 };
PARAM steps3 = { 12.0, 13.0, 14.0, 15.0 };
TEMP va, vb, lengths, v, at0, at1, at2, at3, coord, sample, sum;
TEX va, fragment.texcoord[0], texture[1], 2D;
TEX vb, fragment.texcoord[0], texture[2], 2D;
MAD va, va, two, -one;
MAD vb, vb, two, -one;
DP3 lengths.x, va, va;
DP3 lengths.y, vb, vb;
SUB lengths.x, lengths.x, lengths.y;
CMP v, lengths.x, vb, va;
MAD at0, steps0, blur.y, blur.x;
MAD at1, steps1, blur.y, blur.x;
MAD at2, steps2, blur.y, blur.x;
MAD at3, steps3, blur.y, blur.x;
MAD coord, v, at0.x, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MUL sum, sample, weight;
MAD coord, v, at0.y, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at0.z, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at0.w, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at1.x, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at1.y, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at1.z, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at1.w, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at2.x, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at2.y, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at2.z, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at2.w, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at3.x, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at3.y, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at3.z, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD sum, sample, weight, sum;
MAD coord, v, at3.w, fragment.texcoord[0];
TEX sample, coord, texture[0], 2D;
MAD result.color, sample, weight, sum;
END
)";

// sat(sat(t - env0.x) env0.y) pow(t . env1, env0.z).
const char* const kLimitFragment = R"(!!ARBfp1.0
PARAM limit = program.env[0];
PARAM weights = program.env[1];
TEMP t, lum, bright;
TEX t, fragment.texcoord[0], texture[0], 2D;
DP3 lum.x, t, weights;
POW lum.x, lum.x, limit.z;
SUB_SAT bright, t, limit.x;
MUL_SAT bright, bright, limit.y;
MUL result.color, bright, lum.x;
END
)";

// Each picture gained, weighted by its luminance to a power, then summed.
const char* const kExponentialSumFragment = R"(!!ARBfp1.0
PARAM exponents = program.env[0];
PARAM weights = program.env[1];
PARAM gains = program.env[2];
TEMP t, u, lum, a, b;
TEX t, fragment.texcoord[0], texture[0], 2D;
TEX u, fragment.texcoord[0], texture[1], 2D;
DP3 lum.x, t, weights;
DP3 lum.y, u, weights;
POW lum.x, lum.x, exponents.x;
POW lum.y, lum.y, exponents.y;
MUL_SAT a, t, gains.x;
MUL_SAT a, a, lum.x;
MUL_SAT b, u, gains.y;
MUL_SAT b, b, lum.y;
ADD_SAT result.color, a, b;
END
)";

// One row per program pair: the record that receives the compiled names and the two texts to
// compile. Rows may share one vertex text, as the three flat blends and the three full-picture
// programs do; it is compiled again for each row, so each pair owns its own vertex program name.
struct ProgramSources {
    // Points into the global programs; its name labels the log lines and warnings, and
    // initGlPrograms overwrites its vertex and fragment fields.
    GpuProgram* pair;
    const char* vertex;
    const char* fragment;
};

// Compile order; the log shows it.
const ProgramSources kProgramTable[] = {
    {&programs.phong, kPhongVertex, kPhongFragment},
    {&programs.phongSpecularMap, kPhongSpecularMapVertex, kPhongSpecularMapFragment},
    {&programs.blendMultiply, kBlendMultiplyVertex, kBlendMultiplyFragment},
    {&programs.blendScreen, kBlendFlatVertex, kBlendScreenFragment},
    {&programs.blendAdd, kBlendFlatVertex, kBlendAddFragment},
    {&programs.blendSub, kBlendFlatVertex, kBlendSubFragment},
    {&programs.bumpHeight, kPositionTexCoordColourVertex, kBumpHeightFragment},
    {&programs.motionVector, kMotionVectorVertex, kMotionVectorFragment},
    {&programs.motionBlur, kPositionTexCoordVertex, kMotionBlurFragment},
    {&programs.limit, kPositionTexCoordVertex, kLimitFragment},
    {&programs.exponentialSum, kPositionTexCoordVertex, kExponentialSumFragment},
};

// [SECTION] Compilation

struct GlErrorReport {
    bool error = false;  // glGetError reported an error
    int position = -1;   // GL_PROGRAM_ERROR_POSITION_ARB, -1 for none
};

// Logs the GL error text and, when GL reports a program error position, that
// position (formatted by positionFormat, ", pos %d" or ", pos %d: ") and the
// source from there, up to 20 characters; then "\n".
GlErrorReport reportGlError(const char* source, int length, const char* positionFormat) {
    GlErrorReport report;
    // glGetError returns and clears one pending error flag, so each call here takes the error left
    // by the GL call just before it; an error left by earlier code would be charged to this step
    // instead.
    const GLenum error = glGetError();
    report.error = error != GL_NO_ERROR;
    // gluErrorString also has text for GL_NO_ERROR, so a line is logged after every step, not only
    // after failures.
    const GLubyte* text = gluErrorString(error);
    if (text != nullptr)
        platform::debugLog("%s", reinterpret_cast<const char*>(text));
    else
        platform::debugLog("unknown GL error 0x%04x", error);
    GLint position = -1;
    // Queried after every step, not just program loads, so the other steps also show whatever
    // position GL currently holds.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // Kept in the report so compileProgram can decide on and word its warning.
    report.position = position;
    if (position != -1) {
        platform::debugLog(positionFormat, position);
        // GL keeps the position of the last load, which may be an earlier
        // program's, so it can lie past this source's end.
        if (position >= 0 && position < length) {
            // At most 20 characters from the error position, fewer near the end: position 95 in a
            // 100-character source shows 5, position 10 shows 20.
            const int shown = length - position < 20 ? length - position : 20;
            platform::debugLog("%.*s", shown, source + position);
        }
    }
    // Ends the line begun by the error text, whether or not a position and source excerpt were
    // added.
    platform::debugLog("\n");
    return report;
}

// Writes one warning line to stderr with the program's label, the error position (-1 when GL gave
// none) and the driver's error string.
void warnCompileFailure(const char* name, int position) {
    // The driver's reason, on one line.
    const GLubyte* reason = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    // A null error string becomes empty, so the warning still prints with an empty reason.
    std::string line = reason != nullptr ? reinterpret_cast<const char*>(reason) : "";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(stderr, "gfx: warning: GL program \"%s\" failed to compile (position %d): %s\n", name, position,
                 line.c_str());
}

}  // namespace

// Generates a program name, binds it to target and loads source as ASCII program text, reporting
// to the debug log after each of the three steps. The new program is left bound to target, and its
// name is returned whether or not the load succeeded; a failure shows only in the log and the
// stderr warning. Needs a current context and the entry points already fetched.
GLuint compileProgram(const char* name, GLenum target, const char* source) {
    // ProgramStringARB takes an explicit length; strlen excludes the terminator, so GL receives
    // exactly the program text, and the same length bounds the error excerpt.
    const int length = static_cast<int>(std::strlen(source));
    platform::debugLog("START compiling %s\n", name);
    GLuint program = 0;
    gl::GenProgramsARB(1, &program);
    // The reports after name generation and binding are only logged; only the load's report
    // decides whether to warn.
    reportGlError(source, length, ", pos %d");
    gl::BindProgramARB(target, program);
    reportGlError(source, length, ", pos %d");
    gl::ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, source);
    // The ": " in this format joins the position to the source excerpt that follows it in the log.
    const GlErrorReport load = reportGlError(source, length, ", pos %d: ");
    // A failed load may show as an error flag, an error position, or both; either one triggers the
    // warning.
    if (load.error || load.position != -1) warnCompileFailure(name, load.position);
    platform::debugLog("END compiling %s\n", name);
    return program;
}

// Needs a current context, because both the extension string and the loader depend on it.
// Extensions are checked first, so a driver that lacks one returns false here without a message
// from this function. Entry points are fetched next, before compileProgram calls any gl:: pointer,
// and nothing is compiled unless both checks pass. True means every pair was compiled, not that
// every compile succeeded.
bool initGlPrograms() {
    if (!missingGlExtensions().empty()) return false;
    if (!fetchGlEntryPoints()) {
        // Reached only when every required extension is advertised but the loader still returns
        // null for at least one entry point.
        std::fprintf(stderr,
                     "gfx: error: the GL driver lacks an entry point of the ARB program, "
                     "multitexture or framebuffer object extensions\n");
        return false;
    }
    // Rows are compiled in table order, vertex before fragment, so the START and END lines in the
    // log follow kProgramTable.
    for (const ProgramSources& row : kProgramTable) {
        // Copied into a std::string so labels such as "phong vertex program" can be built by
        // concatenation; each temporary's c_str stays valid until compileProgram returns, because
        // the temporary lives to the end of the full expression.
        const std::string pairName = row.pair->name;
        row.pair->vertex = compileProgram((pairName + " vertex program").c_str(), GL_VERTEX_PROGRAM_ARB, row.vertex);
        row.pair->fragment =
            compileProgram((pairName + " fragment program").c_str(), GL_FRAGMENT_PROGRAM_ARB, row.fragment);
    }
    return true;
}

// [SECTION] Binding

void bindProgramPair(const GpuProgram& pair) {
    // Both targets are enabled together; a stage whose target is disabled falls back to
    // fixed-function processing, and each pair is written for both stages.
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    // Binding makes these the current programs for their targets; other pairs stay compiled and
    // keep their names.
    gl::BindProgramARB(GL_VERTEX_PROGRAM_ARB, pair.vertex);
    gl::BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, pair.fragment);
}

// Writes program.env[index] of the vertex target, four floats read from value.x on. Environment
// parameters belong to the target rather than to one program, so every vertex program sees the
// value: the phong vertex programs read the light at env 0, and the phong pair also reads a
// texture-coordinate scale at env 1.
void setVertexEnv(int index, const Vec4& value) {
    gl::ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(index), &value.x);
}

// The same for the fragment target, which all fragment programs share: the phong fragment program
// reads env 0 to 3 (diffuse colour, specular colour, shape, bump), the specular-map variant 0 to
// 9, and limit and exponential sum reuse the low indices with their own meanings. Values therefore
// have to be set again after switching pairs.
void setFragmentEnv(int index, const Vec4& value) {
    gl::ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(index), &value.x);
}

// Only disables the two targets, which returns both stages to fixed function; the program bindings
// are left as they are, so enabling the targets again reuses the last bound pair.
void unbindProgramPair() {
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
}
