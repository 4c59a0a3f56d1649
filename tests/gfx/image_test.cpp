// PNG and JPEG decoding, the colour adjustment and the bump conversion.
#include "gfx/image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "tests/gfx/image_files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_images::encodeJpeg;
using test_images::encodePng;
using test_images::encodeRgbaPng;
using test_images::PngContent;

// Plain ints rather than bytes, so the defaulted == compares channels numerically and a failing
// check prints numbers instead of characters.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// Google Test streams mismatched Rgba values through this operator when an EXPECT_EQ or ASSERT_EQ
// on two pixels fails.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The offset is (y * width + x) * bytesPerPixel; for example x 2, y 1, width 11 and 4 bytes gives
// byte 52. A 3-byte image reports alpha 255, so RGB and RGBA results can be checked against the
// same Rgba values.
Rgba pixelAt(const Image& image, int x, int y) {
    const unsigned char* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * image.bytesPerPixel;
    return {p[0], p[1], p[2], image.bytesPerPixel == 4 ? p[3] : 255};
}

// Uses EXPECT_EQ because Google Test's ASSERT macros need a void function. A failed decode is
// still reported with its reason, and the test goes on with whatever the image holds.
Image decodePngOk(const std::vector<unsigned char>& bytes, float saturation = 1.0f,
                  const std::array<float, 3>& scale = kNoColourScale, float offset = 0.0f) {
    Image image;
    std::string reason;
    EXPECT_EQ(decodePng(bytes, image, reason, saturation, scale, offset), PngStatus::Ok) << reason;
    return image;
}

// Collects every (caption, text) pair passed to the platform message hook while the object lives.
// The lambda captures this, so the destructor clears the hook before the object is gone. Only one
// capture can be active at a time.
class MessageCapture {
public:
    MessageCapture() {
        platform::setMessageHook(
            [this](const std::string& caption, const std::string& text) { messages.emplace_back(caption, text); });
    }
    ~MessageCapture() { platform::setMessageHook(nullptr); }
    std::vector<std::pair<std::string, std::string>> messages;
};

// [SECTION] Palette images

const std::vector<png_color> kPalette16 = {
    {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},
    {255, 0, 255},   {10, 20, 30},    {40, 50, 60},    {70, 80, 90},    {100, 110, 120}, {130, 140, 150},
    {160, 170, 180}, {190, 200, 210}, {220, 230, 240}, {255, 255, 255},
};

struct PaletteCase {
    int bits;
    bool interlaced;
};

class PaletteDecode : public ::testing::TestWithParam<PaletteCase> {};

// Builds a palette image at the case's bit depth and interlacing, decodes it, and checks that
// every pixel is the palette colour its index names.
TEST_P(PaletteDecode, EveryIndexPicksItsPaletteEntry) {
    const PaletteCase c = GetParam();
    // 1 bit gives 1, 2 bits give 3, 4 bits give 15 and 8 bits give 255.
    const int maxIndex = (1 << c.bits) - 1;
    // An odd width leaves a partly used last byte in every row.
    const int width = 11, height = 9;
    std::vector<int> indices(width * height);
    // Indices are taken modulo the palette size, which is capped at 16 because kPalette16 has no
    // more entries. Adding i / width shifts the pattern from row to row. With 2 bits, i 12 (x 1, y
    // 1) gives (84 + 1) % 4 = 1.
    for (int i = 0; i < width * height; ++i) indices[i] = (i * 7 + i / width) % (std::min(maxIndex, 15) + 1);
    PngContent content;
    content.width = width;
    content.height = height;
    content.colourType = PNG_COLOR_TYPE_PALETTE;
    content.bitDepth = c.bits;
    content.interlaced = c.interlaced;
    // Each index the test writes has an entry, so this test never relies on the out-of-range
    // behaviour checked separately below.
    content.palette.assign(kPalette16.begin(), kPalette16.begin() + std::min(maxIndex, 15) + 1);
    content.rows = test_images::packIndices(indices, width, c.bits);

    const Image image = decodePngOk(encodePng(content));
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // Palette images are expected to expand to 4 bytes per pixel with alpha 255.
    ASSERT_EQ(image.bytesPerPixel, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const png_color& e = kPalette16[indices[y * width + x]];
            ASSERT_EQ(pixelAt(image, x, y), (Rgba{e.red, e.green, e.blue, 255})) << "x " << x << " y " << y;
        }
}

