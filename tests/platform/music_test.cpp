// The music track from MP3 bytes: decoding and exact lengths, the play
// position on the silent clock and on SDL's dummy audio device, seeking,
// the spectrum's scale and alignment, and broken streams.
#include "platform/music.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/clock.h"
#include "tools/mp3_encoder.h"

namespace {

using platform::Music;

constexpr int kRate = 44100;
// This is the window length in frames. With kRate it sets the bin spacing, so bin k covers k *
// kRate / kWindow Hz.
constexpr int kWindow = Music::kSpectrumWindow;
constexpr int kBin = 100;  // a sine of kBin * kRate / kWindow Hz sits on bin kBin

// Interleaved PCM where sample(frame, channel) gives the value in [-1, 1].
template <typename Signal>
std::vector<int16_t> makePcm(int channels, int frames, Signal sample) {
    // Samples are stored frame-major, all channels of a frame together. Each value is scaled by
    // 32767 and rounded with lround, so 0.5 becomes 16384 (16383.5 rounded away from zero).
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(std::lround(sample(f, c) * 32767.0));
    return pcm;
}

// The kRate / rate factor keeps the frequency the same in Hz at any sample rate. At 22050 the
// phase advances twice as far per frame as at 44100, so the tone still lands on bin kBin when the
// spectrum is taken at kRate.
double binSine(int frame, int rate = kRate) {
    return std::sin(2.0 * std::numbers::pi * kBin * frame / kWindow * (static_cast<double>(kRate) / rate));
}

// Passing true as the second argument gives a track without an audio device (hasAudioDevice is
// false), so the position follows the silent clock. On failure the error is reported and null is
// returned.
std::unique_ptr<Music> decode(const std::vector<unsigned char>& mp3) {
    std::string error;
    std::unique_ptr<Music> music = Music::create(mp3, true, error);
    EXPECT_NE(music, nullptr) << error;
    return music;
}

// Two seconds of stereo: a full-scale sine on bin kBin left, silence right.
const std::vector<unsigned char>& sineLeftMp3() {
    // The encoding is static, so it runs once and every test reads the same bytes. 128 is the bit
    // rate in kbps.
    static const std::vector<unsigned char> mp3 =
        tools::encodeMp3(makePcm(2, 2 * kRate, [](int f, int c) { return c == 0 ? binSine(f) : 0.0; }), 2, kRate, 128);
    return mp3;
}

// The -1 fill shows any slot that spectrum leaves unwritten. The seek comes first, so the values
// are those at ms.
std::vector<float> spectrumAt(Music& music, uint32_t ms, int channel) {
    music.setPositionMs(ms);
    std::vector<float> values(Music::kMaxSpectrumValues, -1.0f);
    music.spectrum(values.data(), Music::kMaxSpectrumValues, channel);
    return values;
}

// [SECTION] Decoding

struct LengthCase {
    const char* name;
    int rate;
    int channels;
    // This is a count of frames per channel, not of samples.
    int frames;
};

class MusicLength : public testing::TestWithParam<LengthCase> {};

TEST_P(MusicLength, DecodesToTheEncodedLength) {
    const LengthCase c = GetParam();
    const auto pcm = makePcm(c.channels, c.frames, [&](int f, int) { return 0.5 * binSine(f, c.rate); });
    const auto music = decode(tools::encodeMp3(pcm, c.channels, c.rate, 128));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->sampleRate(), c.rate);
    EXPECT_EQ(music->channels(), c.channels);
    // A 2 ms tolerance either way. For example, 44100 * 3 / 2 + 17 = 66167 frames is 1500.385 ms.
    EXPECT_NEAR(static_cast<double>(music->lengthMs()), c.frames * 1000.0 / c.rate, 2.0);
}

// The cases are: a length ending partway through a codec frame, mono at 48 kHz, a 22.05 kHz stereo
// stream, and a track shorter than the spectrum window. The lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(Formats, MusicLength,
                         testing::Values(LengthCase{"StereoNotAWholeFrame", 44100, 2, 44100 * 3 / 2 + 17},
                                         LengthCase{"Mono48000", 48000, 1, 48000},
                                         LengthCase{"Mpeg2Stereo", 22050, 2, 22050 * 2 + 1000},
                                         LengthCase{"ShorterThanTheWindow", 44100, 2, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> prefix(const std::vector<unsigned char>& bytes, size_t count) {
    // The count is clamped to the size, so an oversized count returns a copy of the whole vector.
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))};
}

