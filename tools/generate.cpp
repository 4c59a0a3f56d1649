#include "tools/generate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <system_error>

#include "tools/mp3_encoder.h"

namespace tools {

namespace {

// [SECTION] Music synthesis
//
// A small drum machine and two synth voices mixed into a float stereo
// buffer. Times are in seconds, pitches are MIDI note numbers. Randomness
// comes from a fixed-seed generator, so every run gives the same track.

constexpr int kSampleRate = 44100;
constexpr int kBitrateKbps = 128;
constexpr double kBeatSeconds = 60.0 / 120.0;  // 120 bpm
constexpr int kBeatsPerBar = 4;
constexpr double kBarSeconds = kBeatSeconds * kBeatsPerBar;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct StereoMix {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoMix(double seconds)
        : left(static_cast<size_t>(seconds * kSampleRate)), right(left.size()) {}

    size_t frames() const { return left.size(); }
    static size_t frameAt(double seconds) { return static_cast<size_t>(std::lround(seconds * kSampleRate)); }

    // Adds a mono value with a constant-sum pan: pan -1 left, 0 centre, +1 right.
    void add(size_t frame, float value, float pan) {
        if (frame >= frames()) return;
        left[frame] += value * (1.0f - pan) * 0.5f;
        right[frame] += value * (1.0f + pan) * 0.5f;
    }
};

// xorshift32: the hi-hat and snare noise.
struct Noise {
    uint32_t state = 0x1234567u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

double noteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// Band-limited sawtooth step correction (polyBLEP) at phase t in [0, 1).
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// One-pole low-pass coefficient for a cutoff in Hz.
double lowPassCoefficient(double cutoffHz) { return 1.0 - std::exp(-kTwoPi * cutoffHz / kSampleRate); }

// Pitch-swept sine with a short click: the four-on-the-floor kick.
void addKick(StereoMix& mix, double start) {
    const size_t first = StereoMix::frameAt(start);
    const size_t length = StereoMix::frameAt(0.4);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += kTwoPi * (48.0 + 110.0 * std::exp(-t * 28.0)) / kSampleRate;
        const double body = std::sin(phase) * std::exp(-t * 7.0);
        const double click = std::exp(-t * 400.0) * 0.4;
        mix.add(first + i, static_cast<float>(0.9 * (body + click)), 0.0f);
    }
}

// High-passed noise burst; open hats ring longer.
void addHiHat(StereoMix& mix, double start, bool open, Noise& noise) {
    const size_t first = StereoMix::frameAt(start);
    const double decay = open ? 14.0 : 70.0;
    const size_t length = StereoMix::frameAt(open ? 0.3 : 0.08);
    float previous = 0.0f;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const float white = noise.next();
        const float high = white - previous;  // first difference: a cheap high-pass
        previous = white;
        mix.add(first + i, static_cast<float>(0.12 * high * std::exp(-t * decay)), 0.3f);
    }
}

// Tone body plus a noise rattle on beats two and four.
void addSnare(StereoMix& mix, double start, Noise& noise) {
    const size_t first = StereoMix::frameAt(start);
    const size_t length = StereoMix::frameAt(0.25);
    double filtered = 0.0;
    const double k = lowPassCoefficient(5000.0);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        filtered += k * (noise.next() - filtered);
        const double body = std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 25.0);
        const double rattle = filtered * std::exp(-t * 18.0);
        mix.add(first + i, static_cast<float>(0.35 * body + 0.45 * rattle), -0.1f);
    }
}

// Sawtooth through a low-pass whose cutoff falls after the attack.
void addBassNote(StereoMix& mix, double start, double duration, int midiNote) {
    const size_t first = StereoMix::frameAt(start);
    const size_t length = StereoMix::frameAt(duration);
    const double dt = noteHz(midiNote) / kSampleRate;
    double phase = 0.0;
    double filtered = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double saw = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        filtered += lowPassCoefficient(180.0 + 1400.0 * std::exp(-t * 12.0)) * (saw - filtered);
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (duration - t) / 0.02);
        mix.add(first + i, static_cast<float>(0.32 * filtered * attack * release), 0.0f);
    }
}

// Ducks a sustained part on every beat, so it breathes with the kick.
double kickDuck(double songTime) {
    const double sinceBeat = std::fmod(songTime, kBeatSeconds);
    return 1.0 - 0.55 * std::exp(-sinceBeat * 9.0);
}

struct Chord {
    int notes[3];
    int bassRoot;
};

