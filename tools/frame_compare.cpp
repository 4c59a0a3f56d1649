/*
 * Compares two PNG files, or two directories of frame_*.png files paired by name, and reports for
 * each pair the largest difference of any byte of the decoded pixels. runCompareCommand builds the
 * pairs, comparePair decodes both images through readPng and measures them with
 * largestChannelDifference, and a summary line closes the output. The exit status is 0 when every
 * pair is within the tolerance, 1 when one is not or a file fails, and 2 for bad arguments.
 */
#include "tools/frame_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Prints its own message, so callers only need to return on false.
bool readPng(const fs::path& path, Image& image) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "compare: %s: cannot be read\n", path.c_str());
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    if (decodePng(bytes, image, reason) != PngStatus::Ok) {
        std::fprintf(stderr, "compare: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// The largest difference of one pair, or none after a message.
std::optional<int> comparePair(const fs::path& a, const fs::path& b) {
    Image imageA;
    Image imageB;
    if (!readPng(a, imageA) || !readPng(b, imageB)) return std::nullopt;
    const std::optional<int> difference = largestChannelDifference(imageA, imageB);
    // No value means the images differ in shape; the sizes are printed to say how.
    if (!difference)
        std::fprintf(stderr, "compare: %s is %d x %d, %s is %d x %d\n", a.c_str(), imageA.width, imageA.height,
                     b.c_str(), imageB.width, imageB.height);
    return difference;
}

// An unreadable directory yields an empty list, which the caller then reports as holding no frames
// or as a frame count mismatch; sorting keeps the printed order stable.
std::vector<fs::path> framesIn(const fs::path& directory) {
    std::vector<fs::path> names;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(directory, failure)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && entry.path().extension() == ".png") names.push_back(entry.path());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Compares every byte, alpha included when present: bytes 10 and 250 give 240. Different sizes or
// pixel layouts give no value.
std::optional<int> largestChannelDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel ||
        a.pixels.size() != b.pixels.size())
        return std::nullopt;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

int runCompareCommand(const std::vector<std::string>& args) {
    const auto usage = [] {
        std::fputs("usage: demotool compare A B [--tolerance N]   (two PNG files or two frame directories)\n", stderr);
        return 2;
    };
    int tolerance = 0;
    // The tolerance can only follow the two paths; strtol must use the whole text, and the value
    // must lie in 0..255.
    if (args.size() == 4 && args[2] == "--tolerance") {
        char* end = nullptr;
        const long value = std::strtol(args[3].c_str(), &end, 10);
        if (end == args[3].c_str() || *end != '\0' || value < 0 || value > 255) return usage();
        tolerance = static_cast<int>(value);
    } else if (args.size() != 2) {
        return usage();
    }
    const fs::path a = args[0];
    const fs::path b = args[1];
    std::vector<std::pair<fs::path, fs::path>> pairs;
    // Each frame of a is paired with the file of the same name in b; a missing counterpart fails
    // when it is read.
    if (fs::is_directory(a) && fs::is_directory(b)) {
        for (const fs::path& frame : framesIn(a)) pairs.emplace_back(frame, b / frame.filename());
        if (pairs.empty()) {
            std::fprintf(stderr, "compare: %s holds no frame_*.png\n", a.c_str());
            return 1;
        }
        const size_t framesOfB = framesIn(b).size();
        // Without this count, extra frames in b would go unnoticed.
        if (framesOfB != pairs.size()) {
            std::fprintf(stderr, "compare: %s holds %zu frames, %s %zu\n", a.c_str(), pairs.size(), b.c_str(),
                         framesOfB);
            return 1;
        }
    } else {
        // Anything other than two directories is read as two PNG files.
        pairs.emplace_back(a, b);
    }

    int largest = 0;
    std::string largestName;
    int beyond = 0;
    for (const auto& [frameA, frameB] : pairs) {
        const std::optional<int> difference = comparePair(frameA, frameB);
        // A pair that cannot be compared ends the run at once with status 1.
        if (!difference) return 1;
        std::printf("%s %d\n", frameA.filename().c_str(), *difference);
        if (*difference > tolerance) ++beyond;
        // The empty-name test records the first frame even when every difference is 0.
        if (*difference > largest || largestName.empty()) {
            largest = *difference;
            largestName = frameA.filename().string();
        }
    }
    std::printf("compare: %zu frames, largest difference %d (%s), %d beyond tolerance %d\n", pairs.size(), largest,
                largestName.c_str(), beyond, tolerance);
    // Only pairs beyond the tolerance fail the run; the largest difference is merely reported.
    return beyond == 0 ? 0 : 1;
}

}  // namespace tools
