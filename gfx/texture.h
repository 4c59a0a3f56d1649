// Textures: every GL 2D texture of the demo, registered under a unique name.
//
// The process-wide TextureRegistry owns the entries from creation until
// deleteAllTextures(); Texture pointers handed out stay valid until then.
// Rules:
// - Names are matched exactly (byte for byte, case-sensitive); the first
//   match wins and entries are never reordered.
// - Creating operations are get-or-create: when the name exists, that
//   texture comes back unchanged, whatever the other arguments say (no
//   reload, no resize). Only reloadImageTextures replaces pixels. New textures start with wrap GL_REPEAT and filters
//   GL_LINEAR.
// - An image that fails to load creates and registers nothing.
// - A name not in the registry makes the by-name operations do nothing.
// Needs a current GL context and fetched entry points for everything but findTexture.
#pragma once
#include <array>
#include <deque>
#include <string>
#include <string_view>

#include "gfx/gl.h"
#include "gfx/image.h"

// How an image texture was made, so a changed file can be decoded again
// the same way. An empty path: the texture holds no image file.
struct ImageSource {
    std::string path;
    bool png = false;  // else JPEG
    bool bump = false;
    float saturation = 1.0f;
    std::array<float, 3> colourScale = kNoColourScale;
    float offset = 0.0f;
};

struct Texture {
    std::string name;
    GLuint id = 0;  // GL texture object
    ImageSource source;
};

struct TextureRegistry {
    std::deque<Texture> textures;  // creation order; a deque keeps entries in place as it grows
};

inline TextureRegistry g_textureRegistry;

// The registered texture called `name`, or null.
Texture* findTexture(std::string_view name);

// Binds the texture to GL_TEXTURE_2D of the active unit and sets both wrap
// modes to `wrap` and both filters to `filter`.
void setTextureParams(const Texture& texture, GLint wrap, GLint filter);

// setTextureParams on the texture called `name`; an unknown name does nothing.
void setTextureParamsByName(GLint wrap, GLint filter, std::string_view name);

// setTextureParams on the texture (called `name`); no texture, or a name not
// in the registry, binds texture 0, never what was bound before: fixed-function
// drawing then comes out untextured, and programs sample black.
void bindTextureOrNone(const Texture* texture, GLint wrap, GLint filter);
void bindTextureOrNone(std::string_view name, GLint wrap, GLint filter);

// The end of a multi-unit draw: disables 2D texturing and binds texture 0
// on units highestUnit down to 1, then leaves unit 0 active with texture 0
// bound (its 2D texturing as it was).
void releaseTextureUnits(int highestUnit);

// Get-or-create an 8-bit texture of `format` (internal format = format).
// width 0 means the render size; otherwise height 0 means height = width.
// Without pixels the level is zero-filled (GL_DEPTH_COMPONENT gets no data);
// pixels, when given, hold width * height RGBA bytes and are converted with
// BumpFromHeight first when `bump` is set. A negative size or one beyond
// GL_MAX_TEXTURE_SIZE registers the texture without storage and shows a
// message. Never null.
Texture* textureCreate(bool bump, int width, std::string_view name, int height, const unsigned char* pixels,
                       GLenum format);

// Get-or-create a GL_RGBA texture from the PNG file `path` (loadPng with the
// colour arguments), bump-converted when `bump` is set. Null when the image
// does not load.
Texture* textureFromPng(bool bump, std::string_view name, std::string_view path, float saturation,
                        const std::array<float, 3>& colourScale = kNoColourScale, float offset = 0.0f);

// Get-or-create a texture from the JPEG file `path` (internal format GL_RGBA
// from RGB pixels), bump-converted when `bump` is set. Null when the image
// does not load.
Texture* textureFromJpeg(bool bump, std::string_view name, std::string_view path);

// Decodes the image file `path` again (spelled as it was loaded) into every
// texture made from it, keeping each texture's name and GL object, so every
// effect reading it by name sees the new pixels. A texture whose image no
// longer loads keeps its pixels (the loader has shown its message). True
// when every such texture was replaced; false when one failed or none came
// from path.
bool reloadImageTextures(std::string_view path);

// Copies the lower-left width x height pixels of the current frame buffer
// into level 0 of the texture called `name` at (0, 0); width 0 copies the
// render size. Returns the texture, or null (and copies nothing) for an
// unknown name. A depth texture receives depth.
Texture* copyToTexture(int width, int height, std::string_view name);

// Binds the texture called `name` and draws one GL_QUADS quad over
// (-1, -1)..(1, 1) with texture coordinates (0, 0)..(1, 1). The caller sets
// matrices and states. An unknown name draws nothing.
void drawTextureQuad(std::string_view name);

// The quad drawTextureQuad draws, with whatever texture is bound: (-1, -1)..(1, 1),
// texture (0, 0) at the lower left.
void drawViewportQuad();

// The same quad upside down: texture (0, 0) at the upper left.
void drawFlippedViewportQuad();

// Deletes every registered texture's GL object and empties the registry.
void deleteAllTextures();

// Start-up textures, in this order: "screen" and "back" at the render size,
// "glow" 256 x 256 (all GL_RGBA), and "shadowmap0".."shadowmap3" of
// renderHeight x renderHeight in GL_DEPTH_COMPONENT.
void createSharedTextures();