TEST(MusicCreate, RejectsBrokenStreamsWithAReason) {
    std::vector<unsigned char> noise(20000);
    // A linear congruential generator with a fixed seed gives the same 20000 bytes on every run.
    // Each byte is the top eight bits of the state.
    uint32_t state = 12345;
    for (auto& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    const std::string text = "[config]\nresolution 1024 768\n";
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // These are the eight bytes the case calls a png header, padded with zeros to 4000 bytes.
    png.resize(4000, 0);
    const auto& mp3 = sineLeftMp3();
    const BrokenCase cases[] = {
        {"empty", {}},
        {"text", {text.begin(), text.end()}},
        {"png header", png},
        {"random bytes", noise},
        {"only the info frame", prefix(mp3, 400)},
        {"cut in half", prefix(mp3, mp3.size() / 2)},
    };
    for (const BrokenCase& c : cases) {
        std::string error;
        EXPECT_EQ(Music::create(c.bytes, true, error), nullptr) << c.name;
        // A refusal must always come with a reason.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(MusicCreate, TruncationIsNamed) {
    std::string error;
    // Cutting the stream in half must be reported with the word "truncated", not a generic error.
    EXPECT_EQ(Music::create(prefix(sineLeftMp3(), sineLeftMp3().size() / 2), true, error), nullptr);
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// MP3 streams without the LAME info frame that declares their length: the
// fixture's frames, cut or repeated at will. All frames of a CBR stream have
// the size its bit rate and sample rate give (plus the padding byte).
struct BareStream {
    std::vector<unsigned char> bytes;
    std::vector<size_t> frameStarts;  // offset of every frame
};

BareStream bareStream(int rate, int bitrateKbps, double seconds) {
    const auto pcm = makePcm(1, static_cast<int>(seconds * rate), [&](int f, int) { return 0.5 * binSine(f, rate); });
    const std::vector<unsigned char> mp3 = tools::encodeMp3(pcm, 1, rate, bitrateKbps);
    // A frame's size in bytes is perFrame * bitrate / rate plus the padding bit, which is bit 1 of
    // the third header byte. At 44100 Hz and 128 kbps that is 144 * 128000 / 44100 = 417 bytes, or
    // 418 when padded.
    const int perFrame = rate >= 32000 ? 144 : 72;
    BareStream bare;
    size_t offset = 0;
    // Only the first frame is dropped. frameStarts holds offsets into the output bytes, so the
    // first entry is 0.
    bool infoFrame = true;
    // At least the four header bytes must remain before a frame is read.
    while (offset + 4 <= mp3.size()) {
        const size_t frame = static_cast<size_t>(perFrame * bitrateKbps * 1000 / rate + ((mp3[offset + 2] >> 1) & 1));
        if (!infoFrame) {
            bare.frameStarts.push_back(bare.bytes.size());
            bare.bytes.insert(bare.bytes.end(), mp3.begin() + static_cast<std::ptrdiff_t>(offset),
                              mp3.begin() + static_cast<std::ptrdiff_t>(std::min(offset + frame, mp3.size())));
        }
        infoFrame = false;
        offset += frame;
    }
    // If the computed sizes do not end exactly at the last byte, the frame arithmetic disagrees
    // with the encoder and the fixture cannot be trusted.
    EXPECT_EQ(offset, mp3.size());
    return bare;
}

TEST(MusicCreate, CutInsideAFrameIsRefusedWithoutADeclaredLength) {
    const BareStream bare = bareStream(kRate, 128, 2.0);
    ASSERT_GT(bare.frameStarts.size(), 20u);
    // This is the start of the 21st kept frame. A prefix up to it ends on a whole frame.
    const size_t boundary = bare.frameStarts[20];
    std::vector<unsigned char> withTag = bare.bytes;
    // Three letters plus 125 spaces make a 128-byte trailer after the last frame.
    const std::string tag = "TAG" + std::string(125, ' ');
    withTag.insert(withTag.end(), tag.begin(), tag.end());
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"whole", bare.bytes, true},
        {"cut at a frame boundary", prefix(bare.bytes, boundary), true},
        {"an ID3v1 tag after the last frame", withTag, true},
        {"cut inside a frame", prefix(bare.bytes, boundary + 100), false},
        {"cut inside a header", prefix(bare.bytes, boundary + 2), false},
        {"cut inside the last frame", prefix(bare.bytes, bare.bytes.size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto music = Music::create(c.bytes, true, error);
        EXPECT_EQ(music != nullptr, c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("truncated"), std::string::npos) << error;
        }
    }
}

TEST(MusicCreate, TracksOverThirtyMinutesAreRefused) {
    // One second of frames repeated: the length is known from the scan,
    // before anything is decoded.
    const BareStream second = bareStream(kRate, 64, 1.0);
    ASSERT_FALSE(second.frameStarts.empty());
    // Every frame holds 1152 samples per channel, so each copy lasts its frame count times 1152 /
    // 44100 seconds.
    const double secondsPerCopy = static_cast<double>(second.frameStarts.size()) * 1152.0 / kRate;
    std::vector<unsigned char> track;
    // Copies are added until the total reaches 30.5 minutes, half a minute past the limit, so
    // rounding cannot leave the track at exactly the limit.
    for (double total = 0.0; total < 30.5 * 60.0; total += secondsPerCopy)
        track.insert(track.end(), second.bytes.begin(), second.bytes.end());
    std::string error;
    EXPECT_EQ(Music::create(track, true, error), nullptr);
    EXPECT_NE(error.find("longer than 30 minutes"), std::string::npos) << error;

    // Just under the limit plays.
    std::vector<unsigned char> shorter;
    // A copy is added only if the total stays under 29.5 minutes afterwards, so this track ends
    // below that.
    for (double total = 0.0; total + secondsPerCopy < 29.5 * 60.0; total += secondsPerCopy)
        shorter.insert(shorter.end(), second.bytes.begin(), second.bytes.end());
    EXPECT_NE(Music::create(shorter, true, error), nullptr) << error;
}

// [SECTION] Position

TEST(MusicPosition, NothingPlaysBeforePlay) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->paused());
    music->setPositionMs(1000);
    music->setPaused(false);
    // Before play, neither the seek nor the unpause takes effect. The position stays 0, and the
    // spectrum below is all zeros.
    EXPECT_TRUE(music->paused());
    EXPECT_EQ(music->positionMs(), 0u);
    std::vector<float> values(Music::kMaxSpectrumValues, -1.0f);
    music->spectrum(values.data(), Music::kMaxSpectrumValues, 0);
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }));
}

