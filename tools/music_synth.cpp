#include "tools/music_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <thread>

namespace tools {

// Index of this file
// [SECTION] Arrangement: sections, chords, melodies
// [SECTION] Buses and DSP building blocks
// [SECTION] Drums
// [SECTION] Tonal voices
// [SECTION] Playing the arrangement
// [SECTION] Effects and master

namespace {

// [SECTION] Arrangement: sections, chords, melodies

constexpr double kBeat = kMusicBarSeconds / 4.0;
constexpr double kStep = kBeat / 4.0;  // one sixteenth
constexpr int kStepsPerBar = 16;

// clang-format off
constexpr MusicSection kSections[] = {
    // name                firstBar bars drums                bass prog  arp    melody bells  riser
    {"intro",                    0, 10, DrumPart::HatsOnly,   -1,  3,    true,  -1,    false, true},
    {"groove",                  10, 16, DrumPart::Groove,      0,  0,    false, -1,    false, false},
    {"groove with lead",        26, 16, DrumPart::Drive,       0,  0,    true,   0,    false, false},
    {"breakdown",               42, 12, DrumPart::None,        2,  3,    true,  -1,    true,  true},
    {"drive",                   54, 16, DrumPart::Drive,       1,  1,    false,  1,    false, false},
    {"half-time",               70, 16, DrumPart::HalfTime,    1,  1,    true,  -1,    false, false},
    {"second breakdown",        86, 12, DrumPart::HatsOnly,    2,  3,    false, -1,    true,  true},
    {"peak",                    98, 16, DrumPart::Drive,       3,  2,    true,  -1,    false, false},
    {"peak with lead",         114, 16, DrumPart::Drive,       3,  2,    true,   2,    false, false},
    {"outro",                  130, 12, DrumPart::Groove,      0,  0,    false, -1,    true,  false},
    {"ending",                 142, 10, DrumPart::None,        2,  0,    false, -1,    true,  false},
};
// clang-format on
constexpr int kTotalBars = 152;

struct Chord {
    std::array<int, 4> notes;  // pad voicing, MIDI note numbers
    int bass;                  // bass root
};

constexpr Chord kAm{{57, 60, 64, 69}, 45};
constexpr Chord kF{{57, 60, 65, 69}, 41};
constexpr Chord kC{{55, 60, 64, 67}, 48};
constexpr Chord kG{{55, 59, 62, 67}, 43};
constexpr Chord kEm{{55, 59, 64, 67}, 40};
constexpr Chord kE{{56, 59, 64, 68}, 40};
constexpr Chord kFmaj7{{53, 57, 60, 64}, 41};
constexpr Chord kEm7{{52, 55, 59, 62}, 40};
constexpr Chord kDm7{{50, 53, 57, 60}, 38};

// One chord per bar, eight bars, repeated from each section's first bar.
constexpr std::array<Chord, 8> kProgressions[] = {
    {kAm, kF, kC, kG, kAm, kF, kC, kG},
    {kF, kG, kEm, kAm, kF, kG, kEm, kAm},
    {kAm, kEm, kF, kG, kAm, kG, kF, kE},
    {kFmaj7, kEm7, kDm7, kE, kFmaj7, kEm7, kDm7, kE},
};

struct MelodyNote {
    int step;    // sixteenths from the phrase start
    int length;  // in sixteenths
    int note;
};

// Lead phrases; each repeats over its section.
// clang-format off
constexpr MelodyNote kMelodyOverAmFCG[] = {
    {0, 6, 76},  {6, 2, 74},  {8, 4, 72},  {12, 4, 69},                 // Am
    {16, 4, 72}, {20, 2, 74}, {22, 2, 76}, {24, 6, 77}, {30, 2, 76},    // F
    {32, 6, 76}, {38, 2, 74}, {40, 4, 72}, {44, 4, 67},                 // C
    {48, 4, 71}, {52, 2, 72}, {54, 2, 74}, {56, 6, 74},                 // G
};
constexpr MelodyNote kMelodyOverFGEmAm[] = {
    {0, 4, 81},  {4, 2, 79},  {6, 2, 77},  {8, 4, 76},  {12, 4, 72},    // F
    {16, 6, 74}, {22, 2, 76}, {24, 8, 79},                              // G
    {32, 4, 79}, {36, 4, 76}, {40, 4, 71}, {44, 4, 76},                 // Em
    {48, 2, 72}, {50, 2, 74}, {52, 4, 76}, {56, 8, 69},                 // Am
};
constexpr MelodyNote kMelodyPeak[] = {
    {0, 4, 69},   {4, 2, 72},   {6, 6, 76},   {12, 2, 74},  {14, 2, 72},   // Am
    {16, 6, 71},  {22, 2, 67},  {24, 4, 71},  {28, 4, 76},                 // Em
    {32, 4, 72},  {36, 2, 69},  {38, 2, 72},  {40, 6, 77},  {46, 2, 76},   // F
    {48, 8, 74},  {56, 4, 71},  {60, 4, 67},                               // G
    {64, 4, 76},  {68, 4, 81},  {72, 2, 79},  {74, 2, 76},  {76, 4, 72},   // Am
    {80, 4, 74},  {84, 4, 79},  {88, 4, 71},  {92, 4, 74},                 // G
    {96, 2, 72},  {98, 2, 69},  {100, 2, 72}, {102, 2, 77}, {104, 4, 76}, {108, 4, 74},  // F
    {112, 4, 71}, {116, 4, 68}, {120, 8, 71},                              // E
};
// clang-format on

struct Melody {
    const MelodyNote* notes;
    size_t count;
    int phraseSteps;
};

constexpr Melody kMelodies[] = {
    {kMelodyOverAmFCG, std::size(kMelodyOverAmFCG), 64},
    {kMelodyOverFGEmAm, std::size(kMelodyOverFGEmAm), 64},
    {kMelodyPeak, std::size(kMelodyPeak), 128},
};

// [SECTION] Buses and DSP building blocks

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRate = kMusicSampleRate;

size_t frameAt(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}

// A stereo float buffer holding the frames [begin, begin + count) of the
// track; reused block after block.
struct Bus {
    size_t begin = 0;
    size_t count = 0;
    std::vector<float> left;
    std::vector<float> right;

