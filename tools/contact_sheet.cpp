/*
 * Builds demotool's contact sheet. runSheetCommand parses the options, collects a directory's
 * frame_*.png files in name order, decodes each into an RGBA raster and hands them to
 * layContactSheet. That function sizes a black RGB sheet from the first frame's aspect ratio and
 * the column count, then shrinkInto box-filters each frame into its cell. The sheet is PNG-encoded
 * and written to the output path.
 */
#include "tools/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/image.h"

namespace tools {

namespace {

// Black border in pixels around and between cells.
constexpr int kGap = 2;
// Upper bounds for the --columns and --width values.
constexpr int kMaxColumns = 100;
constexpr int kMaxCellWidth = 1024;

// The average of the source pixels under each cell pixel.
void shrinkInto(const Raster& frame, Raster& sheet, int left, int top, int width, int height) {
    // Each cell row y covers source rows y0 up to y1; for a 100-row frame in a 30-row cell, row 0
    // takes rows 0 to 2 (y1 = 100 / 30 = 3).
    for (int y = 0; y < height; ++y) {
        const int y0 = y * frame.height / height;
        // When the frame is shorter than the cell the range would be empty; max keeps at least one
        // source row, so count is never zero.
        const int y1 = std::max(y0 + 1, (y + 1) * frame.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * frame.width / width;
            const int x1 = std::max(x0 + 1, (x + 1) * frame.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += frame.pixels[(static_cast<size_t>(sy) * frame.width + sx) * 4 + c];
            const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            unsigned char* out = &sheet.pixels[(static_cast<size_t>(top + y) * sheet.width + left + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(sum[c] / count);
        }
    }
}

// Accepts only text that is entirely an int within low..high; stoi throws on text with no digits
// or on values out of int range, and that is caught as a refusal, while "12x" fails because not
// every character was used.
bool readNumber(const std::string& text, int low, int high, int& value) {
    try {
        size_t used = 0;
        const int parsed = std::stoi(text, &used);
        if (used != text.size() || parsed < low || parsed > high) return false;
        value = parsed;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

Raster layContactSheet(const std::vector<Raster>& frames, int columns, int cellWidth) {
    Raster sheet;
    // Without a first frame that has area there is nothing to size the cells by.
    if (frames.empty() || frames[0].width <= 0 || frames[0].height <= 0) return sheet;
    // Cell height follows the first frame's shape: 1920 x 1080 at width 160 gives 160 * 1080 /
    // 1920 = 90.
    const int cellHeight = std::max(1, cellWidth * frames[0].height / frames[0].width);
    const int count = static_cast<int>(frames.size());
    // With fewer frames than columns, the sheet narrows to the frames present.
    const int used = std::min(columns, count);
    // Rows round up: 45 frames at 20 columns need 3, and with 160 x 90 cells the sheet is 2 + 20 *
    // 162 = 3242 by 2 + 3 * 92 = 278 pixels.
    const int rows = (count + columns - 1) / columns;
    sheet.width = kGap + used * (cellWidth + kGap);
    sheet.height = kGap + rows * (cellHeight + kGap);
    sheet.channels = 3;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0);
    for (int i = 0; i < count; ++i) {
        const Raster& frame = frames[static_cast<size_t>(i)];
        // A frame without area leaves its cell black.
        if (frame.width <= 0 || frame.height <= 0) continue;
        shrinkInto(frame, sheet, kGap + (i % columns) * (cellWidth + kGap), kGap + (i / columns) * (cellHeight + kGap),
                   cellWidth, cellHeight);
    }
    return sheet;
}

int runSheetCommand(const std::vector<std::string>& args) {
    const auto usage = [] {
        std::fputs("usage: demotool sheet FRAMES_DIR OUT.png [--columns N] [--width W]\n", stderr);
        return 1;
    };
    if (args.size() < 2) return usage();
    int columns = 20;
    int cellWidth = 160;
    // Options come as name/value pairs after the two positional arguments; an unknown name, a
    // missing value or an out-of-range value prints usage.
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--columns" && readNumber(args[i + 1], 1, kMaxColumns, columns)) continue;
        if (args[i] == "--width" && readNumber(args[i + 1], 8, kMaxCellWidth, cellWidth)) continue;
        return usage();
    }
    std::error_code failure;
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(args[0], failure))
        if (entry.path().filename().string().rfind("frame_", 0) == 0 && entry.path().extension() == ".png")
            names.push_back(entry.path());
    // A directory that cannot be opened is reported with the system's reason.
    if (failure) {
        std::fprintf(stderr, "sheet: %s: %s\n", args[0].c_str(), failure.message().c_str());
        return 1;
    }
    if (names.empty()) {
        std::fprintf(stderr, "sheet: %s holds no frame_*.png\n", args[0].c_str());
        return 1;
    }
    // All paths share one directory, so path order is file-name order.
    std::sort(names.begin(), names.end());
    std::vector<Raster> frames;
    for (const auto& name : names) {
        std::ifstream in(name, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Image image;
        std::string reason;
        if (decodePng(bytes, image, reason) != PngStatus::Ok) {
            std::fprintf(stderr, "sheet: %s: %s\n", name.c_str(), reason.c_str());
            return 1;
        }
        frames.push_back({image.width, image.height, 4, std::move(image.pixels)});
    }
    std::string error;
    const std::vector<unsigned char> png = encodePng(layContactSheet(frames, columns, cellWidth), error);
    std::ofstream out(args[1], std::ios::binary);
    // An empty encoding counts as a write failure, with encodePng's reason appended when it gave
    // one.
    if (png.empty() ||
        !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        std::fprintf(stderr, "sheet: %s: cannot be written%s%s\n", args[1].c_str(), error.empty() ? "" : ": ",
                     error.c_str());
        return 1;
    }
    std::printf("sheet %s: %zu frames, %d x %d\n", args[1].c_str(), frames.size(), columns, cellWidth);
    return 0;
}

}  // namespace tools
