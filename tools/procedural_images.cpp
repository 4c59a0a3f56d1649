/*
 * Paints the demo's surface textures, environment maps, sprites and layer pictures from hashed
 * value noise and encodes them as in-memory PNG and JPEG files with libpng and libjpeg. Each
 * painter maps pixel-centre coordinates to a colour, and paintRaster clamps and quantises the
 * result to bytes. kPaintings pairs every painter with its archive name and encoding.
 * paintDemoImages runs that table in order, then adds the palette plasma picture, and stops at the
 * first encoder error with the file name put in front. Both encoders recover from library errors
 * through setjmp and longjmp into job structs held on the heap.
 */
#include "tools/procedural_images.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "datapack/demo_files.h"

namespace tools {

// Index of this file
// [SECTION] Encoders
// [SECTION] Noise and colour helpers
// [SECTION] Surface textures
// [SECTION] Environment maps
// [SECTION] Sprites
// [SECTION] Layer pictures
// [SECTION] Title picture
// [SECTION] The list

namespace {

// [SECTION] Encoders

struct PngErrors {
    // Filled by onPngError with libpng's text just before it jumps back to writePng.
    std::string message;
};

void onPngError(png_structp png, png_const_charp message) {
    // libpng's error handler must not return, so after storing the text it long-jumps to the
    // setjmp in writePng.
    static_cast<PngErrors*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

// Warnings are dropped. Only errors reach the caller.
void onPngWarning(png_structp, png_const_charp) {}

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    // libpng hands over the encoded file in pieces, and each piece is appended to job->out.
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes to memory, so there is nothing to flush.
void flushPng(png_structp) {}

// What a libpng long jump may leave behind; kept on the heap, so nothing the
// recovery point reads is a local changed after setjmp.
struct PngJob {
    PngErrors errors;
    std::vector<unsigned char> out;
};

// The one libpng write path.
std::vector<unsigned char> writePng(const Raster& image, int colourType, std::span<const PaletteColour> palette,
                                    std::string& error) {
    const auto job = std::make_unique<PngJob>();
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
    // Row pointers point straight into image.pixels, with no copy. The const_cast is needed only
    // because libpng's row type is not const.
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(image.pixels.data() + y * rowBytes);
    std::vector<png_color> entries;
    for (const PaletteColour& colour : palette) entries.push_back({colour[0], colour[1], colour[2]});

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job->errors, onPngError, onPngWarning);
    if (!png) {
        error = "libpng cannot start";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    // Reached when the info struct cannot be made, or again after a long jump. The generic text
    // covers errors where libpng gave no message.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error =
            "libpng: " + (job->errors.message.empty() ? std::string("cannot write the image") : job->errors.message);
        return {};
    }
    png_set_write_fn(png, &job->out, appendPngBytes, flushPng);
    // Eight bits per channel, with no interlacing.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only encodePalettePng passes colours, so only palette images get a PLTE chunk.
    if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_set_rows(png, info, rows.data());
    // PNG_TRANSFORM_IDENTITY writes the rows exactly as given.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // The bytes are moved out before job is freed at return.
    return std::move(job->out);
}

bool hasPixelsFor(const Raster& image) {
    // Rejects empty sizes and buffers whose length disagrees with the size. Example: 4 x 2 RGB
    // needs exactly 24 bytes.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                                      static_cast<size_t>(image.channels);
}

// libjpeg's state for one image, on the heap for the same reason as PngJob.
struct JpegJob {
    jpeg_error_mgr errorManager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf recovery;
    // format_message writes libjpeg's error text here before the jump.
    char message[JMSG_LENGTH_MAX] = {};
    jpeg_compress_struct encoder{};
    unsigned char* buffer = nullptr;  // jpeg_mem_dest's output, malloc'd by libjpeg
    unsigned long size = 0;
};

[[noreturn]] void onJpegError(j_common_ptr encoder) {
    // The cast is valid only because errorManager is JpegJob's first member. Replacing error_exit
    // keeps libjpeg from ending the process on an error.
    auto* job = reinterpret_cast<JpegJob*>(encoder->err);
    (*encoder->err->format_message)(encoder, job->message);
    std::longjmp(job->recovery, 1);
}

// [SECTION] Noise and colour helpers

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

Colour mix(const Colour& x, const Colour& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// Alpha is kept, so brightening or darkening never changes coverage.
Colour scaled(const Colour& c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}
Colour grey(float value) {
    return {value, value, value, 1.0f};
}

float smoothstep(float edge0, float edge1, float x) {
    // edge0 may be above edge1, which turns the ramp around. studioEnvironment uses this.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float fract(float x) {
    // Floor-based, so negative values land in [0, 1). Example: fract(-0.25) is 0.75.
    return x - std::floor(x);
}

uint32_t hash(int x, int y, uint32_t seed) {
    // Unsigned multiplies wrap, so the result is fixed by (x, y, seed) alone. The same call always
    // gives the same value, which keeps every image identical from run to run.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float unitHash(int x, int y, uint32_t seed) {
    // The top 24 bits divided by 2^24 give [0, 1), never exactly 1.
    return static_cast<float>(hash(x, y, seed) >> 8) / 16777216.0f;
}

// Smooth value noise in [0, 1] on a lattice that repeats every periodX by
// periodY cells, so textures sampled over whole periods tile.
float valueNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    // wrap handles negatives, and x1 is wrapped too, so the last cell blends back into cell 0.
    // Example: with periodX 4, x = 3.5 gives x0 = 3 and x1 = 0.
    const auto wrap = [](int v, int period) { return ((v % period) + period) % period; };
    const int x0 = wrap(static_cast<int>(fx), periodX), x1 = wrap(x0 + 1, periodX);
    const int y0 = wrap(static_cast<int>(fy), periodY), y1 = wrap(y0 + 1, periodY);
    // 6t^5 - 15t^4 + 10t^3 has flat first and second derivatives at 0 and 1, so no creases show
    // along lattice lines.
    const auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const float sx = fade(tx), sy = fade(ty);
    const float top = unitHash(x0, y0, seed) + (unitHash(x1, y0, seed) - unitHash(x0, y0, seed)) * sx;
    const float bottom = unitHash(x0, y1, seed) + (unitHash(x1, y1, seed) - unitHash(x0, y1, seed)) * sx;
    return top + (bottom - top) * sy;
}

// Fractal sum of octaves over the unit square (u, v in [0, 1)), tileable;
// frequency is the first octave's cell count, the aspect stretches x cells.
float fbm(float u, float v, int frequency, int octaves, uint32_t seed, int aspect = 1) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int k = 0; k < octaves; ++k) {
        // Each octave doubles the cell count and halves the weight. The lattice period equals the
        // cell count, so every octave tiles over the unit square.
        const int f = frequency << k;
        // Offsetting the seed by 101 per octave gives each octave different lattice values.
        sum += amplitude * valueNoise(u * f * aspect, v * f, f * aspect, f, seed + 101u * static_cast<uint32_t>(k));
        total += amplitude;
        amplitude *= 0.5f;
    }
    // Dividing by the weight total keeps the result in [0, 1]. Example: with three octaves the
    // total is 1.75.
    return sum / total;
}