    explicit Bus(size_t capacity) : left(capacity), right(capacity) {}
    size_t end() const { return begin + count; }
    // Moves the bus to frames [first, first + frames) (at most its capacity) and silences it.
    void reset(size_t first, size_t frames) {
        begin = first;
        count = std::min(frames, left.size());
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
};

// Writes a note's samples into a bus with a constant-sum pan (-1 left, +1
// right). A note is always computed from its start, and only the frames
// inside the bus are kept, so a note crossing blocks sounds the same in each.
struct Writer {
    Bus& bus;
    size_t first;  // the note's first frame in the track
    float gainLeft;
    float gainRight;

    Writer(Bus& target, double start, float pan)
        : bus(target), first(frameAt(start)), gainLeft((1.0f - pan) * 0.5f), gainRight((1.0f + pan) * 0.5f) {}
    // How many of a note's frames need computing for this bus.
    size_t fit(size_t length) const { return first >= bus.end() ? 0 : std::min(length, bus.end() - first); }
    void add(size_t i, double value) {
        const size_t frame = first + i;
        if (frame < bus.begin) return;
        bus.left[frame - bus.begin] += static_cast<float>(value) * gainLeft;
        bus.right[frame - bus.begin] += static_cast<float>(value) * gainRight;
    }
};

// xorshift32, seeded per note from its start frame and a voice number.
struct Noise {
    uint32_t state;
    Noise(size_t frame, uint32_t voice)
        : state(static_cast<uint32_t>(frame * 2654435761u) ^ (voice * 40503u) ^ 0x9E3779B9u) {
        if (state == 0) state = 1;
    }
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

double noteHz(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// Per-sample factor of an exponential decay with the given rate (1/s).
double decayFactor(double ratePerSecond) {
    return std::exp(-ratePerSecond / kRate);
}

// Band-limited step correction (polyBLEP) at phase t in [0, 1).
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

// A band-limited sawtooth.
struct Saw {
    double phase = 0.0;
    double dt = 0.0;
    Saw(double hz, double startPhase) : phase(startPhase), dt(hz / kRate) {}
    double next() {
        const double value = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return value;
    }
};

// State-variable filter (trapezoidal, stable at any cutoff); the cutoff may
// change between samples.
struct Svf {
    double k = 1.0;  // 1 / resonance
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;
    double low = 0.0, band = 0.0;

    explicit Svf(double resonance) : k(1.0 / resonance) {}
    void setCutoff(double hz) {
        const double g = std::tan(std::numbers::pi * std::clamp(hz, 20.0, 18000.0) / kRate);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void process(double in) {
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        band = v1;
        low = v2;
    }
    double high(double in) const { return in - k * band - low; }
};

// Cutoff envelopes are recomputed every few samples: tan() per sample would
// dominate the render time and nobody hears the difference.
constexpr size_t kControlInterval = 16;

// [SECTION] Drums

// Pitch-swept sine with a click: the kick.
void kick(Bus& bus, double start, double velocity) {
    Writer out(bus, start, 0.0f);
    const size_t length = out.fit(frameAt(0.45));
    const double bodyDecay = decayFactor(7.0), pitchDecay = decayFactor(28.0), clickDecay = decayFactor(400.0);
    double body = 1.0, pitch = 1.0, click = 0.4, phase = 0.0;
    for (size_t i = 0; i < length; ++i) {
        phase += kTwoPi * (48.0 + 110.0 * pitch) / kRate;
        out.add(i, 0.9 * velocity * (std::sin(phase) * body + click));
        body *= bodyDecay;
        pitch *= pitchDecay;
        click *= clickDecay;
    }
}

// Tone body and a filtered noise rattle.
void snare(Bus& bus, double start, double velocity) {
    Writer out(bus, start, -0.1f);
    const size_t length = out.fit(frameAt(0.25));
    Noise noise(out.first, 1);
    Svf filter(0.7);
    filter.setCutoff(5000.0);
    const double bodyDecay = decayFactor(25.0), noiseDecay = decayFactor(18.0);
    double body = 1.0, rattle = 1.0;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        filter.process(noise.next());
        out.add(i, velocity * (0.35 * std::sin(kTwoPi * 185.0 * t) * body + 0.45 * filter.low * rattle));
        body *= bodyDecay;
        rattle *= noiseDecay;
    }
}

// Three quick band-passed noise bursts and a tail.
void clap(Bus& bus, double start, double velocity) {
    Writer out(bus, start, 0.05f);
    const size_t length = out.fit(frameAt(0.3));
    Noise noise(out.first, 2);
    Svf filter(1.4);
    filter.setCutoff(1300.0);
    const size_t burst = frameAt(0.011);
    const double tailDecay = decayFactor(16.0), burstDecay = decayFactor(180.0);
    double tail = 1.0, flutter = 1.0;
    for (size_t i = 0; i < length; ++i) {
        if (i % burst == 0 && i < 3 * burst) flutter = 1.0;
        filter.process(noise.next());
        const double envelope = i < 3 * burst ? flutter : tail;
        out.add(i, 0.9 * velocity * filter.band * envelope);
        flutter *= burstDecay;
        if (i >= 3 * burst) tail *= tailDecay;
    }
}

// High-passed noise; open hats and the ride ring longer.
void hat(Bus& bus, double start, double velocity, double ringSeconds, float pan, uint32_t voice) {
    Writer out(bus, start, pan);
    const size_t length = out.fit(frameAt(ringSeconds * 4.0));
    Noise noise(out.first, voice);
    Svf filter(0.8);
    filter.setCutoff(7500.0);
    const double decay = decayFactor(1.0 / ringSeconds);
    double envelope = 1.0;
    for (size_t i = 0; i < length; ++i) {
        const double white = noise.next();
        filter.process(white);
        out.add(i, 0.5 * velocity * filter.high(white) * envelope);
        envelope *= decay;
    }
}

// Long bright noise with its own noise on each side.
void crash(Bus& bus, double start, double velocity) {
    Writer left(bus, start, -0.8f), right(bus, start, 0.8f);
    const size_t length = left.fit(frameAt(2.5));
    Noise noiseLeft(left.first, 3), noiseRight(left.first, 4);
    Svf filterLeft(0.7), filterRight(0.7);
    filterLeft.setCutoff(5000.0);
    filterRight.setCutoff(5200.0);
    const double decay = decayFactor(1.6);
    double envelope = 1.0;
    for (size_t i = 0; i < length; ++i) {
        const double a = noiseLeft.next(), b = noiseRight.next();
        filterLeft.process(a);
        filterRight.process(b);
        const double attack = std::min(1.0, static_cast<double>(i) / 200.0);
        left.add(i, 0.25 * velocity * filterLeft.high(a) * envelope * attack);
        right.add(i, 0.25 * velocity * filterRight.high(b) * envelope * attack);
        envelope *= decay;
    }
}

// Sine with a falling pitch: fills.
void tom(Bus& bus, double start, double velocity, double hz, float pan) {
    Writer out(bus, start, pan);
    const size_t length = out.fit(frameAt(0.35));
    const double decay = decayFactor(11.0), pitchDecay = decayFactor(20.0);
    double envelope = 1.0, sweep = 1.0, phase = 0.0;
    for (size_t i = 0; i < length; ++i) {
        phase += kTwoPi * hz * (1.0 + 0.6 * sweep) / kRate;
        out.add(i, 0.55 * velocity * std::sin(phase) * envelope);
        envelope *= decay;
        sweep *= pitchDecay;
    }
}

// Low boom at a drop.
void impact(Bus& bus, double start) {
    Writer out(bus, start, 0.0f);
    const size_t length = out.fit(frameAt(2.0));
    const double decay = decayFactor(2.2), pitchDecay = decayFactor(3.0);
    double envelope = 1.0, sweep = 1.0, phase = 0.0;
    for (size_t i = 0; i < length; ++i) {
        phase += kTwoPi * (34.0 + 40.0 * sweep) / kRate;
        out.add(i, 0.5 * std::sin(phase) * envelope);
        envelope *= decay;
        sweep *= pitchDecay;
    }
}

// Noise through a band-pass sweeping up, growing louder: the build into a drop.
void riser(Bus& bus, double start, double seconds) {
    Writer left(bus, start, -0.5f), right(bus, start, 0.5f);
    const size_t total = frameAt(seconds);
    const size_t length = left.fit(total);
    Noise noise(left.first, 5);
    Svf filter(2.5);
    for (size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(total);
        if (i % kControlInterval == 0) filter.setCutoff(300.0 * std::pow(25.0, x));
        filter.process(noise.next());
        const double value = 0.16 * filter.band * x * x;
        // The sweep moves across the stereo field as it rises.
        const double swing = std::sin(kTwoPi * 2.0 * x);
        left.add(i, value * (1.0 - 0.5 * swing));
        right.add(i, value * (1.0 + 0.5 * swing));
    }
}

// [SECTION] Tonal voices

// Sawtooth plus a square at the same pitch, through a low-pass that closes
// after the attack. No sub-octave: the band under 65 Hz is left to the kick,
// so spectrum-driven effects see the beat there.
void bassNote(Bus& bus, double start, double seconds, int note, double velocity, double brightness) {
    Writer out(bus, start, 0.0f);
    const size_t total = frameAt(seconds);
    const size_t length = out.fit(total);
    const double hz = noteHz(note);
    Saw saw(hz, 0.0), body(hz, 0.25);
    Svf filter(1.3);
    const double envelopeDecay = decayFactor(12.0);
    double cutoffEnvelope = 1.0;
    const double release = 0.02 * kRate;
    for (size_t i = 0; i < length; ++i) {
        if (i % kControlInterval == 0) filter.setCutoff(160.0 + brightness * 1500.0 * cutoffEnvelope);
        const double square = body.next() > 0.0 ? 0.35 : -0.35;
        filter.process(saw.next() * 0.7 + square);
        const double attack = std::min(1.0, static_cast<double>(i) / (0.004 * kRate));
        const double tail = std::min(1.0, static_cast<double>(total - i) / release);
        out.add(i, 0.34 * velocity * filter.low * attack * tail);
        cutoffEnvelope *= envelopeDecay;
    }
}

// Two detuned sawtooths per note, one on each side, slow attack and release.
void padChord(Bus& bus, double start, double seconds, const Chord& chord, double cutoffHz) {
    constexpr double kAttack = 0.4, kRelease = 0.8;
    for (size_t n = 0; n < chord.notes.size(); ++n) {
        for (int side = 0; side < 2; ++side) {
            Writer out(bus, start, side == 0 ? -0.7f : 0.7f);
            const size_t length = out.fit(frameAt(seconds + kRelease));
            const size_t held = frameAt(seconds);
            Saw saw(noteHz(chord.notes[n]) * (side == 0 ? 0.9963 : 1.0037),
                    0.37 * side + 0.13 * static_cast<double>(n));
            Svf filter(0.8);
            filter.setCutoff(cutoffHz);
            const double attackStep = 1.0 / (kAttack * kRate), releaseStep = 1.0 / (kRelease * kRate);
            double envelope = 0.0;
            for (size_t i = 0; i < length; ++i) {
                envelope = i < held ? std::min(1.0, envelope + attackStep) : std::max(0.0, envelope - releaseStep);
                filter.process(saw.next());
                out.add(i, 0.08 * envelope * filter.low);
            }
        }
    }
}

// A plucked pair of sawtooths with a snapping filter: the arpeggio.
void pluck(Bus& bus, double start, int note, double velocity, double cutoffHz, float pan) {
    Writer out(bus, start, pan);
    const size_t length = out.fit(frameAt(0.35));
    Saw a(noteHz(note), 0.0), b(noteHz(note) * 1.005, 0.5);
    Svf filter(2.0);
    const double decay = decayFactor(9.0), filterDecay = decayFactor(25.0);
    double envelope = 1.0, filterEnvelope = 1.0;
    for (size_t i = 0; i < length; ++i) {
        if (i % kControlInterval == 0) filter.setCutoff(cutoffHz * (0.3 + 0.7 * filterEnvelope));
        filter.process(a.next() + b.next());
        const double attack = std::min(1.0, static_cast<double>(i) / 40.0);
        out.add(i, 0.17 * velocity * filter.low * envelope * attack);
        envelope *= decay;
        filterEnvelope *= filterDecay;
    }
}

// Two detuned sawtooths with delayed vibrato: the lead.
void leadNote(Bus& bus, double start, double seconds, int note, double velocity) {
    constexpr double kRelease = 0.12;
    Writer out(bus, start, 0.0f);
    const size_t held = frameAt(seconds);
    const size_t length = out.fit(held + frameAt(kRelease));
    const double hz = noteHz(note);
    Saw a(hz, 0.0), b(hz, 0.3);
    Svf filter(1.6);
    const double filterDecay = decayFactor(6.0);
    double filterEnvelope = 1.0, envelope = 0.0;
    const double attackStep = 1.0 / (0.012 * kRate), releaseStep = 1.0 / (kRelease * kRate);
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double depth = 0.004 * std::min(1.0, std::max(0.0, t - 0.25) * 3.0);
        const double vibrato = 1.0 + depth * std::sin(kTwoPi * 5.5 * t);
        a.dt = hz * 0.997 * vibrato / kRate;
        b.dt = hz * 1.003 * vibrato / kRate;
        if (i % kControlInterval == 0) filter.setCutoff(900.0 + 3200.0 * filterEnvelope);
        filter.process(a.next() + b.next());
        envelope = i < held ? std::min(1.0, envelope + attackStep) : std::max(0.0, envelope - releaseStep);
        out.add(i, 0.16 * velocity * filter.low * envelope);
        filterEnvelope *= filterDecay;
    }
}

// Two-operator FM with a decaying index: a bell.
void bell(Bus& bus, double start, int note, double velocity, float pan) {
    Writer out(bus, start, pan);
    const size_t length = out.fit(frameAt(1.8));
    const double hz = noteHz(note);
    const double decay = decayFactor(2.4), indexDecay = decayFactor(5.0);
    double envelope = 1.0, index = 2.5;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double modulator = std::sin(kTwoPi * hz * 3.5 * t);
        const double attack = std::min(1.0, static_cast<double>(i) / 60.0);
        out.add(i, 0.2 * velocity * std::sin(kTwoPi * hz * t + index * modulator) * envelope * attack);
        envelope *= decay;
        index *= indexDecay;
    }
}

// [SECTION] Playing the arrangement

enum class Voice : uint8_t { Kick, Snare, Clap, Hat, Crash, Tom, Impact, Riser, Bass, Pad, Pluck, Lead, Bell };

// One note of the score. Fields a voice does not use stay at their defaults.
struct Note {
    Voice voice = Voice::Kick;
    double start = 0.0;    // seconds
    double seconds = 0.0;  // held length (riser, bass, pad, lead)
    int pitch = 0;         // MIDI note (bass, pluck, lead, bell)
    double level = 1.0;
    double shape = 0.0;  // hat ring seconds, tom Hz, bass brightness, pad and pluck cutoff Hz
    float pan = 0.0f;
    uint32_t noiseVoice = 0;
    const Chord* chord = nullptr;
};

// How long a note sounds, release included.
double audibleSeconds(const Note& note) {
    switch (note.voice) {
    case Voice::Kick: return 0.45;
    case Voice::Snare: return 0.25;
    case Voice::Clap: return 0.3;
    case Voice::Hat: return note.shape * 4.0;
    case Voice::Crash: return 2.5;
    case Voice::Tom: return 0.35;
    case Voice::Impact: return 2.0;
    case Voice::Riser: return note.seconds;
    case Voice::Bass: return note.seconds;
    case Voice::Pad: return note.seconds + 0.8;
    case Voice::Pluck: return 0.35;
    case Voice::Lead: return note.seconds + 0.12;
    case Voice::Bell: return 1.8;
    }
    return 0.0;
}

bool hasKick(DrumPart part) {
    return part == DrumPart::Groove || part == DrumPart::Drive || part == DrumPart::HalfTime;
}

// Appends notes to a score; bar-relative helpers.
struct Score {
    std::vector<Note> notes;
    double barStart = 0.0;

