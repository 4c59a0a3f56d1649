// Index of this file:
// [SECTION] Messages and limits
// [SECTION] PNG
// [SECTION] JPEG
// [SECTION] Bump from height
#include "gfx/image.h"

// libjpeg's header needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "datapack/datapack.h"
#include "platform/debug_log.h"
#include "platform/message.h"

namespace {

// [SECTION] Messages and limits

constexpr const char* kImageErrorCaption = "Error";
// decodePng returns this for an empty buffer, and loadJpeg reports it before libjpeg could raise
// its own empty-input error.
constexpr const char* kEmptyFileReason = "the file is empty or missing from the data pack";

// Progressive JPEGs may hold any number of scans; real ones have a dozen.
constexpr int kMaxJpegScans = 500;

// Shows exactly one message box, for example "Error: image a.png not loaded: not a PNG file.".
void reportFailedImage(std::string_view path, const std::string& reason) {
    platform::showMessage(kImageErrorCaption, "Error: image " + std::string(path) + " not loaded: " + reason + ".\n",
                          platform::MessageIcon::Error);
}

// The product is taken in 64 bits so it cannot wrap. 16384 x 16384 passes the side test but its
// 268,435,456 pixels exceed 8192 x 8192 = 67,108,864, so it is refused, while 8192 x 8192 is
// accepted; a zero side is always refused.
bool sizeAllowed(unsigned long long width, unsigned long long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= static_cast<unsigned long long>(kMaxImagePixels);
}

// Truncates toward zero into 0..255; NaN and negative values give 0.
unsigned char toSample(float value) {
    // Written as a negated comparison so NaN, which fails every comparison, lands here together
    // with zero and negative values.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    // For example 254.9 becomes 254.
    return static_cast<unsigned char>(static_cast<int>(value));
}

// [SECTION] PNG

struct PngInput {
    const unsigned char* data = nullptr;
    size_t size = 0;
    // decodePng starts this at 8 because it has already checked the signature and tells libpng so
    // with png_set_sig_bytes.
    size_t position = 0;
    // Filled by pngOnError and copied into `reason` by decodePngWith after a failed read; longer
    // messages are cut at 255 characters.
    char error[256] = {};
};

// libpng wants exactly `length` bytes; running out is a truncated file.
void pngReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // The test subtracts rather than adds, so it cannot overflow. png_error does not return: it
    // goes through pngOnError's long jump, so memcpy never reads past the buffer.
    if (length > input->size - input->position) png_error(png, "the file is truncated");
    std::memcpy(out, input->data + input->position, length);
    input->position += length;
}

[[noreturn]] void pngOnError(png_structp png, png_const_charp message) {
    // The error pointer is &input, registered in png_create_read_struct. png_longjmp lands in
    // whichever of pngReadLayout or pngReadRows is currently running.
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->error, sizeof input->error, "%s", message);
    png_longjmp(png, 1);
}

void pngOnWarning(png_structp, png_const_charp message) {
    // Warnings only go to the debug log; decoding carries on.
    platform::debugLog("png: %s\n", message);
}

// Row shape after the transforms chosen in pngReadLayout, as reported by png_read_update_info.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int channels = 0;
    size_t rowBytes = 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
};