// Two detuned sawtooths per note, one on each side, slow attack and release.
void addPadChord(StereoMix& mix, double start, double duration, const Chord& chord) {
    constexpr double kAttack = 0.35;
    constexpr double kRelease = 0.6;
    const size_t first = StereoMix::frameAt(start);
    const size_t length = StereoMix::frameAt(duration + kRelease);
    const double k = lowPassCoefficient(1600.0);
    for (int note : chord.notes) {
        for (int side = 0; side < 2; ++side) {
            const double detune = side == 0 ? 0.9965 : 1.0035;
            const double dt = noteHz(note) * detune / kSampleRate;
            const float pan = side == 0 ? -0.7f : 0.7f;
            double phase = side * 0.37;  // voices start apart, not in unison
            double filtered = 0.0;
            for (size_t i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / kSampleRate;
                const double saw = 2.0 * phase - 1.0 - polyBlep(phase, dt);
                phase += dt;
                if (phase >= 1.0) phase -= 1.0;
                filtered += k * (saw - filtered);
                const double envelope =
                    t < duration ? std::min(1.0, t / kAttack) : std::max(0.0, 1.0 - (t - duration) / kRelease);
                const double gain = 0.06 * envelope * kickDuck(start + t);
                mix.add(first + i, static_cast<float>(filtered * gain), pan);
            }
        }
    }
}

// Eighth notes on the root with octave and fifth jumps.
void addBassBar(StereoMix& mix, double barStart, int root) {
    constexpr int kPattern[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    const double eighth = kBeatSeconds / 2.0;
    for (int step = 0; step < 8; ++step)
        addBassNote(mix, barStart + step * eighth, eighth * 0.85, root + kPattern[step]);
}

void addDrumBar(StereoMix& mix, double barStart, bool withKickAndSnare, Noise& noise) {
    for (int beat = 0; beat < kBeatsPerBar; ++beat) {
        const double beatStart = barStart + beat * kBeatSeconds;
        if (withKickAndSnare) {
            addKick(mix, beatStart);
            if (beat % 2 == 1) addSnare(mix, beatStart, noise);
        }
        addHiHat(mix, beatStart, false, noise);
        addHiHat(mix, beatStart + kBeatSeconds / 2.0, beat == kBeatsPerBar - 1, noise);
    }
}

// Am - F - C - G, one chord per bar.
constexpr Chord kProgression[] = {
    {{57, 60, 64}, 45},
    {{57, 60, 65}, 41},
    {{55, 60, 64}, 48},
    {{55, 59, 62}, 43},
};

// Sixteen bars: two bars of pad and hats, then the full groove; the last
// pad chord rings out after the final bar.
StereoMix synthesisePlaceholderTrack() {
    constexpr int kBars = 16;
    constexpr int kIntroBars = 2;
    constexpr double kTail = 1.0;
    StereoMix mix(kBars * kBarSeconds + kTail);
    Noise noise;
    for (int bar = 0; bar < kBars; ++bar) {
        const double barStart = bar * kBarSeconds;
        const Chord& chord = kProgression[bar % std::size(kProgression)];
        addPadChord(mix, barStart, kBarSeconds, chord);
        addDrumBar(mix, barStart, bar >= kIntroBars, noise);
        if (bar >= kIntroBars) addBassBar(mix, barStart, chord.bassRoot);
    }
    return mix;
}

// Normalises the peak to -1 dBFS and interleaves as 16-bit samples.
std::vector<int16_t> toPcm(const StereoMix& mix) {
    float peak = 1e-9f;
    for (size_t i = 0; i < mix.frames(); ++i) peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    const float gain = 0.891f * 32767.0f / peak;
    std::vector<int16_t> pcm(mix.frames() * 2);
    for (size_t i = 0; i < mix.frames(); ++i) {
        pcm[2 * i] = static_cast<int16_t>(std::lround(mix.left[i] * gain));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(mix.right[i] * gain));
    }
    return pcm;
}

// [SECTION] Writing

bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "demotool generate: cannot create %s: %s\n", path.parent_path().c_str(),
                     error.message().c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "demotool generate: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}

bool writeMusic(const std::filesystem::path& outDir) {
    const std::filesystem::path path = outDir / "tovrik" / "quellon.mp3";
    const std::vector<unsigned char> mp3 = encodeMp3(toPcm(synthesisePlaceholderTrack()), 2, kSampleRate, kBitrateKbps);
    if (mp3.empty()) {
        std::fprintf(stderr, "demotool generate: cannot encode %s\n", path.c_str());
        return false;
    }
    return writeFile(path, mp3);
}

}  // namespace

int runGenerateCommand(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) {
        std::fprintf(stderr, "usage: demotool generate OUTDIR\n");
        return 1;
    }
    return writeMusic(args[0]) ? 0 : 1;
}

}  // namespace tools