    double at(int step) const { return barStart + step * kStep; }
    // Kick, snare, clap, crash and impact: each has its own place in the stereo field.
    void drum(Voice voice, int step, double level) {
        Note note;
        note.voice = voice;
        note.start = at(step);
        note.level = level;
        notes.push_back(note);
    }
    void hat(int step, double level, double ringSeconds, float pan, uint32_t noiseVoice) {
        Note note;
        note.voice = Voice::Hat;
        note.start = at(step);
        note.level = level;
        note.shape = ringSeconds;
        note.pan = pan;
        note.noiseVoice = noiseVoice;
        notes.push_back(note);
    }
    void tone(Voice voice, int step, double seconds, int pitch, double level, double shape, float pan = 0.0f) {
        Note note;
        note.voice = voice;
        note.start = at(step);
        note.seconds = seconds;
        note.pitch = pitch;
        note.level = level;
        note.shape = shape;
        note.pan = pan;
        notes.push_back(note);
    }
};

void drumBar(Score& score, const MusicSection& section, int barInSection, bool fill) {
    switch (section.drums) {
    case DrumPart::None: return;
    case DrumPart::HatsOnly: {
        // Hats fade in over the first bars of the section.
        const double level = std::min(1.0, (barInSection + 1) / 4.0);
        for (int step = 0; step < kStepsPerBar; step += 2)
            score.hat(step, level * (step % 4 == 2 ? 0.22 : 0.12), 0.018, 0.3f, 10 + step);
        for (int step = 1; step < kStepsPerBar; step += 2) score.hat(step, level * 0.05, 0.012, -0.4f, 30 + step);
        return;
    }
    case DrumPart::Groove:
    case DrumPart::Drive:
        for (int beat = 0; beat < 4; ++beat) {
            score.drum(Voice::Kick, beat * 4, 1.0);
            if (beat % 2 == 1) score.drum(Voice::Clap, beat * 4, 0.8);
            score.hat(beat * 4 + 2, 0.26, beat == 3 ? 0.09 : 0.02, 0.25f, 10 + beat);
            score.hat(beat * 4, 0.1, 0.015, 0.25f, 20 + beat);
        }
        if (section.drums == DrumPart::Drive) {
            for (int step = 1; step < kStepsPerBar; step += 2)
                score.hat(step, step % 4 == 3 ? 0.12 : 0.08, 0.012, -0.35f, 40 + step);
            score.drum(Voice::Snare, 14, 0.25);
            if (barInSection % 4 == 3) score.drum(Voice::Kick, 14, 0.7);
        }
        break;
    case DrumPart::HalfTime:
        score.drum(Voice::Kick, 0, 1.0);
        score.drum(Voice::Kick, 10, 1.0);
        score.drum(Voice::Snare, 8, 1.0);
        score.drum(Voice::Clap, 8, 0.5);
        for (int step = 0; step < kStepsPerBar; step += 2)
            score.hat(step, step % 4 == 0 ? 0.18 : 0.12, 0.12, -0.3f, 60 + step);
        break;
    }
    if (fill) {
        // A sixteenth snare roll over the last beat, toms under it.
        for (int step = 12; step < 16; ++step) score.drum(Voice::Snare, step, 0.4 + 0.15 * (step - 12));
        score.tone(Voice::Tom, 12, 0.0, 0, 0.8, 180.0, -0.4f);
        score.tone(Voice::Tom, 14, 0.0, 0, 0.8, 130.0, 0.4f);
    }
}

void bassBar(Score& score, int pattern, const Chord& chord) {
    switch (pattern) {
    case 0: {
        constexpr int kOffsets[8] = {0, 0, 12, 0, 0, 12, 0, 7};
        for (int i = 0; i < 8; ++i)
            score.tone(Voice::Bass, 2 * i, 2 * kStep * 0.85, chord.bass + kOffsets[i], 1.0, 1.0);
        break;
    }
    case 1:
        // Off the kick: three sixteenths per beat.
        for (int step = 0; step < kStepsPerBar; ++step) {
            if (step % 4 == 0) continue;
            const bool octave = step % 4 == 2;
            score.tone(Voice::Bass, step, kStep * 0.8, chord.bass + (octave ? 12 : 0), octave ? 0.9 : 1.0, 0.8);
        }
        break;
    case 2: score.tone(Voice::Bass, 0, kMusicBarSeconds * 0.97, chord.bass, 0.8, 0.2); break;
    case 3: {
        constexpr int kSteps[7] = {0, 3, 6, 8, 10, 11, 14};
        constexpr int kOffsets[7] = {0, 0, 12, 0, 12, 0, 7};
        constexpr int kLengths[7] = {3, 3, 2, 2, 1, 3, 2};
        for (int i = 0; i < 7; ++i)
            score.tone(Voice::Bass, kSteps[i], kLengths[i] * kStep * 0.9, chord.bass + kOffsets[i], 1.0, 1.1);
        break;
    }
    default: break;
    }
}

void arpeggioBar(Score& score, const Chord& chord, double cutoffHz) {
    constexpr int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};  // index 4: the root an octave up
    for (int step = 0; step < kStepsPerBar; ++step) {
        const int index = kOrder[step % 8];
        const int pitch = (index == 4 ? chord.notes[0] + 12 : chord.notes[static_cast<size_t>(index)]) + 12;
        score.tone(Voice::Pluck, step, 0.0, pitch, step % 4 == 0 ? 1.0 : 0.75, cutoffHz,
                   step % 2 == 0 ? -0.35f : 0.35f);
    }
}

void melodyBar(Score& score, const Melody& melody, int stepInSection) {
    for (size_t i = 0; i < melody.count; ++i) {
        const MelodyNote& note = melody.notes[i];
        const int offset = note.step - stepInSection % melody.phraseSteps;
        if (offset < 0 || offset >= kStepsPerBar) continue;
        score.tone(Voice::Lead, offset, note.length * kStep * 0.9, note.note, 1.0, 0.0);
    }
}

void bellBar(Score& score, const Chord& chord, int bar) {
    for (int half = 0; half < 2; ++half) {
        const int pitch = chord.notes[static_cast<size_t>(2 * bar + 3 * half) % chord.notes.size()] + 24;
        score.tone(Voice::Bell, half * 8, 0.0, pitch, half == 0 ? 1.0 : 0.7, 0.0, half == 0 ? -0.5f : 0.5f);
    }
}

void padBar(Score& score, const Chord& chord, double seconds, double cutoffHz) {
    score.tone(Voice::Pad, 0, seconds, 0, 1.0, cutoffHz);
    score.notes.back().chord = &chord;
}

// The whole song as notes, section by section.
std::vector<Note> arrange() {
    Score score;
    for (size_t s = 0; s < std::size(kSections); ++s) {
        const MusicSection& section = kSections[s];
        const MusicSection* previous = s > 0 ? &kSections[s - 1] : nullptr;
        const MusicSection* next = s + 1 < std::size(kSections) ? &kSections[s + 1] : nullptr;
        const bool ending = next == nullptr;
        score.barStart = section.firstBar * kMusicBarSeconds;
        if (hasKick(section.drums)) {
            score.drum(Voice::Crash, 0, 1.0);
            if (!previous || !hasKick(previous->drums) || previous->riserAtEnd) score.drum(Voice::Impact, 0, 1.0);
        }
        if (section.riserAtEnd) {
            score.barStart = (section.firstBar + section.barCount - 2) * kMusicBarSeconds;
            score.tone(Voice::Riser, 0, 2 * kMusicBarSeconds, 0, 1.0, 0.0);
        }

        for (int b = 0; b < section.barCount; ++b) {
            const int bar = section.firstBar + b;
            score.barStart = bar * kMusicBarSeconds;
            const Chord& chord = kProgressions[section.progression][static_cast<size_t>(b % 8)];
            const bool fill = b == section.barCount - 1 && hasKick(section.drums) && next && hasKick(next->drums);
            drumBar(score, section, b, fill);
            // The ending lets the bass go after four bars and holds a last chord.
            if (section.bassPattern >= 0 && !(ending && b >= 4)) bassBar(score, section.bassPattern, chord);
            if (ending && b >= 6) {
                if (b == 6) padBar(score, kProgressions[0][0], 3 * kMusicBarSeconds, 1400.0);
            } else {
                // Quieter sections open up the pad's filter.
                padBar(score, chord, kMusicBarSeconds,
                       section.drums == DrumPart::None || section.bells ? 2600.0 : 1500.0);
            }
            // The intro's arpeggio opens from a muffled start.
            if (section.arpeggio) arpeggioBar(score, chord, s == 0 ? 500.0 + 3500.0 * b / section.barCount : 3800.0);
            if (section.melody >= 0) melodyBar(score, kMelodies[section.melody], b * kStepsPerBar);
            if (section.bells && !(ending && b >= 8)) bellBar(score, chord, bar);
        }
    }
    return std::move(score.notes);
}

// The buses one block is mixed from.
struct BlockBuses {
    Bus dry, pads, arpeggio, lead, bells;
    explicit BlockBuses(size_t capacity)
        : dry(capacity), pads(capacity), arpeggio(capacity), lead(capacity), bells(capacity) {}
    void reset(size_t first, size_t frames) {
        for (Bus* bus : {&dry, &pads, &arpeggio, &lead, &bells}) bus->reset(first, frames);
    }
};

void render(const Note& note, BlockBuses& buses) {
    switch (note.voice) {
    case Voice::Kick: kick(buses.dry, note.start, note.level); break;
    case Voice::Snare: snare(buses.dry, note.start, note.level); break;
    case Voice::Clap: clap(buses.dry, note.start, note.level); break;
    case Voice::Hat: hat(buses.dry, note.start, note.level, note.shape, note.pan, note.noiseVoice); break;
    case Voice::Crash: crash(buses.dry, note.start, note.level); break;
    case Voice::Tom: tom(buses.dry, note.start, note.level, note.shape, note.pan); break;
    case Voice::Impact: impact(buses.dry, note.start); break;
    case Voice::Riser: riser(buses.dry, note.start, note.seconds); break;
    case Voice::Bass: bassNote(buses.dry, note.start, note.seconds, note.pitch, note.level, note.shape); break;
    case Voice::Pad: padChord(buses.pads, note.start, note.seconds, *note.chord, note.shape); break;
    case Voice::Pluck: pluck(buses.arpeggio, note.start, note.pitch, note.level, note.shape, note.pan); break;
    case Voice::Lead: leadNote(buses.lead, note.start, note.seconds, note.pitch, note.level); break;
    case Voice::Bell: bell(buses.bells, note.start, note.pitch, note.level, note.pan); break;
    }
}

// [SECTION] Effects and master

// Ping-pong echo at a dotted eighth with a darkening feedback path.
struct PingPongDelay {
    std::vector<float> lineLeft, lineRight;
    size_t cursor = 0;
    double dampLeft = 0.0, dampRight = 0.0;
    double damp = 1.0 - std::exp(-kTwoPi * 3000.0 / kRate);