// libpng reports errors by a long jump to png_jmpbuf. The two functions
// below hold that recovery point and no objects with destructors, so a jump
// never skips one.
bool pngReadLayout(png_structp png, png_infop info, PngLayout* layout) {
    // Returns nonzero only when pngOnError jumps back, for example on a bad chunk inside
    // png_read_info.
    if (setjmp(png_jmpbuf(png))) return false;
    // Makes libpng itself reject sides over kMaxImageSide while reading the header; the pixel
    // total is checked later by sizeAllowed.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // 8-bit RGB(A) and palette images are read untransformed; grey-scale and
    // 16-bit images are brought to 8-bit RGB(A) so the same path serves them.
    if (bitDepth == 16) png_set_strip_16(png);
    // Grey with alpha becomes RGBA (4 channels) and plain grey becomes RGB, so both meet the 8-bit
    // RGB(A) test in decodePngWith.
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    // With this, png_read_image returns complete deinterlaced rows for Adam7 files.
    png_set_interlace_handling(png);
    // Needed before the getters below so they report the transformed layout; for example, 16-bit
    // grey with alpha then reads as bit depth 8 with 4 channels.
    png_read_update_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    layout->colourType = png_get_color_type(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    if (layout->colourType == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, info, &layout->palette, &layout->paletteSize) == 0) {
        // A palette image without PLTE keeps a null palette, which decodePngWith refuses.
        layout->palette = nullptr;
        layout->paletteSize = 0;
    }
    return true;
}

bool pngReadRows(png_structp png, png_infop endInfo, png_bytepp rows) {
    // The second recovery point, covering the pixel data and the chunks after it, which go into
    // endInfo.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, endInfo);
    return true;
}

void convertPngRows(const PngLayout& layout, const std::vector<png_bytep>& rows, Image& image, float saturation,
                    const std::array<float, 3>& colourScale, float offset) {
    // The output is always 4 bytes per pixel, whatever the file's channel count.
    const bool indexed = layout.colourType == PNG_COLOR_TYPE_PALETTE;
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    const int bits = layout.bitDepth;
    // For example, 4-bit indices give mask 0x0F and 8-bit indices give 0xFF.
    const unsigned indexMask = (1u << bits) - 1u;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = 4;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    unsigned char* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        const png_bytep row = rows[y];
        for (int x = 0; x < width; ++x, out += 4) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            unsigned char alpha = 255;
            if (indexed) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Indices are packed most significant bits first. For 2-bit indices at x = 5, bit
                // is 10, so the byte is row[1] and the shift is 8 - 2 - 2 = 4.
                const unsigned index = (row[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & indexMask;
                // An index past the palette's end reads black rather than past the table.
                if (static_cast<int>(index) < layout.paletteSize) {
                    r = layout.palette[index].red;
                    g = layout.palette[index].green;
                    b = layout.palette[index].blue;
                }
            } else {
                const png_bytep sample = row + static_cast<size_t>(x) * layout.channels;
                // The offset is scaled to the 0..255 range, so an offset of 0.1 adds 25.5 before
                // the saturation blend.
                r = sample[0] * colourScale[0] + 255.0f * offset;
                g = sample[1] * colourScale[1] + 255.0f * offset;
                b = sample[2] * colourScale[2] + 255.0f * offset;
                // RGB and palette pixels get opaque alpha 255.
                if (layout.channels == 4) alpha = sample[3];
            }
            // With saturation 0.5 and r, g, b = 200, 100, 0: lum is 118.5, grey is 59.25 and the
            // red output is 100 + 59.25, which truncates to 159. Saturation 1 leaves the colour as
            // it is; 0 gives lum in all three channels.
            float lum = 0.299f * r + 0.587f * g + 0.114f * b;
            if (lum > 255.0f) lum = 255.0f;
            const float grey = lum * (1.0f - saturation);
            out[0] = toSample(r * saturation + grey);
            out[1] = toSample(g * saturation + grey);
            out[2] = toSample(b * saturation + grey);
            out[3] = alpha;
        }
    }
}

