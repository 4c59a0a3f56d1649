// The named ARB vertex/fragment program pairs every effect draws with.
// Owns the eleven process-wide GpuProgram pairs and their built-in program
// texts; compiles them once at start-up (initGlPrograms) and binds them as
// pairs. Rules:
//  - Programs are fed only through program environment parameters, set by
//    the caller with gl::ProgramEnvParameter4fvARB while the pair is bound.
//  - Compilation never stops the demo: a program that fails to compile is
//    written to the debug log (and warned about once on stderr); its object
//    name is kept and binding it draws whatever the driver makes of it.
//  - Texture units, inputs and environment slots of each pair are listed at
//    its field in GpuPrograms below.
#pragma once
#include "gfx/gl.h"
#include "gfx/vecmath.h"

// One program pair. `name` is the pair's base name; the log calls the two
// programs "<name> vertex program" and "<name> fragment program".
struct GpuProgram {
    const char* name = "";
    GLuint vertex = 0;
    GLuint fragment = 0;
};

// Notation below: vertex env n / fragment env n are program environment
// parameters of the vertex / fragment target; tex k is texture unit k.
struct GpuPrograms {
    // Per-pixel light with bump and parallax. Vertex env 0 light position (eye
    // space), vertex env 1 texture-coordinate scale. tex 0 bump/height,
    // tex 1 colour. Fragment env 0 diffuse colour, 1 specular colour,
    // 2 (exponent, dot scale, specular add, colour offset),
    // 3 (bump strength, colour multiplier, parallax scale, parallax bias).
    // Meshes send their tangent in the colour attribute.
    GpuProgram phong{"phong"};
    // As phong plus tex 2 specular map and tex 3 environment map; vertex env 1
    // unused. Fragment env 0 to 3 as phong, 4 (environment add, environment x
    // colour, projected-view offsets x, y), 5 ambient colour, 6/7/8 scale (xy)
    // and offset (zw) of the colour/bump/specular lookups, 9 scale and offset
    // of the environment coordinate. Output alpha is 1.
    GpuProgram phongSpecularMap{"phong with specular map"};
    // The four blend modes: tex 0 base picture, tex 1 layer; the layer colour
    // and opacity come in the vertex colour. Screen, add and sub draw at depth 0.
    GpuProgram blendMultiply{"blend multiply"};
    GpuProgram blendScreen{"blend screen"};
    GpuProgram blendAdd{"blend add"};
    GpuProgram blendSub{"blend sub"};
    // Height image (tex 0) to bump picture: fragment env 0 (x, y) sampling
    // offsets, env 1 RGB weights. Output alpha is 0.
    GpuProgram bumpHeight{"bump height"};
    // Writes the vertex normal attribute (the screen motion) as the colour.
    GpuProgram motionVector{"motion vector"};
    // tex 0 picture smeared along the motion images on tex 1 and tex 2 in 16
    // samples; fragment env 0 (first sample position, step).
    GpuProgram motionBlur{"motion blur"};
    // Bright pass of tex 0: fragment env 0 (threshold, gain, exponent),
    // env 1 RGB weights.
    GpuProgram limit{"limit"};
    // tex 0 and tex 1 mixed: fragment env 0 (x, y) exponents, env 1 RGB
    // weights, env 2 (x, y) gains.
    GpuProgram exponentialSum{"exponential sum"};
};

// The process-wide pairs; object names are 0 until initGlPrograms ran.
extern GpuPrograms programs;

// Checks the extension string for kRequiredGlExtensions, fetches the entry
// points, then compiles all 22 programs in table order (each pair vertex
// first). Needs a current context. Returns false, compiling nothing, when an
// extension or entry point is missing (missingGlExtensions() names the
// former); compile failures do not make it fail.
bool initGlPrograms();

// The RGB weights of luminance, the "RGB weights" parameter of the limit,
// exponential sum and bump height fragment programs.
inline constexpr Vec4 kLuminanceWeights{0.299f, 0.587f, 0.114f, 0.0f};

// Program environment parameter `index` of the bound vertex / fragment program.
void setVertexEnv(int index, const Vec4& value);
void setFragmentEnv(int index, const Vec4& value);

// Creates one program object for target (GL_VERTEX_PROGRAM_ARB or
// GL_FRAGMENT_PROGRAM_ARB), loads the NUL-terminated source into it and
// returns its name, also when the source did not compile. name is only used
// in the log lines.
GLuint compileProgram(const char* name, GLenum target, const char* source);

// Enables both program targets and binds the pair's programs to them.
void bindProgramPair(const GpuProgram& pair);

// Disables both program targets (back to fixed function).
void unbindProgramPair();
