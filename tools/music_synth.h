// The bundled demo's music, synthesised from code: a five-minute electronic
// track at 120 bpm in A minor with drums, bass, pads, arpeggios, a lead and
// bells, arranged in sections of 20 to 40 seconds so that music-driven
// effects have changes to follow.
//
// Rules:
// - Every note is rendered on its own from its start (its noise seeded from
//   its own time), so the track is the same samples on every run and on any
//   number of threads.
// - The arrangement table below is the one description of the song; the
//   demo's timeline plans its scenes by the same section times.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

inline constexpr int kMusicSampleRate = 44100;
inline constexpr double kMusicBarSeconds = 2.0;  // four beats at 120 bpm

// Drum parts of a section.
enum class DrumPart : int {
    None = 0,
    HatsOnly = 1,  // closed hats and a shaker, no kick
    Groove = 2,    // four-on-the-floor kick, clap on two and four, hats
    Drive = 3,     // the groove plus sixteenth hats and ghost notes
    HalfTime = 4,  // kick on one and three-and, snare on three, ride
};

// One stretch of the arrangement.
struct MusicSection {
    const char* name;
    int firstBar;  // bar 0 starts at 0 s
    int barCount;
    DrumPart drums;
    int bassPattern;  // -1 none; 0 eighths, 1 rolling sixteenths, 2 held roots, 3 syncopated
    int progression;  // chord progression, see music_synth.cpp
    bool arpeggio;
    int melody;  // -1 none, else the lead's phrase
    bool bells;
    bool riserAtEnd;  // noise sweep over the last two bars, into a drop
};

// The sections in order; they cover the track from 0 s without gaps.
std::span<const MusicSection> musicSections();

// Length of the track in seconds: the end of the last section (over 301).
double musicLengthSeconds();

// The whole track as interleaved stereo 16-bit PCM at kMusicSampleRate,
// peaks at -1 dBFS. About two seconds of processor time, on two threads.
std::vector<int16_t> synthesiseMusic();

}  // namespace tools