TEST(MusicPosition, SeeksReadBackExactly) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    music->play();
    // The list includes the last millisecond and the length itself. The seek after the loop shows
    // that going past the end clamps to the length.
    for (uint32_t ms : {0u, 1u, 7u, 999u, 1001u, 1234u, music->lengthMs() - 1, music->lengthMs()}) {
        music->setPositionMs(ms);
        EXPECT_EQ(music->positionMs(), ms);
    }
    music->setPositionMs(music->lengthMs() + 5000);
    EXPECT_EQ(music->positionMs(), music->lengthMs());
}

TEST(MusicPosition, SilentClockRunsOnlyWhileUnpaused) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    ASSERT_FALSE(music->hasAudioDevice());
    music->play();
    // play alone leaves the track paused, so the silent clock must not advance during the 30 ms
    // sleep.
    EXPECT_TRUE(music->paused());
    music->setPositionMs(100);
    platform::sleepMs(30);
    EXPECT_EQ(music->positionMs(), 100u);

    const uint32_t before = platform::ticksMs();
    music->setPaused(false);
    platform::sleepMs(60);
    // The movement, in ms, must be at least the 60 ms slept and at most the ticks that passed
    // around the unpause and the read.
    const uint32_t moved = music->positionMs() - 100;
    const uint32_t elapsed = platform::ticksMs() - before;
    EXPECT_GE(moved, 60u);
    EXPECT_LE(moved, elapsed);

    music->setPaused(true);
    const uint32_t stopped = music->positionMs();
    platform::sleepMs(30);
    EXPECT_EQ(music->positionMs(), stopped);

    // The clock stops at the end of the track.
    music->setPositionMs(music->lengthMs() - 10);
    music->setPaused(false);
    platform::sleepMs(40);
    // The track starts 10 ms before the end and runs for 40 ms. The clock must stop at the length
    // instead of running past it.
    EXPECT_EQ(music->positionMs(), music->lengthMs());
}

