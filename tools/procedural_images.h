// The demo's pictures, painted from formulas (tileable value noise,
// gradients, shapes) and encoded as PNG (RGB, RGBA and palette) and JPEG.
//
// What there is (all under "tovrik/images/", power-of-two sizes but the
// title picture; textures tile seamlessly):
//   colour textures   marble.jpg, metal.jpg, skin.jpg (JPEG), tiles.png
//   height maps       marble_height.png, tiles_height.png, skin_height.png
//                     (grey RGB: bright is high, for bump textures)
//   specular map      metal_specular.png
//   environment maps  env_sky.jpg, env_studio.png (sphere maps)
//   sprites (RGBA)    particle.png, smoke.png, flare.png, spark.png, distor.png
//   layer pictures    sunset.jpg (1024x512), grid.png and vignette.png
//                     (1024x512 RGBA overlays), clouds.png (512x512 RGBA)
//   palette PNG       plasma.png (8-bit indices, 256 colours)
//   title picture     title.png (392x330 RGB, the setup dialog's; not a texture)
//
// Rules: the same build always gives the same bytes (no time stamps, fixed
// seeds); encoders never write metadata beyond what decoding needs.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

// Pixels, rows top first, channels interleaved (1: palette index, 3: RGB, 4: RGBA).
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
};

using PaletteColour = std::array<unsigned char, 3>;

// 8-bit RGB or RGBA PNG of image. Empty, with the reason in error, for other
// channel counts, a size that does not match the pixels, or a libpng failure.
std::vector<unsigned char> encodePng(const Raster& image, std::string& error);

// Palette PNG (colour type 3, 8-bit indices) of a one-channel index image;
// every index must be below palette.size() (1 to 256 colours).
std::vector<unsigned char> encodePalettePng(const Raster& indices, std::span<const PaletteColour> palette,
                                            std::string& error);

// Baseline JPEG of an RGB image at quality 1 to 100.
std::vector<unsigned char> encodeJpeg(const Raster& image, int quality, std::string& error);

struct EncodedImage {
    std::string fileName;  // relative to the demo directory, e.g. "tovrik/images/marble.jpg"
    std::vector<unsigned char> bytes;
};

// Paints and encodes every picture listed above. False, with the file and
// the reason in error, when an encoder fails.
bool paintDemoImages(std::vector<EncodedImage>& images, std::string& error);

}  // namespace tools