// Covers all four palette depths PNG allows. The interlaced cases use sub-byte pixels, so Adam7
// passes must unpack partial bytes.
INSTANTIATE_TEST_SUITE_P(BitDepths, PaletteDecode,
                         ::testing::Values(PaletteCase{1, false}, PaletteCase{2, false}, PaletteCase{4, false},
                                           PaletteCase{8, false}, PaletteCase{4, true}, PaletteCase{1, true}),
                         [](const auto& info) {
                             // Produces names such as "4bitInterlaced"; the text must hold only
                             // letters, digits and underscores to be a valid Google Test name.
                             return std::to_string(info.param.bits) + "bit" +
                                    (info.param.interlaced ? "Interlaced" : "");
                         });

TEST(PngPalette, LeftPixelOfEachByteComesFromTheHighNibble) {
    PngContent content;
    content.width = 2;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_PALETTE;
    content.bitDepth = 4;
    content.palette = kPalette16;
    // At 4 bits, 0x1F holds index 1 (red) in the high nibble for x 0 and index 15 (white) in the
    // low nibble for x 1.
    content.rows = {0x1F};
    const Image image = decodePngOk(encodePng(content));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{255, 255, 255, 255}));
}

TEST(PngPalette, IndexPastThePaletteReadsBlack) {
    PngContent content;
    content.width = 2;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_PALETTE;
    content.bitDepth = 4;
    content.palette = {{200, 100, 50}, {1, 2, 3}};
    // The fixture turns off libpng's invalid-index check, so index 14 can be written past a
    // two-entry palette. The decoder is expected to give opaque black for it.
    content.rows = {0x0E};  // indices 0 and 14 with a two-entry palette
    const Image image = decodePngOk(encodePng(content));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{0, 0, 0, 255}));
}

TEST(PngPalette, SaturationAppliesButScaleAndOffsetDoNot) {
    PngContent content;
    content.width = 1;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_PALETTE;
    content.bitDepth = 8;
    content.palette = {{200, 100, 0}};
    content.rows = {0};
    // A scale of 0.5 and an offset of 0.5 would visibly change 200 and 100 if they applied, so an
    // unchanged pixel shows both are ignored for palette images.
    const Image unchanged = decodePngOk(encodePng(content), 1.0f, {0.5f, 0.5f, 0.5f}, 0.5f);
    EXPECT_EQ(pixelAt(unchanged, 0, 0), (Rgba{200, 100, 0, 255}));
    const Image grey = decodePngOk(encodePng(content), 0.0f);
    // The blue weight is left out because blue is 0. The int cast truncates 118.5 to 118.
    const int lum = static_cast<int>(0.299f * 200 + 0.587f * 100);  // 118.5
    EXPECT_EQ(pixelAt(grey, 0, 0), (Rgba{lum, lum, lum, 255}));
}

// [SECTION] Colour adjustment of RGB(A) images

struct ColourCase {
    // Becomes the test name through the generator lambda, so it must be a valid Google Test
    // identifier.
    const char* name;
    Rgba source;
    float saturation;
    // One factor per red, green and blue channel; alpha is left alone, as the ScalePerChannel case
    // shows with its alpha of 9.
    std::array<float, 3> scale;
    float offset;
    Rgba expected;
};

class PngColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PngColour, AdjustsEachPixel) {
    const ColourCase& c = GetParam();
    const std::vector<unsigned char> rgba = {
        static_cast<unsigned char>(c.source.r), static_cast<unsigned char>(c.source.g),
        static_cast<unsigned char>(c.source.b), static_cast<unsigned char>(c.source.a)};
    // The expected values follow lum + saturation * (c - lum) after scaling. For HalfSaturation,
    // (200, 100, 0) gives 159.25, 109.25 and 59.25, stored as 159, 109 and 59. For
    // OffsetIsTimes255, 100 * 0.5 + 0.1 * 255 = 75.5 gives 75, and 125.5 gives 125.
    const Image image = decodePngOk(encodeRgbaPng(1, 1, rgba), c.saturation, c.scale, c.offset);
    EXPECT_EQ(pixelAt(image, 0, 0), c.expected);
}