// [SECTION] Spectrum

TEST(MusicSpectrum, FullScaleBinSineReadsOneOnItsChannelOnly) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    music->play();
    // At 1000 ms the whole window lies inside the two-second sine, so the peak is on bin kBin and
    // reads about 1 for a full-scale sine.
    const auto left = spectrumAt(*music, 1000, 0);
    const auto peak = std::max_element(left.begin(), left.end());
    EXPECT_EQ(peak - left.begin(), kBin);
    EXPECT_NEAR(*peak, 1.0f, 0.03f);
    // Five bins to either side the reading is below 0.01, so the peak does not leak far.
    EXPECT_LT(left[kBin - 5], 0.01f);
    EXPECT_LT(left[kBin + 5], 0.01f);

    const auto right = spectrumAt(*music, 1000, 1);
    EXPECT_LT(*std::max_element(right.begin(), right.end()), 0.01f);

    // Same position, same values.
    EXPECT_EQ(spectrumAt(*music, 1000, 0), left);
}

TEST(MusicSpectrum, CountAndChannelAreBounded) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    music->play();
    music->setPositionMs(1000);
    // There are 50 slots beyond the maximum. A count larger than kMaxSpectrumValues is cut down to
    // it.
    std::vector<float> values(Music::kMaxSpectrumValues + 50, -1.0f);
    music->spectrum(values.data(), static_cast<int>(values.size()), 0);
    EXPECT_GT(values[kBin], 0.5f);
    EXPECT_EQ(values[Music::kMaxSpectrumValues], -1.0f);  // nothing past the maximum

    // A channel outside 0..channels-1 writes zeros to all count slots and nothing beyond them.
    for (int channel : {-1, 2}) {
        std::fill(values.begin(), values.end(), -1.0f);
        music->spectrum(values.data(), 16, channel);
        EXPECT_TRUE(std::all_of(values.begin(), values.begin() + 16, [](float v) { return v == 0.0f; }));
        EXPECT_EQ(values[16], -1.0f);
    }
}

TEST(MusicSpectrum, ZeroBeforeTheStartAndAfterTheEnd) {
    const auto music = decode(sineLeftMp3());
    ASSERT_NE(music, nullptr);
    music->play();
    // At 0 ms and at the length the whole reading must be zero.
    const auto atStart = spectrumAt(*music, 0, 0);
    EXPECT_TRUE(std::all_of(atStart.begin(), atStart.end(), [](float v) { return v == 0.0f; }));
    const auto atEnd = spectrumAt(*music, music->lengthMs(), 0);
    EXPECT_TRUE(std::all_of(atEnd.begin(), atEnd.end(), [](float v) { return v == 0.0f; }));
    // Half a window in, only the later half of the window holds sound.
    const auto early = spectrumAt(*music, static_cast<uint32_t>(kWindow / 2 * 1000 / kRate), 0);
    EXPECT_NEAR(early[kBin], 0.5f, 0.05f);
}

