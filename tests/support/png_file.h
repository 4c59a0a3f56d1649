// PNG files in tests: captured frames read back, golden images written.
#pragma once
#include <filesystem>
#include <vector>

namespace testing_support {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // top row first
};

// Any PNG as RGBA; an empty image when the file is missing or broken.
PngImage readPng(const std::filesystem::path& path);

bool writePng(const std::filesystem::path& path, const PngImage& image);

}  // namespace testing_support