// lum of (200, 100, 0) is 59.8 + 58.7 = 118.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngColour,
    ::testing::Values(
        ColourCase{"SaturationOneUnchanged", {200, 100, 7, 33}, 1.0f, {1, 1, 1}, 0.0f, {200, 100, 7, 33}},
        ColourCase{"SaturationZeroGrey", {200, 100, 0, 255}, 0.0f, {1, 1, 1}, 0.0f, {118, 118, 118, 255}},
        ColourCase{"HalfSaturation", {200, 100, 0, 255}, 0.5f, {1, 1, 1}, 0.0f, {159, 109, 59, 255}},
        ColourCase{"ScalePerChannel", {100, 100, 100, 9}, 1.0f, {0.5f, 1.0f, 2.0f}, 0.0f, {50, 100, 200, 9}},
        ColourCase{"OffsetIsTimes255", {100, 100, 100, 255}, 1.0f, {0.5f, 1, 1}, 0.1f, {75, 125, 125, 255}},
        ColourCase{"AboveRangeStores255", {200, 200, 200, 255}, 1.0f, {2, 2, 2}, 0.0f, {255, 255, 255, 255}},
        ColourCase{"BelowRangeStoresZero", {100, 100, 100, 255}, 1.0f, {1, 1, 1}, -1.0f, {0, 0, 0, 255}},
        ColourCase{"OverSaturationClampsBothWays", {200, 100, 0, 255}, 2.0f, {1, 1, 1}, 0.0f, {255, 81, 0, 255}},
        // lum of (300, 300, 300) is limited to 255: -300 + 2 * 255 = 210.
        ColourCase{
            "LuminanceLimitedTo255", {200, 200, 200, 255}, -1.0f, {1.5f, 1.5f, 1.5f}, 0.0f, {210, 210, 210, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngFormats, RgbWithoutAlphaGetsOpaqueAlpha) {
    PngContent content;
    content.width = 2;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_RGB;
    // Two pixels of three bytes each, with no alpha samples.
    content.rows = {1, 2, 3, 250, 251, 252};
    const Image image = decodePngOk(encodePng(content));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{250, 251, 252, 255}));
}

TEST(PngFormats, GreyScaleDecodesAsRgb) {
    PngContent grey8;
    grey8.width = 2;
    grey8.height = 1;
    grey8.colourType = PNG_COLOR_TYPE_GRAY;
    grey8.rows = {0, 200};
    Image image = decodePngOk(encodePng(grey8));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{200, 200, 200, 255}));

    PngContent grey1 = grey8;
    grey1.bitDepth = 1;
    // At 1 bit, 0x40 holds bits 0 then 1 for the two pixels. Bit 1 must expand to the full 255.
    grey1.rows = {0x40};  // pixels 0, 1
    image = decodePngOk(encodePng(grey1));
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{255, 255, 255, 255}));

    PngContent greyAlpha = grey8;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {10, 20, 30, 40};
    // Grey-alpha pairs (10, 20) and (30, 40) become grey 20 and 60 under a scale of 2, while alpha
    // 20 and 40 stay as they are.
    image = decodePngOk(encodePng(greyAlpha), 1.0f, {2, 2, 2});
    EXPECT_EQ(pixelAt(image, 0, 0), (Rgba{20, 20, 20, 20}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Rgba{60, 60, 60, 40}));
}

TEST(PngFormats, SixteenBitSamplesKeepTheirHighByte) {
    PngContent content;
    content.width = 1;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_RGBA;
    content.bitDepth = 16;
    // Each 16-bit sample is two big-endian bytes. The check expects only the first (high) byte of
    // each: 0x00FF gives 0 and 0x8001 gives 0x80, so the low byte is dropped rather than rounded.
    content.rows = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0x80, 0x01};
    EXPECT_EQ(pixelAt(decodePngOk(encodePng(content)), 0, 0), (Rgba{0x12, 0xAB, 0x00, 0x80}));
}

// [SECTION] Broken and hostile PNG files

std::vector<unsigned char> smallRgbaPng() {
    std::vector<unsigned char> rgba(8 * 8 * 4);
    // i * 37 wraps modulo 256, so neighbouring bytes differ and the compressed data is not a
    // trivial run.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 37);
    return encodeRgbaPng(8, 8, rgba);
}

