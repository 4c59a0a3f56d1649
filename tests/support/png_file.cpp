/*
 * Reads and writes PNG files through libpng's simplified png_image API, always as 8-bit RGBA.
 */
#include "tests/support/png_file.h"

#include <png.h>

namespace testing_support {

PngImage readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PngImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGBA;
    // With the format set to RGBA, PNG_IMAGE_SIZE is width * height * 4 bytes. A row stride of 0
    // packs the rows top to bottom.
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    // A failed finish discards the partly filled buffer, so callers see width 0, as for a missing
    // file.
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) return {};
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

bool writePng(const std::filesystem::path& path, const PngImage& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

}  // namespace testing_support