// A sine that starts at a known sample: with the start in the middle of the
// window the reading grows by about 2% per millisecond, so a seek that is
// one millisecond off shows.
TEST(MusicSpectrum, FollowsTheSeekToTheMillisecond) {
    constexpr uint32_t kProbeMs = 1500;
    // (kProbeMs * kRate + 999) / 1000 rounds the frame at 1500 ms up. Here that is exactly 66150.
    // The sine starts half a window before it, so at the probe the window is half filled with
    // sound.
    const int startFrame = static_cast<int>((kProbeMs * kRate + 999) / 1000) - kWindow / 2;
    const auto pcm = makePcm(1, 2 * kRate, [&](int f, int) { return f < startFrame ? 0.0 : binSine(f); });
    const auto music = decode(tools::encodeMp3(pcm, 1, kRate, 128));
    ASSERT_NE(music, nullptr);
    music->play();
    // Each probe moves the end of the window by one millisecond, about 44 frames, either way.
    const float before = spectrumAt(*music, kProbeMs - 1, 0)[kBin];
    const float at = spectrumAt(*music, kProbeMs, 0)[kBin];
    const float after = spectrumAt(*music, kProbeMs + 1, 0)[kBin];
    EXPECT_NEAR(at, 0.5f, 0.007f);
    EXPECT_NEAR(before, at - 0.0215f, 0.007f);
    EXPECT_NEAR(after, at + 0.0215f, 0.007f);
}

// [SECTION] Streaming

// The whole track decoded at once with the same decoder settings, and the
// spectrum computed from it the way Music documents it: the reference the
// streamed window must match exactly, wherever the position got to.
struct FullDecode {
    int channels = 0;
    std::vector<int16_t> samples;

    // The decoder flags match those of the tested class. Output is restricted to signed 16-bit,
    // mono or stereo, at three rates. The whole stream goes in with the first call, then the loop
    // drains output 64 KiB at a time. It keeps what each call produced, including the call that
    // reports a new format, and stops at the first result that is neither OK nor NEW_FORMAT.
    explicit FullDecode(const std::vector<unsigned char>& mp3) {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
        mpg123_format_none(handle);
        for (long rate : {22050L, 44100L, 48000L})
            mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        mpg123_open_feed(handle);
        std::vector<unsigned char> chunk(1 << 16);
        size_t done = 0;
        int result = mpg123_decode(handle, mp3.data(), mp3.size(), chunk.data(), chunk.size(), &done);
        for (;;) {
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
            }
            // done is a byte count, so done / 2 samples are appended.
            const auto* pcm = reinterpret_cast<const int16_t*>(chunk.data());
            samples.insert(samples.end(), pcm, pcm + done / sizeof(int16_t));
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
            result = mpg123_decode(handle, nullptr, 0, chunk.data(), chunk.size(), &done);
        }
        mpg123_delete(handle);
    }

    // This takes the kWindow frames ending just before frame end, counting frames before 0 as
    // silence. Samples are scaled by 1/32768, and the 0.5 - 0.5 cos window is applied before a
    // real FFT. The window's mean of 0.5 halves a sine's peak, and a real FFT gives amplitude * N
    // / 2, so the factor 4 / kWindow makes a full-scale sine read 1. end must not exceed the
    // decoded frame count, which is why callers clamp it.
    std::vector<float> spectrum(int64_t end, int channel) const {
        kiss_fftr_cfg fft = kiss_fftr_alloc(kWindow, 0, nullptr, nullptr);
        std::vector<float> windowed(kWindow);
        for (int i = 0; i < kWindow; ++i) {
            const int64_t frame = end - kWindow + i;
            const float sample = frame < 0 ? 0.0f : samples[static_cast<size_t>(frame * channels + channel)] / 32768.0f;
            windowed[i] = sample * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kWindow));
        }
        std::vector<kiss_fft_cpx> bins(kWindow / 2 + 1);
        kiss_fftr(fft, windowed.data(), bins.data());
        kiss_fftr_free(fft);
        std::vector<float> values(Music::kMaxSpectrumValues);
        for (int k = 0; k < Music::kMaxSpectrumValues; ++k)
            values[k] = std::hypot(bins[k].r, bins[k].i) * (4.0f / kWindow);
        return values;
    }
};