// A PNG whose IHDR claims width x height (with a valid CRC), followed by
// nothing but the start of an IDAT chunk.
std::vector<unsigned char> pngHeaderOnly(uint32_t width, uint32_t height) {
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Length 13, big-endian, followed by the chunk type.
    std::vector<unsigned char> chunk = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<unsigned char>(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace method 0, which
    // completes IHDR's 13 data bytes.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // A PNG chunk CRC covers the type and data but not the length, hence the 4-byte skip.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4)));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<unsigned char>(crc >> shift));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    // The IDAT header promises 16 bytes but none follow, so the dimensions are read and then the
    // pixel data runs out.
    bytes.insert(bytes.end(), {0, 0, 0, 16, 'I', 'D', 'A', 'T'});
    return bytes;
}

TEST(PngFailures, StatusesAndEmptyImage) {
    Image image;
    std::string reason;
    EXPECT_EQ(decodePng({}, image, reason), PngStatus::NotLoaded);
    const std::vector<unsigned char> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    // Text lacks the PNG signature and is expected to give NotLoaded with this exact reason,
    // unlike the damaged PNGs below, which give DecodeFailed.
    EXPECT_EQ(decodePng(text, image, reason), PngStatus::NotLoaded);
    EXPECT_EQ(reason, "not a PNG file");

    std::vector<unsigned char> truncated = smallRgbaPng();
    // Dropping the last 20 bytes removes the 12-byte IEND chunk and the end of the image data.
    truncated.resize(truncated.size() - 20);
    EXPECT_EQ(decodePng(truncated, image, reason), PngStatus::DecodeFailed);
    // A failed decode must leave no pixels and a width of 0, even when the same Image is reused.
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.width, 0);

    std::vector<unsigned char> corrupt = smallRgbaPng();
    // Inverts all eight bits of the middle byte, so a chunk's CRC or the compressed data no longer
    // matches.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    EXPECT_EQ(decodePng(corrupt, image, reason), PngStatus::DecodeFailed);
    EXPECT_TRUE(image.pixels.empty());
}

TEST(PngFailures, AbsurdDimensionsAreRefusedBeforeAllocating) {
    Image image;
    std::string reason;
    // Over the side limit (libpng refuses it while reading the header).
    EXPECT_EQ(decodePng(pngHeaderOnly(100000, 100000), image, reason), PngStatus::DecodeFailed);
    // Within the side limit but over the pixel limit.
    EXPECT_EQ(decodePng(pngHeaderOnly(16000, 16000), image, reason), PngStatus::DecodeFailed);
    // 16000 x 16000 is 256,000,000 pixels; the reason must say "too large" so this refusal is told
    // apart from other decode failures.
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
}

TEST(PngFailures, LoadPngNamesTheFileInItsMessage) {
    testing_support::TempDir dir;
    // The loaders get relative names, so the test files must sit in the working directory that
    // this sets to the temporary directory.
    testing_support::ScopedCwd cwd(dir.path());
    std::vector<unsigned char> truncated = smallRgbaPng();
    // 40 bytes keep the 8-byte signature and the 25-byte IHDR chunk, then stop inside the next
    // chunk.
    truncated.resize(40);
    dir.write("broken.png", truncated);
    MessageCapture capture;
    Image image;
    EXPECT_EQ(loadPng("broken.png", image), PngStatus::DecodeFailed);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0].first, "Error");
    EXPECT_NE(capture.messages[0].second.find("broken.png"), std::string::npos);

    dir.write("good.png", smallRgbaPng());
    EXPECT_EQ(loadPng("good.png", image), PngStatus::Ok);
    EXPECT_EQ(image.width, 8);
    // A successful load must add no message, so the count stays at 1.
    EXPECT_EQ(capture.messages.size(), 1u);
}

// [SECTION] JPEG

std::vector<unsigned char> gradientRgb(int width, int height) {
    // Red steps by 8 per column and green by 8 per row; for the 13 x 7 image they stay within
    // 40..136 and 60..108.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            p[0] = static_cast<unsigned char>(40 + x * 8);
            p[1] = static_cast<unsigned char>(60 + y * 8);
            p[2] = 128;
        }
    return rgb;
}