unsigned char toByte(float value) {
    // Clamps before rounding, so over-bright values saturate instead of wrapping. Example: 0.5
    // becomes lround(127.5), which is 128.
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Fills a raster by calling paint(u, v) at every pixel centre (u, v in [0, 1),
// v = 0 at the top row).
template <typename Paint>
Raster paintRaster(int width, int height, int channels, Paint paint) {
    Raster image{width, height, channels, std::vector<unsigned char>(static_cast<size_t>(width * height * channels))};
    unsigned char* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples at pixel centres. Example: for width 256 the first column is at u = 0.5 /
            // 256.
            const Colour c = paint((x + 0.5f) / width, (y + 0.5f) / height);
            *out++ = toByte(c.r);
            *out++ = toByte(c.g);
            *out++ = toByte(c.b);
            // Only a four-channel raster gets the alpha byte. Otherwise the pixels are written as
            // RGB.
            if (channels == 4) *out++ = toByte(c.a);
        }
    }
    return image;
}

// [SECTION] Surface textures

// Dark veins where a noisy wave crosses zero; 1 away from them.
float marbleVeins(float u, float v) {
    // fbm bends the wave's phase. 2u + v gives whole cycles across the square, so the texture
    // tiles.
    const float wave = std::sin(kTwoPi * (2.0f * u + v) + 6.0f * fbm(u, v, 4, 6, 11));
    // The 0.35 power lifts most values towards 1, so only the zero crossings stay dark. Example:
    // |wave| = 0.1 gives about 0.45.
    return std::pow(std::fabs(wave), 0.35f);
}

Raster marbleColour() {
    return paintRaster(512, 512, 3, [](float u, float v) {
        // Same seed and frequency as marbleHeight's grain, so the height map's fine detail lines
        // up with the colour map.
        const float grain = 0.9f + 0.1f * fbm(u, v, 32, 3, 12);
        return scaled(mix({0.25f, 0.32f, 0.3f}, {0.93f, 0.9f, 0.84f}, marbleVeins(u, v)), grain);
    });
}

Raster marbleHeight() {
    return paintRaster(512, 512, 3, [](float u, float v) {
        return grey(0.3f + 0.5f * marbleVeins(u, v) + 0.2f * fbm(u, v, 32, 3, 12));
    });
}

Raster metalColour() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        // 4 cells across and 256 down make long horizontal streaks, as on brushed metal.
        const float streak =
            valueNoise(u * 4.0f, v * 256.0f, 4, 256, 21) * 0.6f + valueNoise(u * 8.0f, v * 128.0f, 8, 128, 22) * 0.4f;
        const float patina = fbm(u, v, 4, 4, 23);
        return scaled(Colour{0.78f, 0.81f, 0.86f}, 0.55f + 0.3f * streak + 0.1f * patina);
    });
}

