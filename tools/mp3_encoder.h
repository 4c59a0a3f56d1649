// MP3 encoding for the asset generator and for test fixtures (libmp3lame).
// Constant bit rate, no ID3 tags; the stream opens with a LAME info frame
// that records the encoder delay and padding, so a gapless decoder gives
// back exactly the samples that went in. The same input always gives the
// same bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace tools {

// Encodes interleaved 16-bit PCM (channels 1 or 2, frames = size / channels)
// at bitrateKbps; sampleRate must be one an MP3 stream can carry (8000 to
// 48000 Hz, the MPEG rates), the stream keeps it. Returns the whole MP3
// stream; empty on bad arguments (channel count, rate, a partial last frame,
// no samples) or an encoder failure.
std::vector<unsigned char> encodeMp3(const std::vector<int16_t>& interleaved, int channels, int sampleRate,
                                     int bitrateKbps);

}  // namespace tools