void expectClose(const Image& image, const std::vector<unsigned char>& expected, int tolerance) {
    // The size is checked first, so the loop below never indexes past either buffer. ASSERT here
    // ends only this helper.
    ASSERT_EQ(image.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(image.pixels[i], expected[i], tolerance) << "byte " << i;
}

TEST(JpegDecode, ColourImageOfOddWidthDecodesToRgb) {
    const int width = 13, height = 7;
    const std::vector<unsigned char> rgb = gradientRgb(width, height);
    Image image;
    std::string reason;
    ASSERT_EQ(decodeJpeg(encodeJpeg(width, height, 3, rgb), image, reason), JpegStatus::Ok) << reason;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.bytesPerPixel, 3);
    // JPEG is lossy, so each byte may differ by up to 6. An odd width of 13 leaves a partly filled
    // block at each row's end.
    expectClose(image, rgb, 6);
}

TEST(JpegDecode, GreyScaleImageDecodesToRgb) {
    const int width = 6, height = 4;
    std::vector<unsigned char> grey(width * height);
    // The values run from 30 to 214 over the 24 pixels.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>(30 + i * 8);
    Image image;
    std::string reason;
    ASSERT_EQ(decodeJpeg(encodeJpeg(width, height, 1, grey), image, reason), JpegStatus::Ok) << reason;
    ASSERT_EQ(image.pixels.size(), grey.size() * 3);
    for (size_t i = 0; i < grey.size(); ++i) {
        EXPECT_EQ(image.pixels[i * 3], image.pixels[i * 3 + 1]);
        EXPECT_EQ(image.pixels[i * 3], image.pixels[i * 3 + 2]);
        EXPECT_NEAR(image.pixels[i * 3], grey[i], 4);
    }
}

TEST(JpegDecode, CmykImageIsRefusedWithAReason) {
    const std::vector<unsigned char> cmyk(4 * 4 * 4, 100);
    Image image;
    std::string reason;
    EXPECT_EQ(decodeJpeg(encodeJpeg(4, 4, 4, cmyk), image, reason), JpegStatus::DecodeFailed);
    // CMYK input must be refused with a reason that names the colour space, not decoded into wrong
    // colours.
    EXPECT_NE(reason.find("CMYK"), std::string::npos) << reason;
    EXPECT_TRUE(image.pixels.empty());
}

TEST(JpegDecode, ImageLargerThan32MiBDecodesWhole) {
    // 4096 x 2800 RGB is 34,406,400 bytes, more than a fixed 32 MiB block.
    const int width = 4096, height = 2800;
    const std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3, 90);
    Image image;
    std::string reason;
    ASSERT_EQ(decodeJpeg(encodeJpeg(width, height, 3, rgb, 50), image, reason), JpegStatus::Ok) << reason;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), rgb.size());
    // Checking the last byte shows the decoder filled the buffer to its end, past the 33,554,432
    // bytes of 32 MiB.
    EXPECT_NEAR(image.pixels.back(), 90, 3);
}

TEST(JpegDecode, TruncatedFileStillDecodesWhatItHolds) {
    const std::vector<unsigned char> rgb = gradientRgb(32, 32);
    std::vector<unsigned char> bytes = encodeJpeg(32, 32, 3, rgb);
    // Three quarters of the file keeps the headers and loses the later scans. The decoder is
    // expected to return Ok with full dimensions.
    bytes.resize(bytes.size() * 3 / 4);
    Image image;
    std::string reason;
    ASSERT_EQ(decodeJpeg(bytes, image, reason), JpegStatus::Ok) << reason;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
}

TEST(JpegDecode, FailuresGiveEmptyImages) {
    Image image;
    std::string reason;
    EXPECT_EQ(decodeJpeg({}, image, reason), JpegStatus::DecodeFailed);
    const std::vector<unsigned char> text(100, 'x');
    EXPECT_EQ(decodeJpeg(text, image, reason), JpegStatus::DecodeFailed);
    EXPECT_TRUE(image.pixels.empty());

    // The frame header patched to claim 60000 x 60000 pixels.
    std::vector<unsigned char> bytes = encodeJpeg(8, 8, 3, gradientRgb(8, 8));
    size_t sof = 0;
    // Finds the baseline frame marker FF C0. The bound i + 9 keeps sof + 8 in range, and 0 can
    // mean "not found" because offset 0 holds the start-of-image marker.
    for (size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) sof = i;
    ASSERT_NE(sof, 0u);
    // The frame header is marker (2 bytes), length (2) and precision (1), then height at sof +
    // 5..6 and width at sof + 7..8, big-endian. The bytes EA 60 give the 60000 named above.
    bytes[sof + 5] = bytes[sof + 7] = 0xEA;
    bytes[sof + 6] = bytes[sof + 8] = 0x60;
    EXPECT_EQ(decodeJpeg(bytes, image, reason), JpegStatus::DecodeFailed);
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
}