// Scratches: short straight lines placed by hash, measured with wrap-around
// so the map tiles.
float scratchDarkness(float u, float v) {
    float dark = 0.0f;
    for (int i = 0; i < 28; ++i) {
        // Centre, angle and length come from hashing the scratch index with seed 31, so all 28
        // scratches are the same at every pixel and on every run.
        const float cx = unitHash(i, 0, 31), cy = unitHash(i, 1, 31);
        const float angle = unitHash(i, 2, 31) * kTwoPi, halfLength = 0.05f + 0.15f * unitHash(i, 3, 31);
        float dx = u - cx, dy = v - cy;
        // Subtracting the rounded value gives the shortest wrapped offset. Example: u = 0.95 and
        // cx = 0.05 give dx = -0.1, not 0.9.
        dx -= std::round(dx);
        dy -= std::round(dy);
        // Rotates the offset into the scratch's frame: along runs the length of the scratch,
        // across is the sideways distance from it.
        const float along = dx * std::cos(angle) + dy * std::sin(angle);
        const float across = -dx * std::sin(angle) + dy * std::cos(angle);
        if (std::fabs(along) > halfLength) continue;
        // The darkness fades to zero at each scratch's ends and within 0.004 sideways. Where
        // scratches overlap, the darkest one wins.
        dark = std::max(dark,
                        (1.0f - smoothstep(0.0f, 0.004f, std::fabs(across))) * (1.0f - std::fabs(along) / halfLength));
    }
    return dark;
}

Raster metalSpecular() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        // Same streak noise as metalColour, so the shine follows the visible brush lines.
        const float streak = valueNoise(u * 4.0f, v * 256.0f, 4, 256, 21);
        const float rust = smoothstep(0.64f, 0.74f, fbm(u, v, 4, 5, 24));
        return grey((0.7f + 0.2f * streak) * (1.0f - 0.6f * scratchDarkness(u, v)) * (1.0f - 0.5f * rust));
    });
}

// 4 x 4 tiles: distance from the tile's edge (0 at the grout line) and its number.
struct TileSpot {
    float edge;
    int tile;
};

TileSpot tileSpot(float u, float v) {
    const float x = u * 4.0f, y = v * 4.0f;
    const float fx = fract(x), fy = fract(y);
    // Tiles are numbered row-major from 0 to 15. Example: u = 0.3 gives x = 1.2, column 1, and 0.2
    // of a tile from its left edge.
    return {std::min({fx, 1.0f - fx, fy, 1.0f - fy}), static_cast<int>(x) + 4 * static_cast<int>(y)};
}

Raster tilesColour() {
    constexpr Colour kGlazes[4] = {
        {0.1f, 0.5f, 0.55f}, {0.9f, 0.5f, 0.15f}, {0.92f, 0.88f, 0.78f}, {0.12f, 0.2f, 0.45f}};
    return paintRaster(256, 256, 3, [&](float u, float v) {
        const TileSpot spot = tileSpot(u, v);
        // Within 0.05 of a tile's edge is grout. At 64 pixels per tile that is about three pixels
        // on each side.
        if (spot.edge < 0.05f) return scaled(Colour{0.55f, 0.53f, 0.5f}, 0.85f + 0.2f * fbm(u, v, 32, 2, 41));
        // The glaze is picked by hashing the tile number, so each tile keeps its colour.
        const Colour glaze = kGlazes[hash(spot.tile, 0, 42) % 4];
        return scaled(glaze, 0.85f + 0.2f * fbm(u, v, 8, 3, 43 + static_cast<uint32_t>(spot.tile)));
    });
}

Raster tilesHeight() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        const TileSpot spot = tileSpot(u, v);
        // The ramp from 0.04 to 0.1 starts just inside the grout line at 0.05, so tile edges read
        // as bevels in the height map.
        return grey(0.15f + 0.7f * smoothstep(0.04f, 0.1f, spot.edge) + 0.05f * fbm(u, v, 16, 2, 44));
    });
}

Raster skinColour() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        const float tone = fbm(u, v, 8, 4, 51), flush = smoothstep(0.5f, 0.8f, fbm(u, v, 4, 3, 52));
        return scaled(mix({0.88f, 0.66f, 0.55f}, {0.85f, 0.45f, 0.42f}, 0.5f * flush), 0.88f + 0.17f * tone);
    });
}

// Distance from (u, v) to the nearest of one jittered point per cell of a
// cells x cells grid, in cell widths; the grid wraps, so the pattern tiles.
float nearestPoint(float u, float v, int cells, uint32_t seed) {
    const float x = u * cells, y = v * cells;
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    float best = 2.0f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            // Hash lookups use the wrapped cell, while the distance uses the unwrapped position,
            // so points across the seam count at their true distance. gx is never below -1, so
            // adding cells keeps the index positive.
            const int wx = (gx + cells) % cells, wy = (gy + cells) % cells;
            const float px = gx + unitHash(wx, wy, seed), py = gy + unitHash(wx, wy, seed + 1);
            // Each cell's point lies inside its cell, so the 3 x 3 neighbourhood always holds the
            // nearest point. That distance is under 2, the starting value.
            best = std::min(best, std::hypot(x - px, y - py));
        }
    }
    return best;
}

