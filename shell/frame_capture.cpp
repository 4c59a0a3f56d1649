#include "shell/frame_capture.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "gfx/gl.h"

namespace {

// GL rows come bottom-up; PNG rows top-down.
bool writeRgbPng(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Frames are large and written often: fast compression keeps capture quick.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t stride = static_cast<size_t>(width) * 3;
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, const_cast<png_bytep>(bottomUp.data() + static_cast<size_t>(row) * stride));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool FrameCapture::open(const std::string& dir, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure || !std::filesystem::is_directory(dir)) {
        error = "cannot create capture directory " + dir;
        return false;
    }
    dir_ = dir;
    frame_ = 0;
    return true;
}

bool FrameCapture::writeFrame(int width, int height, std::string& error) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame_);
    const std::string path = (std::filesystem::path(dir_) / name).string();
    if (!writeRgbPng(path, width, height, pixels)) {
        error = "cannot write " + path;
        return false;
    }
    ++frame_;
    return true;
}
