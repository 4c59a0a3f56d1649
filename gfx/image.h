// Image decoding: PNG (libpng) and JPEG (libjpeg) from whole files read
// through the data pack, and the height-to-bump conversion.
//
// Owns nothing but the blocks it hands back. Rules:
// - Pixels are 8-bit samples, rows in file order (the file's first row
//   first), tightly packed: RGBA from the PNG decoder, RGB from the JPEG one.
// - Every file may be broken or hostile: a decoder error is a failed load,
//   never a crash; images wider or taller than kMaxImageSide or holding more
//   than kMaxImagePixels pixels are refused before their pixels are allocated.
// - PNG: 8-bit RGB/RGBA get the colour scale, offset and saturation; palette
//   images (1, 2, 4, 8-bit indices, most significant bits first) take the
//   palette colour and the saturation only. Grey-scale images decode as RGB,
//   16-bit samples keep their high byte.
// - JPEG: colour and grey-scale images decode to RGB; CMYK/YCCK are refused.
// - A failed load shows one message (caption "Error") naming the file,
//   except for a missing file, which the data pack has reported already.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Image {
    std::vector<unsigned char> pixels;  // width * height * bytesPerPixel bytes
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // 4 (PNG) or 3 (JPEG); 0 when empty
};

inline constexpr int kMaxImageSide = 16384;
inline constexpr long long kMaxImagePixels = 8192LL * 8192LL;

// Colour adjustment applied by the PNG decoder to RGB(A) samples:
// value = sample * colourScale + 255 * offset, then the saturation blend.
inline constexpr std::array<float, 3> kNoColourScale = {1.0f, 1.0f, 1.0f};

enum class PngStatus : int {
    Ok = 0,
    NotLoaded = 5,     // file missing or empty, or no PNG signature
    DecodeFailed = 6,  // libpng could not start, the data is corrupt or truncated, or the image is too large
};

enum class JpegStatus : int {
    NotLoaded = -1,    // file missing or empty
    DecodeFailed = 0,  // decoder error, unsupported colour space or too large
    Ok = 1,
};

// Decodes the PNG file `path` (read with loadFile) into RGBA pixels.
// On any status but Ok, image is left empty.
PngStatus loadPng(std::string_view path, Image& image, float saturation = 1.0f,
                  const std::array<float, 3>& colourScale = kNoColourScale, float offset = 0.0f);

// The same from bytes in memory; on failure `reason` says why (no message is shown).
PngStatus decodePng(std::span<const unsigned char> bytes, Image& image, std::string& reason, float saturation = 1.0f,
                    const std::array<float, 3>& colourScale = kNoColourScale, float offset = 0.0f);

// Decodes the JPEG file `path` (read with loadFile) into RGB pixels sized
// to the image. On any status but Ok, image is left empty.
JpegStatus loadJpeg(std::string_view path, Image& image);

// The same from bytes in memory; on failure `reason` says why (no message is shown).
JpegStatus decodeJpeg(std::span<const unsigned char> bytes, Image& image, std::string& reason);

// Converts a height image into the bump image the phong programs read:
// L = truncated 0.299 R + 0.587 G + 0.114 B; red = 127 + gx, green = 127 + gy,
// blue = 255 - L, alpha (4 bytes per pixel only) = 0, where
// gx = (L(left)/2 - L(right)/2) >> 1 and gy = (L(next row)/2 - L(previous row)/2) >> 1,
// gx 0 in the first and last column, gy 0 in the first and last row.
// source and destination hold width * height * bytesPerPixel bytes (3 or 4)
// and must not overlap.
void BumpFromHeight(const unsigned char* source, unsigned char* destination, int width, int height, int bytesPerPixel);