Raster skinHeight() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        // Pixels closer than 0.1 cell width to a point are full pores, and the pore fades out by
        // 0.22.
        const float pores = 1.0f - smoothstep(0.1f, 0.22f, nearestPoint(u, v, 48, 53));
        return grey(0.55f + 0.3f * fbm(u, v, 16, 3, 54) - 0.3f * pores);
    });
}

// [SECTION] Environment maps

// Sphere map: the direction reflected at the pixel's point of a mirror ball
// seen head-on (y up); outside the ball, the direction straight behind.
struct Direction {
    float x, y, z;
};

Direction sphereMapDirection(float u, float v) {
    const float x = 2.0f * u - 1.0f, y = 1.0f - 2.0f * v;
    const float r2 = x * x + y * y;
    if (r2 >= 1.0f) return {0.0f, 0.0f, -1.0f};
    const float nz = std::sqrt(1.0f - r2);
    // This is the view ray (0, 0, -1) reflected about the ball's normal (x, y, nz). The centre
    // gives (0, 0, 1), and the rim tends to (0, 0, -1), which matches the value used outside the
    // ball, so there is no seam.
    return {2.0f * nz * x, 2.0f * nz * y, 2.0f * nz * nz - 1.0f};
}

Raster skyEnvironment() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        const Direction d = sphereMapDirection(u, v);
        const Colour horizon{0.98f, 0.78f, 0.55f}, zenith{0.12f, 0.28f, 0.62f}, ground{0.12f, 0.1f, 0.08f};
        Colour c =
            d.y >= 0.0f ? mix(horizon, zenith, std::sqrt(d.y)) : mix({0.4f, 0.33f, 0.26f}, ground, std::sqrt(-d.y));
        const Direction sun{0.45f, 0.32f, -0.83f};
        const float toSun = std::max(0.0f, d.x * sun.x + d.y * sun.y + d.z * sun.z);
        // The 400th power makes a tight sun disc and the 12th power a wide halo. Sums above 1 are
        // clamped by toByte.
        const float glow = std::pow(toSun, 400.0f) * 2.0f + std::pow(toSun, 12.0f) * 0.35f;
        return Colour{c.r + glow, c.g + glow * 0.9f, c.b + glow * 0.7f};
    });
}

Raster studioEnvironment() {
    return paintRaster(256, 256, 3, [](float u, float v) {
        const Direction d = sphereMapDirection(u, v);
        // The faint base light is a little brighter for directions looking down.
        float light = 0.06f + 0.06f * std::max(0.0f, -d.y);
        // Two soft boxes up front and a strip light behind.
        const auto box = [&](float cx, float cy, float halfWidth, float halfHeight) {
            const float inX = 1.0f - smoothstep(halfWidth * 0.8f, halfWidth, std::fabs(d.x - cx));
            const float inY = 1.0f - smoothstep(halfHeight * 0.8f, halfHeight, std::fabs(d.y - cy));
            // The boxes light only directions with positive z, which on a sphere map is the middle
            // of the ball.
            return d.z > 0.0f ? inX * inY : 0.0f;
        };
        light += 1.1f * box(-0.55f, 0.45f, 0.22f, 0.3f) + 0.8f * box(0.6f, 0.25f, 0.12f, 0.4f);
        // The reversed smoothstep rises as d.z drops from -0.75 to -0.9, putting the strip near
        // the rim, in a band around y = 0.2.
        light += 0.9f * smoothstep(-0.75f, -0.9f, d.z) * (1.0f - smoothstep(0.05f, 0.15f, std::fabs(d.y - 0.2f)));
        return Colour{light, light * 0.98f, light * 0.95f};
    });
}

// [SECTION] Sprites

// Sprite coordinates: centre 0, edge 1; everything fades out before the edge
// so the quad's border never shows.
struct SpritePoint {
    float x, y, r, angle, edgeFade;
};

SpritePoint spritePoint(float u, float v) {
    const float x = 2.0f * u - 1.0f, y = 1.0f - 2.0f * v;
    const float r = std::sqrt(x * x + y * y);
    // edgeFade is 0 from r = 1 outward, so the corners, out to r = √2, are always transparent.
    return {x, y, r, std::atan2(y, x), 1.0f - smoothstep(0.8f, 1.0f, r)};
}

Raster particleSprite() {
    return paintRaster(64, 64, 4, [](float u, float v) {
        const SpritePoint p = spritePoint(u, v);
        // A Gaussian falloff. Example: at r = 0.5 the alpha is about 0.29 before the edge fade.
        return Colour{1.0f, 1.0f, 1.0f, std::exp(-p.r * p.r * 5.0f) * p.edgeFade};
    });
}