PngStatus decodePngWith(png_structp png, png_infop info, png_infop endInfo, PngInput& input, Image& image,
                        std::string& reason, float saturation, const std::array<float, 3>& colourScale, float offset) {
    PngLayout layout;
    if (!pngReadLayout(png, info, &layout)) {
        reason = input.error;
        return PngStatus::DecodeFailed;
    }
    // Checked before `raw` is allocated, so an oversized header never causes a large allocation.
    if (!sizeAllowed(layout.width, layout.height)) {
        reason =
            "the image is too large (" + std::to_string(layout.width) + " x " + std::to_string(layout.height) + ")";
        return PngStatus::DecodeFailed;
    }
    const bool indexed = layout.colourType == PNG_COLOR_TYPE_PALETTE;
    // Exactly the shapes convertPngRows can read: 1-channel palette indices of at most 8 bits, or
    // 8-bit RGB/RGBA.
    const bool supported = indexed ? layout.palette != nullptr && layout.channels == 1 && layout.bitDepth <= 8
                                   : layout.bitDepth == 8 && (layout.channels == 3 || layout.channels == 4);
    if (!supported) {
        reason = indexed ? "the palette image has no palette" : "the pixel format is not supported";
        return PngStatus::DecodeFailed;
    }
    // One block for the whole image. For example, a 5-pixel-wide 4-bit palette row takes 3 bytes.
    std::vector<unsigned char> raw(layout.rowBytes * layout.height);
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = raw.data() + y * layout.rowBytes;
    if (!pngReadRows(png, endInfo, rows.data())) {
        reason = input.error;
        return PngStatus::DecodeFailed;
    }
    convertPngRows(layout, rows, image, saturation, colourScale, offset);
    return PngStatus::Ok;
}

// [SECTION] JPEG

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// The cast is valid because the manager is JpegErrors' first member. The message is formatted
// before the jump back to decodeJpeg's setjmp.
[[noreturn]] void jpegOnError(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->message);
    std::longjmp(errors->recovery, 1);
}

// Failures found by this file rather than by libjpeg take the same way out.
[[noreturn]] __attribute__((format(printf, 2, 3))) void jpegFail(JpegErrors& errors, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Messages longer than JMSG_LENGTH_MAX are cut off.
    std::vsnprintf(errors.message, sizeof errors.message, format, arguments);
    va_end(arguments);
    std::longjmp(errors.recovery, 1);
}

// Warnings and trace messages go only to the debug log, including the end-of-file warning raised
// by jpegFillInput.
void jpegOnMessage(j_common_ptr decoder) {
    char text[JMSG_LENGTH_MAX];
    (*decoder->err->format_message)(decoder, text);
    platform::debugLog("jpeg: %s\n", text);
}

void jpegOnProgress(j_common_ptr decoder) {
    // The monitor runs during decompression; a progressive file that keeps adding scans is stopped
    // once input_scan_number passes the limit.
    auto* decompress = reinterpret_cast<j_decompress_ptr>(decoder);
    if (decompress->input_scan_number > kMaxJpegScans)
        jpegFail(*reinterpret_cast<JpegErrors*>(decoder->err), "the image has more than %d scans", kMaxJpegScans);
}

// Hands the file bytes to the decoder in blocks of up to 4,096 bytes. Past
// the end it warns and supplies an end-of-image marker, as libjpeg's own
// file source does, so a truncated file still decodes what it holds.
constexpr size_t kJpegInputBlock = 4096;

struct JpegMemorySource {
    jpeg_source_mgr manager;  // first, as above
    const JOCTET* data;
    size_t size;
    size_t position;
    JOCTET endMarker[2];
};

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

boolean jpegFillInput(j_decompress_ptr decoder) {
    auto* source = reinterpret_cast<JpegMemorySource*>(decoder->src);
    if (source->position >= source->size) {
        // An empty buffer is fatal, through jpegOnError. Once real bytes have been read, a short
        // file instead ends with a fake end-of-image marker.
        if (source->size == 0) ERREXIT(decoder, JERR_INPUT_EMPTY);
        WARNMS(decoder, JWRN_JPEG_EOF);
        source->endMarker[0] = 0xFF;
        source->endMarker[1] = JPEG_EOI;
        source->manager.next_input_byte = source->endMarker;
        source->manager.bytes_in_buffer = 2;
        return TRUE;
    }
    // For example, 10,000 bytes arrive as blocks of 4,096, 4,096 and 1,808.
    const size_t count = std::min(kJpegInputBlock, source->size - source->position);
    source->manager.next_input_byte = source->data + source->position;
    source->manager.bytes_in_buffer = count;
    source->position += count;
    return TRUE;
}

