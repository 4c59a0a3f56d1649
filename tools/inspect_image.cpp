// Index of this file:
// [SECTION] Image command
// [SECTION] Material command
#include "tools/inspect_image.h"

#include <png.h>

#include <cinttypes>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "datapack/datapack.h"
#include "gfx/gl.h"
#include "gfx/material.h"
#include "gfx/texture.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

// A whole argument read as a finite float.
bool parseNumber(const std::string& text, float& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Holds libpng's recovery point and no objects with destructors.
bool writePngWith(png_structp png, png_infop info, FILE* file, int width, int height, int colourType, png_bytepp rows) {
    // libpng reports errors by longjmp to this point, which then returns false; png_write_png does
    // all the encoding, with the rows pointing straight into the caller's pixels.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// [SECTION] Image command

struct ImageArguments {
    std::string file;
    float saturation = 1.0f;
    // Kept apart from saturation so runImageCommand can warn when --saturation was given for a
    // JPEG, even with the default value 1.
    bool saturationGiven = false;
    bool bump = false;
    // Empty means no --dump; otherwise the PNG path to write.
    std::string dump;
};

// Takes flags in any order around one positional file, stopping at the first error. A flag that
// needs a value but stands last, such as a trailing --saturation, falls through to the
// unexpected-argument branch, as do any unknown -- word and a second file name.
bool parseImageArguments(const std::vector<std::string>& args, ImageArguments& parsed) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--bump") {
            parsed.bump = true;
        } else if (arg == "--saturation" && i + 1 < args.size()) {
            // args[++i] consumes the value so the loop does not read it again as the file name.
            if (!parseNumber(args[++i], parsed.saturation)) {
                std::fprintf(stderr, "demotool image: saturation %s is not a number\n", args[i].c_str());
                return false;
            }
            parsed.saturationGiven = true;
        } else if (arg == "--dump" && i + 1 < args.size()) {
            parsed.dump = args[++i];
        } else if (arg.starts_with("--") || !parsed.file.empty()) {
            std::fprintf(stderr, "demotool image: unexpected argument %s\n", arg.c_str());
            return false;
        } else {
            parsed.file = arg;
        }
    }
    if (parsed.file.empty()) {
        std::fprintf(stderr, "usage: demotool image FILE [--saturation S] [--bump] [--dump OUT.png]\n");
        return false;
    }
    return true;
}

// [SECTION] Material command

void printFloats(const char* name, std::initializer_list<float> values) {
    // Prints each value with six decimals after one blank, e.g. specular 1.000000 0.500000
    // 0.000000.
    std::printf("%s", name);
    for (const float value : values) std::printf(" %.6f", value);
    std::printf("\n");
}

void printRepeatMode(const char* name, GLint mode) {
    switch (mode) {
    case GL_CLAMP: std::printf("%s GL_CLAMP\n", name); break;
    case GL_REPEAT: std::printf("%s GL_REPEAT\n", name); break;
    case GL_MIRRORED_REPEAT: std::printf("%s GL_MIRRORED_REPEAT\n", name); break;
    // Any other mode prints as its integer value, so unknown enums still appear in the output.
    default: std::printf("%s %d\n", name, mode); break;
    }
}

// Reports a texture by the size GL stores for level 0, so it needs the context ensureGlContext set
// up; the texture stays bound to GL_TEXTURE_2D afterwards.
void printTexture(const char* name, const std::string& textureName) {
    if (textureName.empty()) {
        std::printf("%s -\n", name);
        return;
    }
    // A named texture the material did not load is still listed, with not loaded in place of a
    // size.
    const Texture* texture = findTexture(textureName);
    if (!texture) {
        std::printf("%s %s not loaded\n", name, textureName.c_str());
        return;
    }
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::printf("%s %s loaded %d %d\n", name, textureName.c_str(), width, height);
}

// Fields print in a fixed order that scripts can diff: colours, scalars, the four scale-offset
// vectors, the repeat modes, then the textures.
void printMaterial(const std::string& file, const Material& m) {
    std::printf("material %s\n", file.c_str());
    printFloats("specular", {m.specular.x, m.specular.y, m.specular.z});
    printFloats("diffuse", {m.diffuse.x, m.diffuse.y, m.diffuse.z});
    printFloats("ambient", {m.ambient.x, m.ambient.y, m.ambient.z});
    printFloats("specularPow", {m.specularPow});
    printFloats("specularAdd", {m.specularAdd});
    printFloats("envAmount", {m.envAmount});
    printFloats("envTexAmount", {m.envTexAmount});
    printFloats("envPosMul", {m.envPosMul.x, m.envPosMul.y});
    printFloats("bump", {m.bump});
    printFloats("texMul", {m.texMul});
    printFloats("texAdd", {m.texAdd});
    printFloats("parallaxDepth", {m.parallaxDepth});
    printFloats("parallaxBias", {m.parallaxBias});
    const auto printVec4 = [](const char* name, const Vec4& v) { printFloats(name, {v.x, v.y, v.z, v.w}); };
    printVec4("texScaleOffset", m.texScaleOffset);
    printVec4("texBumpScaleOffset", m.texBumpScaleOffset);
    printVec4("texSpecularScaleOffset", m.texSpecularScaleOffset);
    printVec4("texEnvScaleOffset", m.texEnvScaleOffset);
    printRepeatMode("textureRepeatMode", m.textureRepeatMode);
    printRepeatMode("textureBumpRepeatMode", m.textureBumpRepeatMode);
    printRepeatMode("textureSpecularRepeatMode", m.textureSpecularRepeatMode);
    printRepeatMode("textureEnvRepeatMode", m.textureEnvRepeatMode);
    printTexture("texture", m.texture);
    printTexture("textureBump", m.textureBump);
    printTexture("textureSpecular", m.textureSpecular);
    printTexture("textureEnv", m.textureEnv);
}