Raster smokeSprite() {
    return paintRaster(128, 128, 4, [](float u, float v) {
        const SpritePoint p = spritePoint(u, v);
        const float density = fbm(u, v, 4, 5, 61);
        const float shade = 0.75f + 0.25f * fbm(u, v, 8, 3, 62);
        return Colour{shade, shade, shade * 1.02f,
                      smoothstep(0.3f, 0.75f, density) * (1.0f - smoothstep(0.2f, 0.9f, p.r)) * p.edgeFade};
    });
}

Raster flareSprite() {
    return paintRaster(128, 128, 4, [](float u, float v) {
        const SpritePoint p = spritePoint(u, v);
        const float core = std::exp(-p.r * p.r * 60.0f);
        const float glow = std::exp(-p.r * 4.5f) * 0.55f;
        const float halo = std::exp(-(p.r - 0.6f) * (p.r - 0.6f) / 0.0025f) * 0.3f;
        // |cos(3 · angle)| peaks six times around the centre, and the 80th power narrows those
        // peaks into thin rays.
        const float rays = std::pow(std::fabs(std::cos(3.0f * p.angle)), 80.0f) * std::exp(-p.r * 2.5f) * 0.7f;
        const float intensity = std::min(1.0f, core + glow + halo + rays) * p.edgeFade;
        const Colour colour = mix({1.0f, 0.82f, 0.6f}, {1.0f, 1.0f, 1.0f}, core);
        return Colour{colour.r, colour.g, colour.b, intensity};
    });
}

Raster sparkSprite() {
    return paintRaster(64, 64, 4, [](float u, float v) {
        const SpritePoint p = spritePoint(u, v);
        const float ax = std::fabs(p.x), ay = std::fabs(p.y);
        const float star =
            std::exp(-ax * 28.0f - ay * 3.5f) + std::exp(-ay * 28.0f - ax * 3.5f) + std::exp(-p.r * p.r * 30.0f);
        return Colour{1.0f, 0.95f, 0.85f, std::min(1.0f, star) * p.edgeFade};
    });
}

// A shimmering ring whose radius and brightness wander round it.
Raster distortionSprite() {
    return paintRaster(128, 128, 4, [](float u, float v) {
        const SpritePoint p = spritePoint(u, v);
        const float around = (p.angle + std::numbers::pi_v<float>) / kTwoPi;  // 0 to 1 round the ring
        // Period 12 over 12 cells, so the wobble meets itself where the angle wraps.
        const float wobble = valueNoise(around * 12.0f, 0.0f, 12, 1, 71);
        const float ring = 0.55f + 0.12f * (wobble - 0.5f);
        const float band = std::exp(-(p.r - ring) * (p.r - ring) / 0.008f);
        const float sparkle = 0.5f + 0.5f * valueNoise(around * 48.0f, p.r * 8.0f, 48, 64, 72);
        return Colour{0.6f, 0.8f, 1.0f, band * sparkle * p.edgeFade};
    });
}

// [SECTION] Layer pictures

// Height of a mountain ridge at x (0 to 1), repeating.
float ridge(float x, int frequency, uint32_t seed) {
    // The same octave sum as fbm along x only, with the weight falling by 0.45 per octave. Its
    // period is 1 in x, so ridge(u + 0.3) is just a shifted copy.
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int k = 0; k < 5; ++k) {
        const int f = frequency << k;
        sum += amplitude * valueNoise(x * f, 0.5f, f, 1, seed + 7u * static_cast<uint32_t>(k));
        total += amplitude;
        amplitude *= 0.45f;
    }
    return sum / total;
}

Raster sunsetPicture() {
    return paintRaster(1024, 512, 3, [](float u, float v) {
        constexpr float kHorizon = 0.68f;
        // Sky from violet through magenta to orange at the horizon.
        const float t = std::clamp(v / kHorizon, 0.0f, 1.0f);
        // t runs from 0 at the top to 1 at the horizon, and stays 1 below it.
        Colour c = t < 0.55f ? mix({0.1f, 0.04f, 0.22f}, {0.62f, 0.18f, 0.45f}, t / 0.55f)
                             : mix({0.62f, 0.18f, 0.45f}, {1.0f, 0.58f, 0.22f}, (t - 0.55f) / 0.45f);
        // The sun, low and large, and its glow (x counts double: the picture is 2:1).
        const float dx = (u - 0.5f) * 2.0f, dy = v - 0.56f;
        const float sunDistance = std::sqrt(dx * dx + dy * dy);
        const float disc = 1.0f - smoothstep(0.085f, 0.09f, sunDistance);
        const float glow = std::exp(-sunDistance * 6.0f) * 0.5f;
        c = mix(c, {1.0f, 0.93f, 0.7f}, disc);
        c = {c.r + glow, c.g + glow * 0.6f, c.b + glow * 0.3f};
        // Thin cloud bands across the sun.
        const float clouds = smoothstep(0.55f, 0.8f, fbm(v, u, 2, 5, 81, 8)) * smoothstep(0.2f, 0.5f, v) *
                             (1.0f - smoothstep(0.6f, 0.68f, v));
        c = mix(c, {0.35f, 0.1f, 0.3f}, clouds * 0.8f);
        // Two mountain ranges, the nearer darker.
        const float far = kHorizon - 0.04f - 0.16f * ridge(u, 3, 82),
                    near = kHorizon + 0.1f - 0.14f * ridge(u + 0.3f, 2, 83);
        // The 0.003-wide ramp softens the mountain outline to about a pixel and a half.
        if (v > far) c = mix(c, {0.32f, 0.1f, 0.32f}, smoothstep(far, far + 0.003f, v));
        if (v > near) c = mix(c, {0.08f, 0.02f, 0.1f}, smoothstep(near, near + 0.003f, v));
        return c;
    });
}