    PingPongDelay() : lineLeft(frameAt(3.0 * kStep)), lineRight(lineLeft.size()) {}
    // Adds the echoes of send to out (same frames).
    void process(const Bus& send, Bus& out) {
        for (size_t i = 0; i < send.count; ++i) {
            const double echoLeft = lineLeft[cursor], echoRight = lineRight[cursor];
            dampLeft += damp * (echoLeft - dampLeft);
            dampRight += damp * (echoRight - dampRight);
            lineLeft[cursor] = static_cast<float>(0.5 * (send.left[i] + send.right[i]) + 0.4 * dampRight);
            lineRight[cursor] = static_cast<float>(0.4 * dampLeft);
            out.left[i] += static_cast<float>(echoLeft);
            out.right[i] += static_cast<float>(echoRight);
            if (++cursor == lineLeft.size()) cursor = 0;
        }
    }
};

// A small Schroeder reverb for one side: four damped combs, two all-passes.
struct Reverb {
    static constexpr size_t kCombs[4] = {1116, 1188, 1277, 1356};
    static constexpr size_t kAllPasses[2] = {556, 441};
    std::array<std::vector<float>, 4> combs;
    std::array<float, 4> combDamp{};
    std::array<size_t, 4> combCursor{};
    std::array<std::vector<float>, 2> allPasses;
    std::array<size_t, 2> allPassCursor{};

