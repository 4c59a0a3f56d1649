// The music track: decoded from an MP3 held in memory (libmpg123), played
// through SDL audio, and analysed for the spectrum-driven effects.
//
// Rules:
// - The track stays compressed in memory and is decoded as it plays, into a
//   small window of frames around the play position that the audio device
//   and the spectrum both read. Creation scans the frames (exact length,
//   truncation, seek index) and decodes only the first ones, so a seek is
//   sample-exact and the spectrum depends only on the position.
// - Music never drives the demo clock: the main loop sets the position from
//   its own clock whenever time jumps.
// - Without an audio device (headless runs, machines without sound) the track
//   "plays" on a silent clock (platform::ticksMs), so position, seeking and
//   the spectrum behave exactly as with sound.
// - Playback ends at the end of the track: the position stays at lengthMs()
//   and the spectrum reads zero, as nothing is playing any more.
// - Every call comes from one thread (the main loop). The audio device's
//   thread decodes what it plays; the decoder and its window are guarded by
//   one lock, held only to decode and copy a buffer's worth of frames.
// - A stream damaged after its first frames plays silence from the damage to
//   the next seek (one debug-log line), instead of failing mid-demo.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Music {
public:
    // Values spectrum() can give per call, and the samples it analyses.
    static constexpr int kMaxSpectrumValues = 2048;
    static constexpr int kSpectrumWindow = 4096;

    // Opens the MP3 (gapless: encoder delay and padding removed), scanning
    // its frames and decoding the first ones; mp3 is kept for the stream.
    // Null on an empty, broken, truncated or non-MP3 stream, with the reason
    // in error (the caller adds the file name). silent: never open an audio
    // device; the silent clock is also used when no device can be opened.
    static std::unique_ptr<Music> create(std::vector<unsigned char> mp3, bool silent, std::string& error);
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // Starts playback paused at position 0. Before it, nothing plays:
    // setPaused and setPositionMs do nothing and the spectrum is all zeros.
    void play();
    void setPaused(bool paused);
    // True until play() is followed by setPaused(false).
    bool paused() const;

    // Moves the play position; positionMs() then reads ms back exactly.
    // Beyond the end the track has ended. Never waits for the audio device.
    void setPositionMs(uint32_t ms);
    // Current play position, at most lengthMs().
    uint32_t positionMs() const;
    uint32_t lengthMs() const;

    int sampleRate() const;
    int channels() const;
    // False when the silent clock plays the track.
    bool hasAudioDevice() const;

    // Magnitudes of the kSpectrumWindow most recent samples of one channel
    // ending at the play position (samples before the start count as zero),
    // Hann window, lowest frequency first: writes count values (clamped to
    // kMaxSpectrumValues), scaled so a full-scale sine centred on a bin
    // reads about 1.0 there. All zeros before play(), once the track has
    // ended, or when channel is out of range. Allocates nothing.
    void spectrum(float* out, int count, int channel) const;

private:
    Music();
    // Opens the default output device, or leaves the silent clock in charge.
    void openDevice();
    struct State;
    std::unique_ptr<State> state_;
};

// The demo's one track, shared with the music-driven effects: set by the
// player when the music starts (null while music is off).
void setDemoMusic(Music* music);
Music* demoMusic();

// The spectrum query of the music-driven effects: forwards to the demo's
// track; without music it leaves out untouched.
void demoSpectrum(float* out, int count, int channel);

}  // namespace platform