// A synthwave floor: a glowing perspective grid below the horizon, clear above.
Raster gridPicture() {
    return paintRaster(1024, 512, 4, [](float u, float v) {
        constexpr float kHorizon = 0.5f, kEye = 0.12f;  // floor depth = kEye / (distance below the horizon)
        constexpr float kRowsPerDepth = 6.0f, kColumnsPerDepth = 24.0f;
        if (v <= kHorizon) return Colour{0.0f, 0.0f, 0.0f, 0.0f};
        const float below = v - kHorizon;
        const float depth = kEye / below;
        // Distances to the nearest row and column line, in pixels, and how
        // far apart the lines are there (dense lines fade out, not alias).
        const float rowSpacing = 512.0f * below * below / kEye / kRowsPerDepth;
        // Example: at depth 1, columns are 1024 / 24, about 43 pixels apart. They crowd together
        // as depth grows towards the horizon.
        const float columnSpacing = 1024.0f / (depth * kColumnsPerDepth);
        const float toRow = std::fabs(fract(depth * kRowsPerDepth + 0.5f) - 0.5f) * rowSpacing;
        const float toColumn = std::fabs(fract((u - 0.5f) * depth * kColumnsPerDepth + 0.5f) - 0.5f) * columnSpacing;
        const auto line = [](float distance, float spacing) {
            // A sharp Gaussian core plus a wider exponential glow. Lines fade out once their
            // spacing drops below 8 pixels and are gone below 2.
            return (std::exp(-distance * distance / 1.5f) + 0.35f * std::exp(-distance / 5.0f)) *
                   smoothstep(2.0f, 8.0f, spacing);
        };
        const float rows = line(toRow, rowSpacing), columns = line(toColumn, columnSpacing);
        const float fade = smoothstep(0.0f, 0.15f, below);
        // Colour by share: cyan where rows dominate, magenta where columns do. The 1e-6 avoids 0/0
        // between lines.
        const Colour c = mix({0.2f, 0.9f, 1.0f}, {1.0f, 0.25f, 0.85f}, rows / (rows + columns + 1e-6f));
        return Colour{c.r, c.g, c.b, std::min(1.0f, rows + columns) * fade};
    });
}

// Black, transparent in the middle, darkening to the edges, with faint scan lines.
Raster vignettePicture() {
    Raster image = paintRaster(1024, 512, 4, [](float u, float v) {
        const float x = 2.0f * u - 1.0f, y = 2.0f * v - 1.0f;
        // The x term is weighted by 0.8, which widens the clear middle sideways. Corners reach
        // about 1.34, so they are nearly opaque.
        return Colour{0.0f, 0.0f, 0.0f, smoothstep(0.55f, 1.35f, std::sqrt(x * x * 0.8f + y * y))};
    });
    // Runs after painting, so the scan-line boost is added to the rounded byte and capped at 255
    // separately.
    for (int y = 1; y < image.height; y += 2)
        for (int x = 0; x < image.width; ++x) {
            unsigned char& alpha = image.pixels[static_cast<size_t>((y * image.width + x) * 4 + 3)];
            alpha = static_cast<unsigned char>(std::min(255, alpha + 24));
        }
    return image;
}

Raster cloudsPicture() {
    return paintRaster(512, 512, 4, [](float u, float v) {
        const float density = fbm(u, v, 4, 6, 91);
        const float light = 0.8f + 0.2f * fbm(u, v, 8, 3, 92);
        return Colour{light, light, light * 1.03f, smoothstep(0.45f, 0.75f, density)};
    });
}

