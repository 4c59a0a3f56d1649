// Test fixtures: small PNG and JPEG files built in memory with libpng's and
// libjpeg's encoders, so decoder tests never depend on sample files.
#pragma once
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace test_images {

struct PngContent {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;   // palette images
    std::vector<unsigned char> rows;  // height rows of packed samples, as the PNG format stores them
};

inline void appendToVector(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline size_t pngRowBytes(const PngContent& content) {
    int channels = 1;
    if (content.colourType == PNG_COLOR_TYPE_RGB) channels = 3;
    if (content.colourType == PNG_COLOR_TYPE_RGBA) channels = 4;
    if (content.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
    return (static_cast<size_t>(content.width) * channels * content.bitDepth + 7) / 8;
}

// Holds libpng's recovery point and no objects with destructors.
inline bool writePngTo(png_structp png, png_infop info, const PngContent* content, std::vector<unsigned char>* out,
                       png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendToVector, nullptr);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    png_set_check_for_invalid_index(png, 0);  // tests write out-of-range indices on purpose
#endif
    png_set_IHDR(png, info, content->width, content->height, content->bitDepth, content->colourType,
                 content->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!content->palette.empty())
        png_set_PLTE(png, info, content->palette.data(), static_cast<int>(content->palette.size()));
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Encodes `content` into PNG bytes. Throws on an encoder error.
inline std::vector<unsigned char> encodePng(const PngContent& content) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const size_t rowBytes = pngRowBytes(content);
    std::vector<png_bytep> rows(content.height);
    for (int y = 0; y < content.height; ++y) rows[y] = const_cast<png_bytep>(content.rows.data()) + y * rowBytes;
    const bool written = writePngTo(png, info, &content, &out, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error("png encoder failed");
    return out;
}

// An 8-bit RGBA PNG from width * height * 4 bytes.
inline std::vector<unsigned char> encodeRgbaPng(int width, int height, const std::vector<unsigned char>& rgba) {
    PngContent content;
    content.width = width;
    content.height = height;
    content.rows = rgba;
    return encodePng(content);
}

// Packs palette indices of `bits` bits, most significant first, one row of `width`.
inline std::vector<unsigned char> packIndices(const std::vector<int>& indices, int width, int bits) {
    std::vector<unsigned char> packed;
    const int rows = static_cast<int>(indices.size()) / width;
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 7) / 8;
    for (int y = 0; y < rows; ++y) {
        std::vector<unsigned char> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const size_t bit = static_cast<size_t>(x) * bits;
            row[bit / 8] |= static_cast<unsigned char>(indices[y * width + x] << (8 - bits - bit % 8));
        }
        packed.insert(packed.end(), row.begin(), row.end());
    }
    return packed;
}

struct JpegErrorExit {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

// Encodes width * height * components bytes (components 1 grey, 3 RGB, 4
// CMYK) as a baseline JPEG of the given quality. Throws on an encoder error.
inline std::vector<unsigned char> encodeJpeg(int width, int height, int components,
                                             const std::vector<unsigned char>& pixels, int quality = 100) {
    jpeg_compress_struct encoder{};
    JpegErrorExit errors{};
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr info) {
        std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->recovery, 1);
    };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&encoder);
        std::free(buffer);
        throw std::runtime_error("jpeg encoder failed");
    }
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels.data()) + static_cast<size_t>(encoder.next_scanline) * width * components;
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace test_images
