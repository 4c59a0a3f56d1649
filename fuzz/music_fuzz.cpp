// MP3 streams through the music layer: opened silent, played, moved to
// positions across and beyond the track, the spectrum read at each.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    std::string error;
    auto music = platform::Music::create(std::vector<unsigned char>(data, data + size), true, error);
    if (!music) return 0;
    music->play();
    platform::setDemoMusic(music.get());
    static float spectrum[512];
    for (uint32_t ms : {0u, 1u, 26u, 500u, music->lengthMs() / 2, music->lengthMs(), music->lengthMs() + 1000u}) {
        music->setPositionMs(ms);
        platform::demoSpectrum(spectrum, 512, 0);
    }
    platform::setDemoMusic(nullptr);
    return 0;
}