// Interfering waves for the palette picture; whole cycles across it, so it tiles.
Raster plasmaIndices() {
    Raster image{256, 256, 1, std::vector<unsigned char>(256 * 256)};
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const float u = x / 256.0f, v = y / 256.0f;
            // The four sines sum to [-4, 4]. Integer cycle counts in u and v, including the inner
            // sin term, make the picture tile.
            const float sum = std::sin(kTwoPi * 2.0f * u) + std::sin(kTwoPi * 3.0f * v) +
                              std::sin(kTwoPi * (2.0f * u + v)) +
                              std::sin(kTwoPi * (u - 2.0f * v) + 2.0f * std::sin(kTwoPi * v));
            image.pixels[static_cast<size_t>(y * 256 + x)] =
                static_cast<unsigned char>(static_cast<int>((sum + 4.0f) / 8.0f * 255.99f) & 255);
        }
    }
    return image;
}

// A cyclic fire-to-violet palette, so the picture can be colour-cycled.
std::vector<PaletteColour> plasmaPalette() {
    std::vector<PaletteColour> palette(256);
    for (int i = 0; i < 256; ++i) {
        const float t = i / 256.0f;
        // Each channel is the same cosine, offset by about a third of a cycle. The cosine is
        // periodic, so index 255 runs smoothly back into index 0 when the colours cycle.
        palette[static_cast<size_t>(i)] = {toByte(0.5f + 0.5f * std::cos(kTwoPi * (t + 0.0f))),
                                           toByte(0.5f + 0.5f * std::cos(kTwoPi * (t + 0.33f))),
                                           toByte(0.5f + 0.5f * std::cos(kTwoPi * (t + 0.67f)))};
    }
    return palette;
}

// [SECTION] Title picture

// The setup dialog's picture (392 x 330, not a texture): a striped sun over
// a violet sky, a ridge line and a glowing floor grid.
Raster titlePicture() {
    constexpr int kWidth = 392, kHeight = 330;
    // The aspect ratio scales dx, so the sun stays round in the non-square picture.
    constexpr float kAspect = static_cast<float>(kWidth) / kHeight;
    return paintRaster(kWidth, kHeight, 3, [&](float u, float v) {
        constexpr float kHorizon = 0.62f;
        Colour c = mix({0.05f, 0.02f, 0.15f}, {0.55f, 0.12f, 0.42f}, smoothstep(0.0f, kHorizon, v));
        // The sun, cut by bands that widen towards the horizon.
        const float dx = (u - 0.5f) * kAspect, dy = v - 0.4f;
        const float sunDistance = std::sqrt(dx * dx + dy * dy);
        const float band = fract((v - 0.3f) * 28.0f);
        // There are 28 bands per picture height. Below v = 0.38, the cut fraction of each band
        // grows by 4 per unit of v. Example: at v = 0.4, 8% of a band is cut, and at v = 0.6, 88%.
        const bool cut = v > 0.38f && band < (v - 0.38f) * 4.0f;
        const float disc = (1.0f - smoothstep(0.215f, 0.225f, sunDistance)) * (cut ? 0.0f : 1.0f);
        c = mix(c, mix({1.0f, 0.85f, 0.3f}, {1.0f, 0.3f, 0.45f}, smoothstep(0.2f, 0.6f, v)), disc);
        const float glow = std::exp(-sunDistance * 5.0f) * 0.35f;
        c = {c.r + glow, c.g + glow * 0.4f, c.b + glow * 0.5f};
        const float ridgeLine = kHorizon - 0.02f - 0.1f * ridge(u, 3, 101);
        if (v > ridgeLine) c = mix(c, {0.12f, 0.03f, 0.16f}, smoothstep(ridgeLine, ridgeLine + 0.004f, v));
        if (v > kHorizon) {
            // The floor: rows closer together towards the horizon, columns fanning out.
            const float below = v - kHorizon, depth = 0.1f / below;
            const float row = std::fabs(fract(depth * 3.0f) - 0.5f),
                        column = std::fabs(fract((u - 0.5f) * depth * 6.0f) - 0.5f);
            const float line = std::max(smoothstep(0.44f, 0.5f, row), smoothstep(0.44f, 0.5f, column));
            // Below the horizon the colour is replaced, not blended, so the sun and ridge never
            // show on the floor.
            c = mix({0.04f, 0.01f, 0.08f}, {0.2f, 0.9f, 1.0f}, line * smoothstep(0.0f, 0.1f, below));
        }
        return c;
    });
}

// [SECTION] The list

enum class Encoding { Png, Jpeg };

struct Painting {
    const char* fileName;
    Raster (*paint)();
    Encoding encoding;
};