TEST(JpegDecode, LoadJpegStatuses) {
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd(dir.path());
    MessageCapture capture;
    Image image;
    dir.write("empty.jpg", std::string());
    EXPECT_EQ(loadJpeg("empty.jpg", image), JpegStatus::NotLoaded);
    dir.write("text.jpg", std::string("not a jpeg at all"));
    EXPECT_EQ(loadJpeg("text.jpg", image), JpegStatus::DecodeFailed);
    // The empty file and the text file each raise one message; the second must name its file.
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_NE(capture.messages[1].second.find("text.jpg"), std::string::npos);
    dir.write("ok.jpg", encodeJpeg(5, 3, 3, gradientRgb(5, 3)));
    EXPECT_EQ(loadJpeg("ok.jpg", image), JpegStatus::Ok);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
}

// [SECTION] Bump from height

TEST(BumpFromHeight, FlatImageGivesFlatBump) {
    // Runs once with 3 and once with 4 bytes per pixel, so both strides are covered.
    for (const int bytesPerPixel : {3, 4}) {
        const int width = 4, height = 3;
        std::vector<unsigned char> source(width * height * bytesPerPixel);
        for (size_t i = 0; i < source.size(); i += bytesPerPixel) {
            source[i] = 100;
            source[i + 1] = 50;
            source[i + 2] = 200;
            if (bytesPerPixel == 4) source[i + 3] = 77;
        }
        // 29.9 + 29.35 + 22.8 = 82.05, truncated to 82, so blue should be 173.
        const int lum = static_cast<int>(0.299f * 100 + 0.587f * 50 + 0.114f * 200);  // 82.05
        // Filled with 1 first, so a zero alpha can only pass if the conversion writes it.
        std::vector<unsigned char> bump(source.size(), 1);
        BumpFromHeight(source.data(), bump.data(), width, height, bytesPerPixel);
        for (size_t i = 0; i < bump.size(); i += bytesPerPixel) {
            // Equal neighbours give zero gradients, which map to the midpoint 127.
            ASSERT_EQ(bump[i], 127);
            ASSERT_EQ(bump[i + 1], 127);
            ASSERT_EQ(bump[i + 2], 255 - lum);
            if (bytesPerPixel == 4) {
                ASSERT_EQ(bump[i + 3], 0);
            }
        }
    }
}

// Grey pixels whose luminance equals their value.
std::vector<unsigned char> greyImage(const std::vector<int>& values, int bytesPerPixel) {
    std::vector<unsigned char> out;
    for (const int v : values)
        for (int c = 0; c < bytesPerPixel; ++c) out.push_back(static_cast<unsigned char>(c == 3 ? 255 : v));
    return out;
}

TEST(BumpFromHeight, HorizontalRampUsesLeftMinusRightWithArithmeticShift) {
    // L = 0, 10, 30, 60, 120 in one row.
    const std::vector<unsigned char> source = greyImage({0, 10, 30, 60, 120}, 4);
    std::vector<unsigned char> bump(source.size());
    BumpFromHeight(source.data(), bump.data(), 5, 1, 4);
    // x=1: (0 - 15) >> 1 = -8; x=2: (5 - 30) >> 1 = -13; x=3: (15 - 60) >> 1 = -23.
    const int expectedRed[] = {127, 119, 114, 104, 127};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(bump[x * 4], expectedRed[x]) << "x " << x;
        EXPECT_EQ(bump[x * 4 + 1], 127) << "single row: gy is 0";
    }
}

TEST(BumpFromHeight, VerticalRampUsesNextRowMinusPreviousRow) {
    // A 3 x 3 image whose rows have L = 0, 60, 120.
    const std::vector<unsigned char> source = greyImage({0, 0, 0, 60, 60, 60, 120, 120, 120}, 3);
    std::vector<unsigned char> bump(source.size());
    BumpFromHeight(source.data(), bump.data(), 3, 3, 3);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(bump[(0 * 3 + x) * 3 + 1], 127);
        // The middle row sees (120 - 0) halved to 60, then shifted to 30; the top and bottom rows
        // stay at 127.
        EXPECT_EQ(bump[(1 * 3 + x) * 3 + 1], 127 + 30);
        EXPECT_EQ(bump[(2 * 3 + x) * 3 + 1], 127);
        EXPECT_EQ(bump[(1 * 3 + x) * 3 + 0], 127);
        // Blue is 255 minus the pixel's own luminance, 60 in the middle row.
        EXPECT_EQ(bump[(1 * 3 + x) * 3 + 2], 255 - 60);
    }
}