void jpegSkipInput(j_decompress_ptr decoder, long count) {
    jpeg_source_mgr* source = decoder->src;
    if (count <= 0) return;
    // Refills until the rest fits in the buffer. Skipping 5,000 bytes with 100 buffered discards
    // those 100 and one 4,096-byte block, then advances 804 bytes into the next block; past the
    // end, each refill supplies the 2-byte marker.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(decoder);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

const char* colourSpaceName(J_COLOR_SPACE space) {
    switch (space) {
    case JCS_CMYK: return "CMYK";
    case JCS_YCCK: return "YCCK";
    // Only the two refused spaces common in files are named.
    default: return "unknown";
    }
}

}  // namespace

PngStatus decodePng(std::span<const unsigned char> bytes, Image& image, std::string& reason, float saturation,
                    const std::array<float, 3>& colourScale, float offset) {
    image = Image{};
    if (bytes.empty()) {
        reason = kEmptyFileReason;
        return PngStatus::NotLoaded;
    }
    // png_sig_cmp compares the first 8 bytes with the PNG signature; shorter input cannot hold it.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        reason = "not a PNG file";
        return PngStatus::NotLoaded;
    }
    PngInput input;
    input.data = bytes.data();
    input.size = bytes.size();
    input.position = 8;
    // &input is both the error pointer and the read pointer, so the callbacks can reach the buffer
    // and the error text.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, pngOnError, pngOnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
    if (!endInfo) {
        // Frees whichever structures were created, passing null for those that were not.
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        reason = "libpng could not be initialised";
        return PngStatus::DecodeFailed;
    }
    png_set_read_fn(png, &input, pngReadFromMemory);
    png_set_sig_bytes(png, 8);
    const PngStatus status = decodePngWith(png, info, endInfo, input, image, reason, saturation, colourScale, offset);
    // Runs on every path after creation, because the long jumps only return into the helper
    // frames, never past this one.
    png_destroy_read_struct(&png, &info, &endInfo);
    // Keeps the rule that any failed status leaves image empty.
    if (status != PngStatus::Ok) image = Image{};
    return status;
}

PngStatus loadPng(std::string_view path, Image& image, float saturation, const std::array<float, 3>& colourScale,
                  float offset) {
    image = Image{};
    std::vector<unsigned char> bytes;
    // Only NotFound stops here, without a message. An empty buffer goes on to decodePng, which
    // returns NotLoaded and gets reported.
    if (loadFile(path, bytes) == LoadResult::NotFound) return PngStatus::NotLoaded;
    std::string reason;
    const PngStatus status = decodePng(bytes, image, reason, saturation, colourScale, offset);
    if (status != PngStatus::Ok) reportFailedImage(path, reason);
    return status;
}