// paintDemoImages encodes in this table's order. The palette plasma picture comes after all of
// these.
constexpr Painting kPaintings[] = {
    {"tovrik/images/marble.jpg", marbleColour, Encoding::Jpeg},
    {"tovrik/images/marble_height.png", marbleHeight, Encoding::Png},
    {"tovrik/images/metal.jpg", metalColour, Encoding::Jpeg},
    {"tovrik/images/metal_specular.png", metalSpecular, Encoding::Png},
    {"tovrik/images/tiles.png", tilesColour, Encoding::Png},
    {"tovrik/images/tiles_height.png", tilesHeight, Encoding::Png},
    {"tovrik/images/skin.jpg", skinColour, Encoding::Jpeg},
    {"tovrik/images/skin_height.png", skinHeight, Encoding::Png},
    {"tovrik/images/env_sky.jpg", skyEnvironment, Encoding::Jpeg},
    {"tovrik/images/env_studio.png", studioEnvironment, Encoding::Png},
    {"tovrik/images/particle.png", particleSprite, Encoding::Png},
    {"tovrik/images/smoke.png", smokeSprite, Encoding::Png},
    {"tovrik/images/flare.png", flareSprite, Encoding::Png},
    {"tovrik/images/spark.png", sparkSprite, Encoding::Png},
    {"tovrik/images/distor.png", distortionSprite, Encoding::Png},
    {"tovrik/images/sunset.jpg", sunsetPicture, Encoding::Jpeg},
    {"tovrik/images/grid.png", gridPicture, Encoding::Png},
    {"tovrik/images/vignette.png", vignettePicture, Encoding::Png},
    {"tovrik/images/clouds.png", cloudsPicture, Encoding::Png},
    {kTitlePicture, titlePicture, Encoding::Png},
};

constexpr int kJpegQuality = 90;

}  // namespace

std::vector<unsigned char> encodePng(const Raster& image, std::string& error) {
    // Only RGB or RGBA rasters whose buffer matches the stated size are encoded.
    if ((image.channels != 3 && image.channels != 4) || !hasPixelsFor(image)) {
        error = "not an RGB or RGBA image of the stated size";
        return {};
    }
    return writePng(image, image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, {}, error);
}

std::vector<unsigned char> encodePalettePng(const Raster& indices, std::span<const PaletteColour> palette,
                                            std::string& error) {
    // Every index must fall inside the palette. Example: a 16-colour palette rejects any pixel of
    // 16 or more.
    if (indices.channels != 1 || !hasPixelsFor(indices) || palette.empty() || palette.size() > 256) {
        error = "not a one-channel index image of the stated size with 1 to 256 colours";
        return {};
    }
    for (unsigned char index : indices.pixels) {
        if (index >= palette.size()) {
            error =
                "index " + std::to_string(index) + " is past the " + std::to_string(palette.size()) + "-colour palette";
            return {};
        }
    }
    return writePng(indices, PNG_COLOR_TYPE_PALETTE, palette, error);
}

std::vector<unsigned char> encodeJpeg(const Raster& image, int quality, std::string& error) {
    if (image.channels != 3 || !hasPixelsFor(image) || quality < 1 || quality > 100) {
        error = "not an RGB image of the stated size, or a quality outside 1 to 100";
        return {};
    }
    // Everything the long jump may leave behind lives in job. On both paths the memory buffer is
    // freed with std::free, because libjpeg allocated it with malloc.
    const auto job = std::make_unique<JpegJob>();
    jpeg_compress_struct& encoder = job->encoder;
    encoder.err = jpeg_std_error(&job->errorManager);
    job->errorManager.error_exit = onJpegError;
    // The recovery point is set before jpeg_create_compress, so any later libjpeg error lands here
    // with its text in job->message.
    if (setjmp(job->recovery)) {
        jpeg_destroy_compress(&encoder);
        std::free(job->buffer);
        error = std::string("libjpeg: ") + job->message;
        return {};
    }
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, &job->buffer, &job->size);
    encoder.image_width = static_cast<JDIMENSION>(image.width);
    encoder.image_height = static_cast<JDIMENSION>(image.height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    // TRUE asks libjpeg for baseline-compatible quantisation tables.
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    while (encoder.next_scanline < encoder.image_height) {
        // Each call writes the row at next_scanline, which libjpeg advances, so the loop ends
        // after the last row.
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + encoder.next_scanline * rowBytes);
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // The bytes are copied out of libjpeg's buffer, which is then freed.
    std::vector<unsigned char> out(job->buffer, job->buffer + job->size);
    std::free(job->buffer);
    return out;
}

bool paintDemoImages(std::vector<EncodedImage>& images, std::string& error) {
    for (const Painting& painting : kPaintings) {
        // Each painter runs afresh. On failure, the images already appended stay in images and the
        // error names the file that failed.
        const Raster raster = painting.paint();
        std::vector<unsigned char> bytes =
            painting.encoding == Encoding::Jpeg ? encodeJpeg(raster, kJpegQuality, error) : encodePng(raster, error);
        if (bytes.empty()) {
            error = std::string(painting.fileName) + ": " + error;
            return false;
        }
        images.push_back({painting.fileName, std::move(bytes)});
    }
    const std::vector<PaletteColour> palette = plasmaPalette();
    // Encoded after the table because it needs the palette encoder and its own colour list.
    std::vector<unsigned char> plasma = encodePalettePng(plasmaIndices(), palette, error);
    if (plasma.empty()) {
        error = "tovrik/images/plasma.png: " + error;
        return false;
    }
    images.push_back({"tovrik/images/plasma.png", std::move(plasma)});
    return true;
}

}  // namespace tools
