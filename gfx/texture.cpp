/*
 * Keeps every GL texture in g_textureRegistry under a name and finds them with a linear scan.
 * Creation goes through registerTexture, which appends an entry, generates the GL object and
 * applies default parameters, leaving the texture bound so the upload that follows lands in it.
 * Image textures are decoded first and registered only on success. They keep their ImageSource so
 * reloadImageTextures can decode them the same way again. The remaining functions bind, fill from
 * the frame buffer, draw or delete registered textures by name or by pointer.
 */
#include "gfx/texture.h"

#include <vector>

#include "gfx/render_geometry.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

constexpr const char* kTextureErrorCaption = "Error";

// A fresh GL texture with the default parameters, appended to the registry
// and left bound to GL_TEXTURE_2D.
Texture& registerTexture(std::string_view name) {
    // emplace_back on a deque leaves earlier entries where they are, so pointers handed out
    // earlier stay valid.
    Texture& texture = g_textureRegistry.textures.emplace_back();
    texture.name = name;
    glGenTextures(1, &texture.id);
    setTextureParams(texture, GL_REPEAT, GL_LINEAR);
    return texture;
}

// Level 0 of the bound texture from tightly packed rows (RGB rows need not
// be 4-byte aligned, so the unpack alignment is 1 for the call).
void uploadLevel0(GLint internalFormat, int width, int height, GLenum format, const void* pixels) {
    // The caller's unpack alignment is saved and restored around the upload. For example, an RGB
    // row 3 pixels wide is 9 bytes, but with alignment 4 GL would expect 12.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void bumpInPlace(Image& image) {
    // The buffer is the same size as the source, so after the swap the width, height and bytes per
    // pixel still describe the bumped pixels.
    std::vector<unsigned char> bumped(image.pixels.size());
    BumpFromHeight(image.pixels.data(), bumped.data(), image.width, image.height, image.bytesPerPixel);
    image.pixels.swap(bumped);
}

// The image as the texture's source says to make it; false (after the
// loader's message) when it does not load.
bool decodeImageSource(const ImageSource& source, Image& image) {
    if (source.png) {
        if (loadPng(source.path, image, source.saturation, source.colourScale, source.offset) != PngStatus::Ok)
            return false;
    } else if (loadJpeg(source.path, image) != JpegStatus::Ok) {
        return false;
    }
    // Bumping is applied after decoding, so a reload with bump set converts the fresh file again.
    if (source.bump) bumpInPlace(image);
    return true;
}

// Level 0 of the bound texture from a decoded image (RGBA from PNG, RGB from JPEG).
void uploadImage(const Image& image) {
    // The internal format is always GL_RGBA. Only the layout of the source follows bytesPerPixel:
    // 4 is read as RGBA, any other count as RGB.
    uploadLevel0(GL_RGBA, image.width, image.height, image.bytesPerPixel == 4 ? GL_RGBA : GL_RGB, image.pixels.data());
}

bool sizeFitsGl(int width, int height) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // Zero and negative sides fail here too, although textureCreate has already turned zero sizes
    // into real ones.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide;
}

}  // namespace

Texture* findTexture(std::string_view name) {
    // The first match wins, and the cost grows with the number of registered textures.
    for (Texture& texture : g_textureRegistry.textures)
        if (texture.name == name) return &texture;
    return nullptr;
}

void setTextureParams(const Texture& texture, GLint wrap, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void setTextureParamsByName(GLint wrap, GLint filter, std::string_view name) {
    if (const Texture* texture = findTexture(name)) setTextureParams(*texture, wrap, filter);
}

Texture* textureCreate(bool bump, int width, std::string_view name, int height, const unsigned char* pixels,
                       GLenum format) {
    // An existing name returns before any other argument is looked at.
    if (Texture* existing = findTexture(name)) return existing;
    // Examples: width 0 gives the render size, 1024 x 512 by default, and height is ignored; width
    // 256 with height 0 gives 256 x 256.
    if (width == 0) {
        width = g_renderGeometry.renderWidth;
        height = g_renderGeometry.renderHeight;
    } else if (height == 0) {
        height = width;
    }
    // The texture is registered before the size check, so a bad size still leaves a named texture
    // with default parameters and no level 0.
    Texture& texture = registerTexture(name);
    if (!sizeFitsGl(width, height)) {
        platform::showMessage(
            kTextureErrorCaption,
            platform::formatText("Error: texture %.*s has an unusable size %d x %d; it stays empty.\n",
                                 static_cast<int>(name.size()), name.data(), width, height),
            platform::MessageIcon::Error);
        return &texture;
    }
    // Width is widened before the multiplication so a large size does not overflow int. Four bytes
    // per pixel covers every 8-bit format up to RGBA.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    if (!pixels) {
        // Depth storage is reserved without data; the zero buffer, sized as RGBA, is only for
        // colour formats.
        if (format == GL_DEPTH_COMPONENT) {
            uploadLevel0(static_cast<GLint>(format), width, height, format, nullptr);
        } else {
            const std::vector<unsigned char> zeros(bytes, 0);
            uploadLevel0(static_cast<GLint>(format), width, height, format, zeros.data());
        }
    } else if (bump) {
        std::vector<unsigned char> bumped(bytes);
        // The bumped output is sized and read as 4 bytes per pixel.
        BumpFromHeight(pixels, bumped.data(), width, height, 4);
        uploadLevel0(static_cast<GLint>(format), width, height, format, bumped.data());
    } else {
        uploadLevel0(static_cast<GLint>(format), width, height, format, pixels);
    }
    return &texture;
}