// Six seconds of a rising tone left and a falling one right, so every
// position and channel reads differently.
const std::vector<unsigned char>& chirpMp3() {
    static const std::vector<unsigned char> mp3 =
        tools::encodeMp3(makePcm(2, 6 * kRate,
                                 [](int f, int c) {
                                     const double t = static_cast<double>(f) / kRate;
                                     // The two channels sweep different frequency ranges, so
                                     // readings differ between channels and between positions.
                                     const double hz = c == 0 ? 200.0 + 300.0 * t : 4000.0 - 500.0 * t;
                                     return 0.6 * std::sin(2.0 * std::numbers::pi * hz * t);
                                 }),
                         2, kRate, 128);
    return mp3;
}

TEST(MusicStream, SpectrumMatchesAFullDecodeAfterAnyMove) {
    const FullDecode full(chirpMp3());
    ASSERT_EQ(full.channels, 2);
    const auto music = decode(chirpMp3());
    ASSERT_NE(music, nullptr);
    // The decoded frames per channel: stereo samples divided by two.
    const int64_t length = static_cast<int64_t>(full.samples.size()) / 2;
    // The length in ms is frames * 1000 / kRate, rounded down.
    EXPECT_EQ(music->lengthMs(), static_cast<uint32_t>(length * 1000 / kRate));
    music->play();
    // In order: steps forward as frames pass, jumps both ways, the first
    // frames, a seek to where the window was dropped, the end.
    const uint32_t positions[] = {17,   33,   50,   1000, 1016, 1033, 1800,
                                  2500, 900,  905,  5,    4000, 4017, 300,
                                  5999, 2000, 2001, 3,    4500, 1200, music->lengthMs() - 1};
    for (uint32_t ms : positions) {
        // Milliseconds are turned into frames rounding up, clamped to the length. For 17 ms: (17 *
        // 44100 + 999) / 1000 = 750, since 749.7 rounds up. The streamed spectrum must equal the
        // reference exactly.
        const int64_t end = std::min<int64_t>((int64_t{ms} * kRate + 999) / 1000, length);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(spectrumAt(*music, ms, channel), full.spectrum(end, channel)) << ms << " ms, channel " << channel;
    }
}

// Damage past the first frames: the stream is refused, or it plays with
// every reading finite, whatever the decoder meets on the way.
TEST(MusicStream, DamagedStreamsNeverBreakPlayback) {
    const auto& mp3 = chirpMp3();
    const size_t middle = mp3.size() / 2;
    // Each case works on its own copy of the fixture, changed by the given lambda.
    const auto damaged = [&](auto change) {
        std::vector<unsigned char> bytes = mp3;
        change(bytes);
        return bytes;
    };
    const BrokenCase cases[] = {
        {"zeroed middle", damaged([&](auto& b) { std::fill(b.begin() + middle, b.begin() + middle + 3000, 0); })},
        {"noise in the middle", damaged([&](auto& b) {
             uint32_t state = 7;
             for (size_t i = middle; i < middle + 3000; ++i) {
                 state = state * 1664525u + 1013904223u;
                 b[i] = static_cast<unsigned char>(state >> 24);
             }
         })},
        {"every 97th byte flipped", damaged([&](auto& b) {
             for (size_t i = 2000; i < b.size(); i += 97) b[i] ^= 0x5A;
         })},
        {"headers sync but frames are junk", damaged([&](auto& b) {
             // From the middle to the second-to-last byte, every byte except 0xFF becomes 0x33.
             for (size_t i = middle; i + 1 < b.size(); ++i)
                 if (b[i] != 0xFF) b[i] = 0x33;
         })},
    };
    std::vector<BrokenCase> all(std::begin(cases), std::end(cases));
    // No info frames (so no declared length), and a 22.05 kHz mono stream
    // stitched on: accepted, it plays to where the first stream ends.
    const auto withoutInfoFrame = [](const std::vector<unsigned char>& bytes) {
        // Drops the first frame, whose size is computed from its own header plus the padding bit.
        // For the 44.1 kHz chirp that is 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
        const size_t frame = 144 * 128000 / ((bytes[2] >> 2 & 3) == 0 ? 44100 : 48000) / ((bytes[1] & 0x08) ? 1 : 2) +
                             (bytes[2] >> 1 & 1);
        return std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(frame), bytes.end());
    };
    std::vector<unsigned char> stitched = withoutInfoFrame(mp3);
    const auto monoPcm = makePcm(1, kRate, [](int f, int) { return 0.5 * binSine(f, 22050); });
    const auto second = withoutInfoFrame(tools::encodeMp3(monoPcm, 1, 22050, 128));
    stitched.insert(stitched.end(), second.begin(), second.end());
    all.push_back({"the format changes halfway", stitched});
    // A refused stream must give a reason. An accepted one is probed every 97 ms up to its length,
    // and every value must be finite and non-negative.
    for (const BrokenCase& c : all) {
        std::string error;
        const auto music = Music::create(c.bytes, true, error);
        if (!music) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        music->play();
        for (uint32_t ms = 0; ms <= music->lengthMs(); ms += 97) {
            const auto values = spectrumAt(*music, ms, 0);
            EXPECT_TRUE(
                std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v) && v >= 0.0f; }))
                << c.name << " at " << ms << " ms";
        }
    }
}

