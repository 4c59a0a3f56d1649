// JPEG through the engine's decoder, then the bump filter over what decoded.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gfx/image.h"

constexpr long long kBumpedPixelsAtMost = 1 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    Image image;
    std::string reason;
    if (decodeJpeg(std::span<const unsigned char>(data, size), image, reason) != JpegStatus::Ok) return 0;
    // Large images are legal and decode in well under a second natively; the
    // bump filter's cost over them says nothing new under the sanitizers.
    if (static_cast<long long>(image.width) * image.height > kBumpedPixelsAtMost) return 0;
    std::vector<unsigned char> bumped(image.pixels.size());
    BumpFromHeight(image.pixels.data(), bumped.data(), image.width, image.height, image.bytesPerPixel);
    return 0;
}