// The material's textures need a context. Without a current one the first
// call opens a hidden window and keeps it for the rest of the process
// (closing it would unload the GL driver, which the tools never need to do).
// Sets `ownsContext` when the context is this command's, so the textures it
// created are its own to delete. False when no context can be had.
bool ensureGlContext(bool& ownsContext) {
    // Shared across calls: once this function has opened the hidden window, later calls reuse it
    // and report ownsContext true, while a current context it did not open leaves ownsContext
    // false.
    static bool opened = false;
    ownsContext = opened;
    if (opened || glGetString(GL_VERSION) != nullptr) return true;
    // Each failure below returns false with ownsContext still false, and runMaterialCommand then
    // prints platform::videoError.
    if (!platform::initVideo(true)) return false;
    platform::WindowRequest request;
    request.title = "demotool material";
    request.width = 64;
    request.height = 64;
    request.hidden = true;
    if (platform::openWindow(request) != platform::WindowStatus::Ok || !fetchGlEntryPoints()) return false;
    opened = ownsContext = true;
    return true;
}

}  // namespace

// FNV-1a: starting from the FNV offset basis, each byte is XORed in and then multiplied by the
// 64-bit FNV prime, so an empty vector hashes to the basis itself.
uint64_t fnv1a64(const std::vector<unsigned char>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool writePng(const std::string& path, const Image& image) {
    // Only 3 or 4 bytes per pixel can be written; any other count returns false before the file is
    // opened.
    if (image.bytesPerPixel != 3 && image.bytesPerPixel != 4) return false;
    // The file is opened, and so created or truncated, before libpng is set up; every later path
    // closes it, and a failed close also counts as failure.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        std::vector<png_bytep> rows(image.height);
        const size_t rowBytes = static_cast<size_t>(image.width) * image.bytesPerPixel;
        // Rows run top to bottom, each width times bytesPerPixel bytes into pixels, e.g. 256 * 4 =
        // 1024 bytes apart for a 256-pixel RGBA image.
        for (int y = 0; y < image.height; ++y) rows[y] = const_cast<png_bytep>(image.pixels.data()) + y * rowBytes;
        written = writePngWith(png, info, file, image.width, image.height,
                               image.bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, rows.data());
    }
    // Passes null for either struct that was never created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

int runImageCommand(const std::vector<std::string>& args) {
    ImageArguments parsed;
    if (!parseImageArguments(args, parsed)) return 1;
    platform::setMessagesHeadless(true);

    // PNG is chosen when .png occurs anywhere in the name, e.g. a.png.jpg decodes as PNG; every
    // other name goes to the JPEG decoder.
    const bool png = parsed.file.find(".png") != std::string::npos;
    Image image;
    const bool loaded = png ? loadPng(parsed.file, image, parsed.saturation) == PngStatus::Ok
                            : loadJpeg(parsed.file, image) == JpegStatus::Ok;
    if (!loaded) {
        std::fprintf(stderr, "demotool image: %s gives no image\n", parsed.file.c_str());
        return 1;
    }
    // The warning comes only after a successful load and does not change the exit status.
    if (!png && parsed.saturationGiven)
        std::fprintf(stderr, "demotool image: --saturation applies to PNG images only; ignored\n");
    if (parsed.bump) {
        // BumpFromHeight writes into a separate buffer of the same size, which then replaces the
        // pixels, so the checksum and any dump show the bumped bytes.
        std::vector<unsigned char> bumped(image.pixels.size());
        BumpFromHeight(image.pixels.data(), bumped.data(), image.width, image.height, image.bytesPerPixel);
        image.pixels.swap(bumped);
    }

    std::printf("image %s\n", parsed.file.c_str());
    std::printf("format %s%s\n", png ? "png rgba" : "jpeg rgb", parsed.bump ? " bump" : "");
    std::printf("size %d %d\n", image.width, image.height);
    // Sixteen zero-padded hex digits, so equal pixels always print the same line.
    std::printf("checksum fnv1a64 %016" PRIx64 "\n", fnv1a64(image.pixels));
    // The dump is written after the lines above, so when the write fails they are already on
    // stdout and the command still returns 1.
    if (!parsed.dump.empty()) {
        if (!writePng(parsed.dump, image)) {
            std::fprintf(stderr, "demotool image: cannot write %s\n", parsed.dump.c_str());
            return 1;
        }
        std::printf("dump %s\n", parsed.dump.c_str());
    }
    return 0;
}

int runMaterialCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: demotool material FILE\n");
        return 1;
    }
    platform::setMessagesHeadless(true);
    const std::string& file = args[0];
    std::vector<unsigned char> bytes;
    // Only NotFound stops the command here; any other load result goes on to loadMaterial.
    if (loadFile(file, bytes) == LoadResult::NotFound) {
        std::fprintf(stderr, "demotool material: %s not found\n", file.c_str());
        return 1;
    }
    bool ownsContext = false;
    if (!ensureGlContext(ownsContext)) {
        std::fprintf(stderr, "demotool material: no GL context (%s)\n", platform::videoError().c_str());
        return 1;
    }
    printMaterial(file, loadMaterial(file));
    // Textures are deleted only when they live in this command's own hidden window, leaving those
    // of a context that was already current.
    if (ownsContext) deleteAllTextures();
    return 0;
}
