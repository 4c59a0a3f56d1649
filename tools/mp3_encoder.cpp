#include "tools/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace tools {

namespace {

struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameCloser>;

// Frames handed to the encoder per call; bounds the output buffer.
constexpr int kChunkFrames = 8192;
// LAME's documented worst case for one call: 1.25 * frames + 7200 bytes.
constexpr int kChunkBytes = kChunkFrames * 5 / 4 + 7200;

// The rates an MPEG-1, 2 or 2.5 layer III stream can carry.
bool isMp3Rate(int rate) {
    constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

LamePtr openEncoder(int channels, int sampleRate, int bitrateKbps, float scale) {
    LamePtr lame(lame_init());
    if (!lame) return nullptr;
    lame_global_flags* gf = lame.get();
    lame_set_num_channels(gf, channels);
    lame_set_in_samplerate(gf, sampleRate);
    lame_set_out_samplerate(gf, sampleRate);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, bitrateKbps);
    lame_set_quality(gf, 2);
    lame_set_scale(gf, scale);
    // The info frame carries delay and padding for gapless decoding.
    lame_set_bWriteVbrTag(gf, 1);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) return nullptr;
    return lame;
}

}  // namespace

std::vector<unsigned char> encodeMp3(const std::vector<int16_t>& interleaved, int channels, int sampleRate,
                                     int bitrateKbps) {
    if (channels < 1 || channels > 2 || !isMp3Rate(sampleRate) || bitrateKbps <= 0) return {};
    if (interleaved.empty() || interleaved.size() % static_cast<size_t>(channels) != 0) return {};
    // The bit-rate presets scale the input down (0.95 at 128 kbit/s) to give
    // decoders headroom; a probe finds that factor so the real encoder can
    // undo it and levels come back as they were given.
    LamePtr probe = openEncoder(channels, sampleRate, bitrateKbps, 1.0f);
    if (!probe || !(lame_get_scale(probe.get()) > 0.0f)) return {};
    LamePtr lame = openEncoder(channels, sampleRate, bitrateKbps, 1.0f / lame_get_scale(probe.get()));
    if (!lame) return {};

    std::vector<unsigned char> out;
    std::vector<unsigned char> chunk(kChunkBytes);
    // LAME takes non-const input pointers; it does not write through them.
    std::vector<int16_t> input(interleaved);
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    for (size_t first = 0; first < frames; first += kChunkFrames) {
        const int count = static_cast<int>(std::min<size_t>(kChunkFrames, frames - first));
        short* pcm = input.data() + first * static_cast<size_t>(channels);
        const int written = channels == 2
                                ? lame_encode_buffer_interleaved(lame.get(), pcm, count, chunk.data(), kChunkBytes)
                                : lame_encode_buffer(lame.get(), pcm, pcm, count, chunk.data(), kChunkBytes);
        if (written < 0) return {};
        out.insert(out.end(), chunk.begin(), chunk.begin() + written);
    }
    const int flushed = lame_encode_flush(lame.get(), chunk.data(), kChunkBytes);
    if (flushed < 0) return {};
    out.insert(out.end(), chunk.begin(), chunk.begin() + flushed);

    // The stream starts with a placeholder frame; the final info frame replaces it.
    const size_t tagSize = lame_get_lametag_frame(lame.get(), chunk.data(), chunk.size());
    if (tagSize == 0 || tagSize > chunk.size() || tagSize > out.size()) return {};
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());
    return out;
}

}  // namespace tools