// [SECTION] Robustness against broken input

std::vector<unsigned char> mutate(const std::vector<unsigned char>& valid, std::mt19937& random) {
    std::vector<unsigned char> bytes = valid;
    // Picks one of three damages at random: truncation, bit flips, or random bytes.
    switch (random() % 3) {
    // Any length from 0 to the full size, so an empty input is possible.
    case 0: bytes.resize(random() % (bytes.size() + 1)); break;
    case 1:
        // One to four single-bit flips. The seeds are never empty, so the modulo has a nonzero
        // divisor.
        for (int flips = 1 + random() % 4; flips > 0; --flips) bytes[random() % bytes.size()] ^= 1 << (random() % 8);
        break;
    default:
        // Up to 599 random bytes, whatever the seed's length.
        bytes.resize(random() % 600);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        // Keep the signature now and then so the decoder gets past it.
        if (random() % 2 && bytes.size() >= 8) std::memcpy(bytes.data(), valid.data(), 8);
        break;
    }
    return bytes;
}

TEST(DecoderRobustness, BrokenPngBytesNeverCrash) {
    // Fixed seeds make every run test the same mutants, so a failure can be reproduced.
    std::mt19937 random(20240601);
    PngContent palette;
    palette.width = 9;
    palette.height = 5;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.interlaced = true;
    palette.palette.assign(kPalette16.begin(), kPalette16.begin() + 4);
    palette.rows = test_images::packIndices(std::vector<int>(45, 3), 9, 2);
    // Alternating an RGBA image with an interlaced 2-bit palette image exercises both the
    // expansion and the Adam7 paths.
    const std::vector<std::vector<unsigned char>> seeds = {smallRgbaPng(), encodePng(palette)};
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::vector<unsigned char> bytes = mutate(seeds[i % seeds.size()], random);
        Image image;
        std::string reason;
        if (decodePng(bytes, image, reason) == PngStatus::Ok) {
            ++decoded;
            // Any accepted input must yield exactly width * height * 4 bytes; any rejected input
            // must leave no pixels.
            ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
        } else {
            ASSERT_TRUE(image.pixels.empty());
        }
    }
    // Shows that some mutants still decode, so the loop covers successful paths as well as failed
    // ones.
    EXPECT_GT(decoded, 0);
}

TEST(DecoderRobustness, BrokenJpegBytesNeverCrash) {
    std::mt19937 random(777);
    const std::vector<unsigned char> seed = encodeJpeg(16, 16, 3, gradientRgb(16, 16), 90);
    for (int i = 0; i < 3000; ++i) {
        const std::vector<unsigned char> bytes = mutate(seed, random);
        Image image;
        std::string reason;
        if (decodeJpeg(bytes, image, reason) == JpegStatus::Ok)
            ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 3);
        else
            ASSERT_TRUE(image.pixels.empty());
    }
}

TEST(DecoderRobustness, BrokenFilesThroughTheLoadersNeverCrash) {
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd(dir.path());
    MessageCapture capture;
    std::mt19937 random(99);
    const std::vector<unsigned char> png = smallRgbaPng();
    const std::vector<unsigned char> jpeg = encodeJpeg(8, 8, 3, gradientRgb(8, 8));
    for (int i = 0; i < 300; ++i) {
        Image image;
        dir.write("fuzz.png", mutate(png, random));
        // Statuses are not checked here: the test passes if no load crashes, and it runs with
        // colour adjustment switched on.
        loadPng("fuzz.png", image, 0.5f, {1.5f, 1.0f, 0.5f}, 0.1f);
        dir.write("fuzz.jpg", mutate(jpeg, random));
        loadJpeg("fuzz.jpg", image);
    }
    // Every message raised must name the file being loaded.
    for (const auto& message : capture.messages) EXPECT_NE(message.second.find("fuzz."), std::string::npos);
}

}  // namespace