// Holds libjpeg's recovery point: everything between setjmp and a possible
// long jump is libjpeg calls and writes into `image`, no objects with
// destructors of this frame.
JpegStatus decodeJpeg(std::span<const unsigned char> bytes, Image& image, std::string& reason) {
    image = Image{};
    // Zero-initialised so `source.position` starts at 0. JpegErrors keeps the manager first, so
    // libjpeg's err pointer can be cast back to the whole struct.
    JpegErrors errors{};
    JpegMemorySource source{};
    jpeg_progress_mgr progress{};
    jpeg_decompress_struct decoder{};
    // jpeg_std_error fills in the default handlers; only error exit and message output are
    // replaced.
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegOnError;
    errors.manager.output_message = jpegOnMessage;
    // Reached a second time through jpegOnError or jpegFail. The destroy frees libjpeg's memory,
    // and the formatted text becomes `reason`.
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&decoder);
        image = Image{};
        reason = errors.message;
        return JpegStatus::DecodeFailed;
    }
    jpeg_create_decompress(&decoder);
    source.manager.init_source = jpegInitSource;
    source.manager.fill_input_buffer = jpegFillInput;
    source.manager.skip_input_data = jpegSkipInput;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = jpegTermSource;
    source.data = bytes.data();
    source.size = bytes.size();
    decoder.src = &source.manager;
    // libjpeg calls this monitor while decoding, and jpegOnProgress aborts files with more than
    // kMaxJpegScans scans.
    progress.progress_monitor = jpegOnProgress;
    decoder.progress = &progress;

    jpeg_read_header(&decoder, TRUE);
    // Checked before jpeg_start_decompress and the pixel allocation.
    if (!sizeAllowed(decoder.image_width, decoder.image_height))
        jpegFail(errors, "the image is too large (%u x %u)", decoder.image_width, decoder.image_height);
    switch (decoder.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    // libjpeg converts grey-scale and YCbCr to RGB, so only these three spaces are accepted.
    case JCS_RGB: decoder.out_color_space = JCS_RGB; break;
    default:
        jpegFail(errors, "%s JPEG images are not supported (only colour and grey-scale)",
                 colourSpaceName(decoder.jpeg_color_space));
    }
    jpeg_start_decompress(&decoder);
    // Guards the 3-bytes-per-pixel row size used below.
    if (decoder.output_components != 3) jpegFail(errors, "the decoder gave %d components", decoder.output_components);

    const size_t rowSize = static_cast<size_t>(decoder.output_width) * 3;
    image.pixels.resize(rowSize * decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = image.pixels.data() + rowSize * decoder.output_scanline;
        // A zero return ends the loop early; the height below then counts only the rows actually
        // delivered.
        if (jpeg_read_scanlines(&decoder, &row, 1) != 1) break;
    }
    image.width = static_cast<int>(decoder.output_width);
    image.height = static_cast<int>(decoder.output_scanline);
    image.bytesPerPixel = 3;
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return JpegStatus::Ok;
}

JpegStatus loadJpeg(std::string_view path, Image& image) {
    image = Image{};
    std::vector<unsigned char> bytes;
    if (loadFile(path, bytes) == LoadResult::NotFound) return JpegStatus::NotLoaded;
    // Checked here so an empty file gets the same reason as in loadPng instead of libjpeg's
    // input-empty error.
    if (bytes.empty()) {
        reportFailedImage(path, kEmptyFileReason);
        return JpegStatus::NotLoaded;
    }
    std::string reason;
    const JpegStatus status = decodeJpeg(bytes, image, reason);
    if (status != JpegStatus::Ok) reportFailedImage(path, reason);
    return status;
}

// [SECTION] Bump from height

void BumpFromHeight(const unsigned char* source, unsigned char* destination, int width, int height, int bytesPerPixel) {
    // Reads only the first three bytes of each pixel; the weighted sum is truncated toward zero.
    const auto luminance = [&](int x, int y) {
        const unsigned char* p = source + (static_cast<size_t>(y) * width + x) * bytesPerPixel;
        return static_cast<int>(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
    };
    unsigned char* out = destination;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, out += bytesPerPixel) {
            int gx = 0;
            int gy = 0;
            // Halving before subtracting keeps the difference within -127..127, so the shift gives
            // -64..63 and red stays in 63..190. For example, left 200 and right 100 give (100 -
            // 50) >> 1 = 25, so red is 152.
            if (x > 0 && x < width - 1) gx = (luminance(x - 1, y) / 2 - luminance(x + 1, y) / 2) >> 1;
            if (y > 0 && y < height - 1) gy = (luminance(x, y + 1) / 2 - luminance(x, y - 1) / 2) >> 1;
            out[0] = static_cast<unsigned char>(127 + gx);
            out[1] = static_cast<unsigned char>(127 + gy);
            // Height is stored inverted: white (L 255) gives blue 0.
            out[2] = static_cast<unsigned char>(255 - luminance(x, y));
            if (bytesPerPixel == 4) out[3] = 0;
        }
    }
}