    // spread lengthens every line a little, so the two sides differ.
    explicit Reverb(size_t spread) {
        for (size_t c = 0; c < 4; ++c) combs[c].assign(kCombs[c] + spread, 0.0f);
        for (size_t a = 0; a < 2; ++a) allPasses[a].assign(kAllPasses[a] + spread, 0.0f);
    }
    // Adds count frames of in, reverberated and scaled by level, to out.
    void process(const float* in, float* out, size_t count, float level) {
        for (size_t i = 0; i < count; ++i) {
            const float input = in[i] * 0.5f;
            float sum = 0.0f;
            for (size_t c = 0; c < 4; ++c) {
                float& cell = combs[c][combCursor[c]];
                const float value = cell;
                combDamp[c] = value * 0.7f + combDamp[c] * 0.3f;
                cell = input + combDamp[c] * 0.83f;
                sum += value;
                if (++combCursor[c] == combs[c].size()) combCursor[c] = 0;
            }
            for (size_t a = 0; a < 2; ++a) {
                float& cell = allPasses[a][allPassCursor[a]];
                const float buffered = cell;
                cell = sum + buffered * 0.5f;
                sum = buffered - sum;
                if (++allPassCursor[a] == allPasses[a].size()) allPassCursor[a] = 0;
            }
            out[i] += sum * level;
        }
    }
};

// Soft saturation that leaves small signals almost alone: x (27 + x^2) / (27 + 9 x^2), at most 1.
float softClip(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// Gain before the saturation; chosen so the loudest passages just reach it.
constexpr float kMasterGain = 1.5f;
constexpr double kBlockSeconds = 8.0;

}  // namespace

std::span<const MusicSection> musicSections() {
    return kSections;
}

double musicLengthSeconds() {
    return kTotalBars * kMusicBarSeconds;
}

std::vector<int16_t> synthesiseMusic() {
    const std::vector<Note> notes = arrange();
    std::vector<double> kickTimes;
    for (const Note& note : notes)
        if (note.voice == Voice::Kick) kickTimes.push_back(note.start);

    const size_t frames = frameAt(musicLengthSeconds());
    const size_t fadeStart = frameAt(musicLengthSeconds() - 3.0);
    const size_t blockFrames = frameAt(kBlockSeconds);
    std::vector<int16_t> pcm(frames * 2);
    BlockBuses buses(blockFrames);
    Bus delaySend(blockFrames), reverbSend(blockFrames), mix(blockFrames);
    std::vector<float> duck(blockFrames);
    PingPongDelay delay;
    Reverb reverbLeft(0), reverbRight(23);
    const double duckDecay = decayFactor(9.0);

    for (size_t first = 0; first < frames; first += blockFrames) {
        const size_t count = std::min(blockFrames, frames - first);
        buses.reset(first, count);
        const auto sounding = [&](const Note& note) {
            const size_t noteFirst = frameAt(note.start);
            return noteFirst < first + count && noteFirst + frameAt(audibleSeconds(note)) > first;
        };
        // The pads, the costliest part, render on a second core; each bus
        // has one writer, so the result does not depend on the timing.
        std::thread padRenderer([&] {
            for (const Note& note : notes)
                if (note.voice == Voice::Pad && sounding(note)) render(note, buses);
        });
        for (const Note& note : notes)
            if (note.voice != Voice::Pad && sounding(note)) render(note, buses);
        padRenderer.join();

        // Pads and arpeggio dip after every kick, so they breathe with the beat.
        std::fill(duck.begin(), duck.end(), 1.0f);
        for (double time : kickTimes) {
            const size_t kickFrame = frameAt(time), kickEnd = kickFrame + frameAt(kBeat);
            if (kickFrame >= first + count || kickEnd <= first) continue;
            double dip = 0.55;
            for (size_t frame = kickFrame; frame < kickEnd && frame < first + count; ++frame) {
                if (frame >= first) duck[frame - first] = std::min(duck[frame - first], static_cast<float>(1.0 - dip));
                dip *= duckDecay;
            }
        }

        delaySend.reset(first, count);
        reverbSend.reset(first, count);
        mix.reset(first, count);
        for (int side = 0; side < 2; ++side) {
            const auto channel = [side](Bus& bus) -> std::vector<float>& { return side == 0 ? bus.left : bus.right; };
            const std::vector<float>&dry = channel(buses.dry), &pads = channel(buses.pads),
                  &arpeggio = channel(buses.arpeggio), &lead = channel(buses.lead), &bells = channel(buses.bells);
            std::vector<float>&out = channel(mix), &echoSend = channel(delaySend), &roomSend = channel(reverbSend);
            for (size_t i = 0; i < count; ++i) {
                const float ducked = pads[i] * duck[i], arp = arpeggio[i] * (0.4f + 0.6f * duck[i]);
                out[i] = dry[i] + ducked + arp + lead[i] + bells[i];
                echoSend[i] = 0.45f * arp + 0.35f * lead[i] + 0.3f * bells[i];
                roomSend[i] = 0.3f * ducked + 0.35f * lead[i] + 0.6f * bells[i] + 0.15f * arp;
            }
        }
        // The echoes go to the mix and into the room.
        Bus& echoes = buses.dry;
        echoes.reset(first, count);
        delay.process(delaySend, echoes);
        for (size_t i = 0; i < count; ++i) {
            mix.left[i] += 0.6f * echoes.left[i];
            mix.right[i] += 0.6f * echoes.right[i];
            reverbSend.left[i] += 0.3f * echoes.left[i];
            reverbSend.right[i] += 0.3f * echoes.right[i];
        }
        reverbLeft.process(reverbSend.left.data(), mix.left.data(), count, 0.28f);
        reverbRight.process(reverbSend.right.data(), mix.right.data(), count, 0.28f);

        // Master: saturation, a fade over the last seconds, -1 dBFS at the clip ceiling.
        for (size_t i = 0; i < count; ++i) {
            const size_t frame = first + i;
            const float fade =
                frame < fadeStart ? 1.0f : static_cast<float>(frames - frame) / static_cast<float>(frames - fadeStart);
            const float scale = 0.891f * 32767.0f * fade;
            pcm[2 * frame] = static_cast<int16_t>(std::lround(softClip(mix.left[i] * kMasterGain) * scale));
            pcm[2 * frame + 1] = static_cast<int16_t>(std::lround(softClip(mix.right[i] * kMasterGain) * scale));
        }
    }
    return pcm;
}

}  // namespace tools
