// Music start-up cost: opening a five-minute track (44.1 kHz stereo,
// 128 kbit/s) from memory (frame scan and the first frames), which the demo
// does before its first frame; one spectrum query as frames pass, which the
// music-driven effects make every frame; and one after each seek.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/music.h"
#include "tools/mp3_encoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 300;

// A chord with a slow wobble and some noise, so the encoder has real work.
const std::vector<unsigned char>& fiveMinuteMp3() {
    static const std::vector<unsigned char> mp3 = [] {
        std::vector<int16_t> pcm(static_cast<size_t>(kRate) * kSeconds * 2);
        uint32_t noise = 1;
        for (size_t i = 0; i < pcm.size() / 2; ++i) {
            const double t = static_cast<double>(i) / kRate;
            noise = noise * 1664525u + 1013904223u;
            const double value = 0.3 * std::sin(2.0 * std::numbers::pi * 110.0 * t) +
                                 0.2 * std::sin(2.0 * std::numbers::pi * 277.0 * t * (1.0 + 0.01 * std::sin(t))) +
                                 0.1 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
            pcm[2 * i] = static_cast<int16_t>(value * 20000.0);
            pcm[2 * i + 1] = static_cast<int16_t>(value * 18000.0);
        }
        return tools::encodeMp3(pcm, 2, kRate, 128);
    }();
    return mp3;
}

void BM_OpenFiveMinuteTrack(benchmark::State& state) {
    const auto& mp3 = fiveMinuteMp3();
    for (auto _ : state) {
        std::string error;
        auto music = platform::Music::create(mp3, true, error);
        if (!music) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(music);
    }
}
BENCHMARK(BM_OpenFiveMinuteTrack)->Unit(benchmark::kMillisecond);

// The spectrum as the position moves on by the argument's milliseconds per
// query: 17 as frames pass, 1000 as scrubbing or a one-frame-per-second
// capture, where every query decodes anew.
void BM_Spectrum(benchmark::State& state) {
    std::string error;
    auto music = platform::Music::create(fiveMinuteMp3(), true, error);
    if (!music) {
        state.SkipWithError(error.c_str());
        return;
    }
    music->play();
    std::vector<float> values(platform::Music::kMaxSpectrumValues);
    const uint32_t stepMs = static_cast<uint32_t>(state.range(0));
    uint32_t ms = 0;
    for (auto _ : state) {
        music->setPositionMs(ms);
        ms = (ms + stepMs) % music->lengthMs();
        music->spectrum(values.data(), static_cast<int>(values.size()), 0);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_Spectrum)->Arg(17)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
