// Materials: how a lit, textured surface is shaded by the "phong with
// specular map" program pair, read from a small text file; and PhongParams,
// the shared parameter block of the plain "phong" pair.
//
// A Material is parsed once (loadMaterial), loads its textures at once into
// the TextureRegistry, is immutable afterwards and is owned by whoever
// declared it. It holds texture names, not texture objects: binding looks
// them up every time.
//
// Material file rules (text, read whole through the data pack):
// - Lines end at a line feed; text after the last line feed is ignored;
//   carriage returns are dropped; "//" starts a comment.
// - Every line is searched for every key as a plain, case-sensitive
//   substring (first occurrence); spaces, then "=" must follow or the key is
//   absent from that line. Later lines override earlier ones.
// - The value starts after "=" and spaces and ends at the line's end, a "]"
//   or a space (a space right after a comma continues a list). A value
//   starting with a double quote ends at the next one; spaces inside are
//   dropped.
// - Numbers are comma lists: up to four items read as floats, items that
//   are not numbers skipped. A key sets its whole field; components the
//   line does not give are 0, and so is every field whose key never appears.
// - Repeat modes: the number truncated, 0 GL_CLAMP, 1 GL_REPEAT,
//   2 GL_MIRRORED_REPEAT, other integers passed to GL as they are.
// - `texture`, `textureSpecular`, `textureEnv` load the named image (PNG when
//   the name contains ".png", else JPEG) under the name itself;
//   `textureBump` loads it bump-converted under the name + "Bump" and stores
//   that name. An empty name loads nothing.
#pragma once
#include <string>
#include <string_view>

#include "gfx/gl.h"
#include "gfx/vecmath.h"

struct Material {
    Vec3 specular;                               // fragment env 1, times the light colour
    Vec3 diffuse;                                // fragment env 0, times the light colour
    Vec3 ambient;                                // fragment env 5, times the light colour
    float specularPow = 0.0f;                    // fragment env 2.x
    float specularAdd = 0.0f;                    // fragment env 2.z
    float envAmount = 0.0f;                      // fragment env 4.x
    float envTexAmount = 0.0f;                   // fragment env 4.y
    Vec2 envPosMul;                              // fragment env 4.z, 4.w
    float bump = 0.0f;                           // fragment env 3.x
    float texMul = 0.0f;                         // fragment env 3.y
    float texAdd = 0.0f;                         // fragment env 2.w
    float parallaxDepth = 0.0f;                  // fragment env 3.z
    float parallaxBias = 0.0f;                   // fragment env 3.w
    Vec4 texScaleOffset;                         // fragment env 6: colour lookup scale xy, offset zw
    Vec4 texBumpScaleOffset;                     // fragment env 7
    Vec4 texSpecularScaleOffset;                 // fragment env 8
    Vec4 texEnvScaleOffset;                      // fragment env 9
    GLint textureRepeatMode = GL_CLAMP;          // wrap on unit 1
    GLint textureBumpRepeatMode = GL_CLAMP;      // wrap on unit 0
    GLint textureSpecularRepeatMode = GL_CLAMP;  // wrap on unit 2
    GLint textureEnvRepeatMode = GL_CLAMP;       // wrap on unit 3
    std::string texture;                         // unit 1, colour
    std::string textureBump;                     // unit 0, bump ("<file>Bump")
    std::string textureSpecular;                 // unit 2, specular map
    std::string textureEnv;                      // unit 3, environment map
};

// Parses the material file `fileName` (read with loadFile) and loads its
// textures. A file the data pack cannot supply gives the all-zero Material
// with empty texture names (the data pack has shown its message).
Material loadMaterial(std::string_view fileName);

// Per-light binding, with the "phong with specular map" pair already bound:
// units 3, 2, 1, 0 get textureEnv, textureSpecular, texture, textureBump with
// their repeat modes and GL_LINEAR filtering and 2D texturing enabled (a
// name not in the registry binds texture 0); vertex env 0 = the eye-space
// light position with w = 0; fragment env 0..9 from the material, the
// colours multiplied by `lightColour`. Leaves unit 0 active.
void bindMaterial(const Material& material, const Vec3& lightColour, const Vec4& eyeLightPosition);

// The parameter block of the plain "phong" pair, sent as fragment env 1, 2, 3.
struct PhongParams {
    Vec4 specularColour;  // fragment env 1
    Vec4 specularShape;   // fragment env 2: power, multiplier, add, texture add
    Vec4 bumpShape;       // fragment env 3: bump, texture multiplier, parallax depth, parallax bias
};

// Process-wide; zero at start.
inline PhongParams g_phongParams;

// Per-render defaults: specularColour (1.5, 1.4, 1.1, 1), specularShape
// power 4 and multiplier 0.995 (add and texture add keep their values),
// bumpShape (2, 0.15, 0.01, 0).
void resetPhongParams();