// The device decodes as it plays; its window must still hold the frames
// the spectrum wants while it runs and after it stops.
TEST(MusicStream, DeviceKeepsTheSpectrumWindow) {
    // The dummy driver lets a device open with no sound hardware. Passing false as the second
    // argument asks for a device.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    const auto music = Music::create(chirpMp3(), false, error);
    ASSERT_NE(music, nullptr) << error;
    ASSERT_TRUE(music->hasAudioDevice());
    const FullDecode full(chirpMp3());
    music->play();
    music->setPositionMs(4000);
    music->setPaused(false);
    std::vector<float> values(Music::kMaxSpectrumValues);
    // The dummy device plays in real time; a loaded machine may need longer.
    for (int i = 0; i < 1000 && music->positionMs() < 5000; ++i) {
        music->spectrum(values.data(), Music::kMaxSpectrumValues, 0);
        platform::sleepMs(10);
    }
    music->setPaused(true);
    platform::sleepMs(30);
    const uint32_t ms = music->positionMs();
    EXPECT_GE(ms, 5000u);
    // Paused, the reading is that of the frames just played (to the ms).
    music->spectrum(values.data(), Music::kMaxSpectrumValues, 1);
    // The reference window ends at ms rounded up to a frame, as in the streaming test. Bin 150 of
    // channel 1 must match within 0.05.
    const auto expected = full.spectrum((int64_t{ms} * kRate + 999) / 1000, 1);
    EXPECT_NEAR(values[150], expected[150], 0.05f);
    // Played to the end, the device stops there and reads zero.
    music->setPositionMs(music->lengthMs() - 100);
    music->setPaused(false);
    // The loop waits up to about 10 seconds for playback to reach the length.
    for (int i = 0; i < 1000 && music->positionMs() < music->lengthMs(); ++i) platform::sleepMs(10);
    EXPECT_EQ(music->positionMs(), music->lengthMs());
    music->spectrum(values.data(), Music::kMaxSpectrumValues, 0);
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }));
}

// [SECTION] Audio device

TEST(MusicDevice, DummyDrivePlaysAndSeeks) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    const auto music = Music::create(sineLeftMp3(), false, error);
    ASSERT_NE(music, nullptr) << error;
    ASSERT_TRUE(music->hasAudioDevice());
    music->play();
    platform::sleepMs(60);
    EXPECT_EQ(music->positionMs(), 0u);  // starts paused

    // Paused at a position, the device reads like the silent clock.
    const auto silent = decode(sineLeftMp3());
    silent->play();
    // Paused at 700 ms, the device and the silent track give identical spectra.
    EXPECT_EQ(spectrumAt(*music, 700, 0), spectrumAt(*silent, 700, 0));

    music->setPaused(false);
    uint32_t position = music->positionMs();
    // The loop waits up to about 10 seconds for playback to pass 700 ms.
    for (int i = 0; i < 1000 && position <= 700; ++i) {
        platform::sleepMs(10);
        position = music->positionMs();
    }
    EXPECT_GT(position, 700u);
    // The device may have moved on after the seek back to 200 ms, so only a range is checked.
    music->setPositionMs(200);
    EXPECT_GE(music->positionMs(), 200u);
    EXPECT_LT(music->positionMs(), 700u);
}

}  // namespace