Texture* textureFromPng(bool bump, std::string_view name, std::string_view path, float saturation,
                        const std::array<float, 3>& colourScale, float offset) {
    if (Texture* existing = findTexture(name)) return existing;
    // The aggregate order is path, png = true, bump, saturation, colourScale, offset.
    const ImageSource source{std::string(path), true, bump, saturation, colourScale, offset};
    Image image;
    // Decoding comes before registration, so a failed load leaves nothing under the name and a
    // later call can try again.
    if (!decodeImageSource(source, image)) return nullptr;
    Texture& texture = registerTexture(name);
    texture.source = source;
    uploadImage(image);
    return &texture;
}

Texture* textureFromJpeg(bool bump, std::string_view name, std::string_view path) {
    if (Texture* existing = findTexture(name)) return existing;
    ImageSource source;
    source.path = path;
    source.bump = bump;
    Image image;
    if (!decodeImageSource(source, image)) return nullptr;
    Texture& texture = registerTexture(name);
    texture.source = source;
    uploadImage(image);
    return &texture;
}

bool reloadImageTextures(std::string_view path) {
    bool anyFromPath = false;
    bool allReplaced = true;
    for (Texture& texture : g_textureRegistry.textures) {
        // Textures made by textureCreate have an empty path and are skipped; the path comparison
        // is exact.
        if (texture.source.path.empty() || texture.source.path != path) continue;
        anyFromPath = true;
        Image image;
        // A failure makes the result false, but the loop goes on with the other textures from the
        // same path.
        if (!decodeImageSource(texture.source, image)) {
            allReplaced = false;
            continue;
        }
        // Binding first makes uploadImage replace this texture's level 0, and the new image may
        // have a different size.
        glBindTexture(GL_TEXTURE_2D, texture.id);
        uploadImage(image);
    }
    return anyFromPath && allReplaced;
}

Texture* copyToTexture(int width, int height, std::string_view name) {
    Texture* texture = findTexture(name);
    if (!texture) return nullptr;
    // Only width is tested, so width 0 replaces the height as well.
    if (width == 0) {
        width = g_renderGeometry.renderWidth;
        height = g_renderGeometry.renderHeight;
    }
    glBindTexture(GL_TEXTURE_2D, texture->id);
    // The copy writes into existing storage at offset (0, 0).
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    return texture;
}

void drawTextureQuad(std::string_view name) {
    const Texture* texture = findTexture(name);
    if (!texture) return;
    glBindTexture(GL_TEXTURE_2D, texture->id);
    drawViewportQuad();
}

namespace {

// The viewport quad; the texture's bottom edge at the quad's bottom (or top, flipped).
void drawQuad(float bottomV, float topV) {
    // The corners run counter-clockwise from the lower left, so the quad is front-facing under the
    // default winding.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, bottomV);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, bottomV);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, topV);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, topV);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

}  // namespace

void drawViewportQuad() {
    drawQuad(0.0f, 1.0f);
}

void drawFlippedViewportQuad() {
    drawQuad(1.0f, 0.0f);
}

void bindTextureOrNone(const Texture* texture, GLint wrap, GLint filter) {
    if (texture) {
        setTextureParams(*texture, wrap, filter);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void bindTextureOrNone(std::string_view name, GLint wrap, GLint filter) {
    bindTextureOrNone(findTexture(name), wrap, filter);
}

void releaseTextureUnits(int highestUnit) {
    // The loop stops at unit 1 and unit 0 is handled after it, so unit 0 ends active; a
    // highestUnit of 0 or below skips the loop.
    for (int unit = highestUnit; unit >= 1; --unit) {
        gl::ActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl::ActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void deleteAllTextures() {
    // Every Texture pointer handed out earlier dangles after this.
    for (const Texture& texture : g_textureRegistry.textures) glDeleteTextures(1, &texture.id);
    g_textureRegistry.textures.clear();
}

void createSharedTextures() {
    textureCreate(false, 0, "screen", 0, nullptr, GL_RGBA);
    textureCreate(false, 0, "back", 0, nullptr, GL_RGBA);
    textureCreate(false, 256, "glow", 256, nullptr, GL_RGBA);
    const int side = g_renderGeometry.renderHeight;
    // The count 4 and the "shadowmap%d" spelling must agree with kShadowMapCount and mapName in
    // the shadow map code.
    for (int i = 0; i < 4; ++i)
        textureCreate(false, side, platform::formatText("shadowmap%d", i), side, nullptr, GL_DEPTH_COMPONENT);
}
