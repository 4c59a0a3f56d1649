#include "platform/music.h"

#include <SDL2/SDL.h>
#include <kissfft/kiss_fftr.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>

#include "platform/clock.h"
#include "platform/debug_log.h"

namespace platform {

// [SECTION] Decoding

namespace {

// A demo track longer than this is a mistake, not music: refuse it (the
// length in milliseconds also stays far from uint32 overflow).
constexpr int64_t kMaxLengthMs = 30 * 60 * 1000;

// The MP3 bytes as a seekable stream for libmpg123's reader interface.
struct MemoryStream {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

ssize_t readMemory(void* handle, void* out, size_t bytes) {
    auto* stream = static_cast<MemoryStream*>(handle);
    if (stream->offset >= stream->size) return 0;
    const size_t count = std::min(bytes, stream->size - stream->offset);
    std::memcpy(out, stream->data + stream->offset, count);
    stream->offset += count;
    return static_cast<ssize_t>(count);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(stream->offset);
    else if (whence == SEEK_END)
        base = static_cast<off_t>(stream->size);
    else if (whence != SEEK_SET)
        return -1;
    // Like a file, the end may be passed; reads there find nothing.
    if (offset > 0 && base > std::numeric_limits<off_t>::max() - offset) return -1;
    const off_t target = base + offset;
    if (target < 0) return -1;
    stream->offset = static_cast<size_t>(target);
    return target;
}

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using HandlePtr = std::unique_ptr<mpg123_handle, HandleDeleter>;

struct TrackFormat {
    int sampleRate = 0;
    int channels = 0;
};

std::string handleError(mpg123_handle* handle) {
    return mpg123_strerror(handle);
}

// Length in bytes of the MPEG audio frame whose 4-byte header starts at p,
// or 0 when those bytes are no header whose frame can be sized (free-format
// bit rates included).
size_t mpegFrameBytes(const unsigned char* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static constexpr int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},     // layer III
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, layer I
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // layers II and III
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    };
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const long bitrate = kBitrates[mpeg1 ? 0 : 1][3 - layer][bitrateIndex] * 1000L;
    if (layer == 3) return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
    const long perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<size_t>(perFrame * bitrate / rate + padding);
}

// Walks the frame headers from offset to the end of the stream. True when
// the walk ends in a frame that runs past the end: the stream was cut inside
// it. A walk that meets bytes that are no header (a tag, junk) stops there
// without a verdict.
bool endsInsideAFrame(const unsigned char* data, size_t size, size_t offset) {
    while (offset < size) {
        const size_t left = size - offset;
        if (left < 4) return data[offset] == 0xFF;  // a header cut short
        const size_t frame = mpegFrameBytes(data + offset);
        if (frame == 0) return false;
        if (frame > left) return true;
        offset += frame;
    }
    return false;
}

// Opens the stream, locks the output to 16-bit samples at the stream's own
// rate and channel count, and checks that the frames are all there.
bool openStream(mpg123_handle* handle, MemoryStream& stream, TrackFormat& track, off_t& lengthFrames,
                std::string& error) {
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_replace_reader_handle(handle, readMemory, seekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &stream) != MPG123_OK) {
        error = "cannot open the stream: " + handleError(handle);
        return false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        error = "not an MP3 stream (" + handleError(handle) + ")";
        return false;
    }
    if (rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_SIGNED_16) {
        error = "unsupported sample format";
        return false;
    }
    track.sampleRate = static_cast<int>(rate);
    track.channels = channels;

    // The LAME info frame declares the frame count; a scan counts the frames
    // actually present, so a cut-off file shows up here and not as silence
    // halfway through the demo.
    long encoderDelay = -1;
    double unused = 0.0;
    mpg123_getstate(handle, MPG123_ENC_DELAY, &encoderDelay, &unused);
    const off_t declaredFrames = mpg123_framelength(handle);
    if (mpg123_scan(handle) != MPG123_OK) {
        error = "cannot scan the stream: " + handleError(handle);
        return false;
    }
    const off_t presentFrames = mpg123_framelength(handle);
    const bool lengthDeclared = encoderDelay >= 0 && declaredFrames > 0;
    if (lengthDeclared && presentFrames < declaredFrames) {
        error = "truncated or damaged: only " + std::to_string(presentFrames) + " of the " +
                std::to_string(declaredFrames) + " MPEG frames its header declares are readable";
        return false;
    }
    // Without a declared length, a cut shows as a last frame that runs past
    // the end; the walk starts at the last frame the scan indexed.
    off_t* offsets = nullptr;
    off_t step = 0;
    size_t fill = 0;
    if (!lengthDeclared && mpg123_index(handle, &offsets, &step, &fill) == MPG123_OK && fill > 0 &&
        offsets[fill - 1] >= 0 && endsInsideAFrame(stream.data, stream.size, static_cast<size_t>(offsets[fill - 1]))) {
        error = "truncated or damaged: the stream ends inside an MPEG frame";
        return false;
    }
    lengthFrames = mpg123_length(handle);
    if (lengthFrames <= 0) {
        error = "no audio frames";
        return false;
    }
    if (static_cast<int64_t>(lengthFrames) * 1000 / rate > kMaxLengthMs) {
        error = "longer than " + std::to_string(kMaxLengthMs / 60000) + " minutes";
        return false;
    }
    return true;
}

// Millisecond <-> sample frame conversions: rounding up one way and down the
// other makes a position set in milliseconds read back unchanged.
int64_t msToFrames(int64_t ms, int rate) {
    return (ms * rate + 999) / 1000;
}
int64_t framesToMs(int64_t frames, int rate) {
    return frames * 1000 / rate;
}

struct FftDeleter {
    void operator()(kiss_fftr_state* config) const { kiss_fftr_free(config); }
};

}  // namespace

// [SECTION] State

namespace {

// The decoded window: the frames around the play position, so the device and
// the spectrum read from it while the rest of the track stays compressed.
// Room for a spectrum window, a device buffer, the read-ahead and half a
// second of history that spares a seek when the spectrum lags the device.
constexpr int64_t kWindowFrames = 32768;
// Frames decoded beyond a request, so sequential reads call the decoder less.
constexpr int64_t kReadAheadFrames = 4096;

}  // namespace

struct Music::State {
    int sampleRate = 0;
    int channels = 0;
    int64_t lengthFrames = 0;

    // The MP3 bytes the decoder reads; they live as long as the handle.
    std::vector<unsigned char> mp3;
    MemoryStream stream;

    // Guards the decoder and the decoded window: the audio callback and the
    // main loop (spectrum) both fill and read it. The decoder always stands
    // at windowEnd.
    std::mutex decodeMutex;
    HandlePtr handle;
    std::vector<int16_t> decoded;  // interleaved frames [windowStart, windowEnd)
    int64_t windowStart = 0;
    int64_t windowEnd = 0;
    bool decodeFailed = false;  // until the next seek the window fills with silence

    bool started = false;  // play() was called
    bool paused = true;

    // With a device: the next frame the audio callback plays. It only moves
    // under the device lock, so a seek never races the callback.
    SDL_AudioDeviceID device = 0;
    bool audioInitialised = false;
    std::atomic<int64_t> cursor{0};

    // Without a device: position = clockBaseMs, plus the ticks since
    // clockStartTick while unpaused.
    int64_t clockBaseMs = 0;
    uint32_t clockStartTick = 0;

    // Spectrum scratch, allocated once.
    std::unique_ptr<kiss_fftr_state, FftDeleter> fft;
    std::vector<float> window;
    std::vector<float> windowed;
    std::vector<kiss_fft_cpx> bins;

    int64_t positionFrames() const {
        if (device != 0) return cursor.load();
        int64_t ms = clockBaseMs;
        if (started && !paused) ms += static_cast<uint32_t>(ticksMs() - clockStartTick);
        return std::min(msToFrames(ms, sampleRate), lengthFrames);
    }

    // Makes the decoded window hold frames [from, to), 0 <= from <= to <=
    // lengthFrames, to - from <= kWindowFrames - kReadAheadFrames; false when
    // the decoder failed on the way (those frames read as silence). Call with
    // decodeMutex held. Allocates nothing.
    bool ensureDecoded(int64_t from, int64_t to, std::string* error = nullptr) {
        if (from >= windowStart && to <= windowEnd) return true;
        if (from < windowStart || from > windowEnd) {
            // A jump: restart the window at from. The scan's index and the
            // gapless offsets make the seek sample-exact.
            windowStart = windowEnd = from;
            if (mpg123_seek(handle.get(), static_cast<off_t>(from), SEEK_SET) < 0)
                return fail(to, error, "seeking failed: " + handleError(handle.get()));
            decodeFailed = false;  // a damaged stretch stays behind
        }
        const int64_t goal = std::min(to + kReadAheadFrames, lengthFrames);
        if (goal - windowStart > kWindowFrames) {
            // Drop the oldest frames, keeping from and everything after it.
            const int64_t drop = std::min(goal - windowStart - kWindowFrames, from - windowStart);
            const size_t keep = static_cast<size_t>(windowEnd - windowStart - drop) * channels;
            std::memmove(decoded.data(), decoded.data() + drop * channels, keep * sizeof(int16_t));
            windowStart += drop;
        }
        const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
        while (windowEnd < to) {
            if (decodeFailed) return fail(to, error, "");
            const int64_t room = std::min(goal, windowStart + kWindowFrames) - windowEnd;
            size_t done = 0;
            auto* out = reinterpret_cast<unsigned char*>(decoded.data() + (windowEnd - windowStart) * channels);
            const int result = mpg123_read(handle.get(), out, static_cast<size_t>(room) * frameBytes, &done);
            windowEnd += static_cast<int64_t>(done / frameBytes);
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int newChannels = 0;
                int encoding = 0;
                mpg123_getformat(handle.get(), &rate, &newChannels, &encoding);
                if (rate != sampleRate || newChannels != channels || encoding != MPG123_ENC_SIGNED_16)
                    return fail(to, error, "the sample format changes within the stream");
            } else if (result == MPG123_DONE) {
                if (windowEnd < to) return fail(to, error, "the stream ends early");
            } else if (result != MPG123_OK) {
                return fail(to, error, "decoding failed: " + handleError(handle.get()));
            }
        }
        return true;
    }

    // Fills the window with silence up to to, and stops the decoder.
    bool fail(int64_t to, std::string* error, const std::string& reason) {
        if (!decodeFailed) {
            if (error)
                *error = reason;
            else
                debugLog("music: %s, the rest plays as silence\n", reason.c_str());
        }
        decodeFailed = true;
        const int64_t end = std::min(to, windowStart + kWindowFrames);
        int16_t* first = decoded.data() + (windowEnd - windowStart) * channels;
        std::fill(first, decoded.data() + (end - windowStart) * channels, int16_t{0});
        windowEnd = end;
        return false;
    }
};

// [SECTION] Music

Music::Music() : state_(std::make_unique<State>()) {}

Music::~Music() {
    if (state_->device != 0) SDL_CloseAudioDevice(state_->device);
    if (state_->audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<Music> Music::create(std::vector<unsigned char> mp3, bool silent, std::string& error) {
    if (mp3.empty()) {
        error = "empty stream";
        return nullptr;
    }
    std::unique_ptr<Music> music(new Music());
    State& state = *music->state_;
    state.mp3 = std::move(mp3);
    state.stream = MemoryStream{state.mp3.data(), state.mp3.size(), 0};
    int result = MPG123_OK;
    state.handle.reset(mpg123_new(nullptr, &result));
    if (!state.handle) {
        error = std::string("cannot create the decoder: ") + mpg123_plain_strerror(result);
        return nullptr;
    }
    TrackFormat format;
    off_t lengthFrames = 0;
    if (!openStream(state.handle.get(), state.stream, format, lengthFrames, error)) return nullptr;
    state.sampleRate = format.sampleRate;
    state.channels = format.channels;
    state.lengthFrames = static_cast<int64_t>(lengthFrames);
    state.decoded.resize(static_cast<size_t>(kWindowFrames) * static_cast<size_t>(state.channels));
    // The first frames decode now, so a stream that is broken from its start
    // is refused here rather than playing as silence.
    if (!state.ensureDecoded(0, std::min<int64_t>(state.lengthFrames, kSpectrumWindow), &error)) return nullptr;

    state.fft.reset(kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr));
    if (!state.fft) {
        error = "cannot set up the spectrum analysis";
        return nullptr;
    }
    // Periodic Hann window: its coherent gain is exactly 0.5.
    state.window.resize(kSpectrumWindow);
    for (int i = 0; i < kSpectrumWindow; ++i)
        state.window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kSpectrumWindow));
    state.windowed.resize(kSpectrumWindow);
    state.bins.resize(kSpectrumWindow / 2 + 1);

    if (!silent) music->openDevice();
    return music;
}

void Music::openDevice() {
    State& state = *state_;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        debugLog("music: no audio (%s), playing on the silent clock\n", SDL_GetError());
        return;
    }
    state.audioInitialised = true;
    SDL_AudioSpec wanted{};
    wanted.freq = state.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(state.channels);
    wanted.samples = 1024;  // about 23 ms at 44.1 kHz
    wanted.userdata = &state;
    // Runs on SDL's audio thread with the device lock held.
    wanted.callback = [](void* user, Uint8* stream, int bytes) {
        auto* state = static_cast<State*>(user);
        const size_t frameBytes = static_cast<size_t>(state->channels) * sizeof(int16_t);
        int64_t wantedFrames = static_cast<int64_t>(static_cast<size_t>(bytes) / frameBytes);
        int64_t cursor = state->cursor.load();
        const std::lock_guard lock(state->decodeMutex);
        // In pieces that fit the window next to the spectrum's history.
        constexpr int64_t kPiece = kWindowFrames - kReadAheadFrames - kSpectrumWindow;
        while (wantedFrames > 0 && cursor < state->lengthFrames) {
            const int64_t count = std::min({state->lengthFrames - cursor, wantedFrames, kPiece});
            // Keeps the window before the cursor, so the spectrum reads it too.
            state->ensureDecoded(std::max<int64_t>(0, cursor + count - kSpectrumWindow), cursor + count);
            const size_t copied = static_cast<size_t>(count) * frameBytes;
            std::memcpy(stream, state->decoded.data() + (cursor - state->windowStart) * state->channels, copied);
            stream += copied;
            bytes -= static_cast<int>(copied);
            wantedFrames -= count;
            cursor += count;
        }
        std::memset(stream, 0, static_cast<size_t>(bytes));
        state->cursor.store(cursor);
    };
    // No allowed changes: SDL converts to whatever the device wants.
    state.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (state.device == 0) {
        debugLog("music: cannot open an audio device (%s), playing on the silent clock\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        state.audioInitialised = false;
    }
}

void Music::play() {
    State& state = *state_;
    if (state.device != 0) {
        SDL_PauseAudioDevice(state.device, 1);
        SDL_LockAudioDevice(state.device);
        state.cursor.store(0);
        SDL_UnlockAudioDevice(state.device);
    }
    state.started = true;
    state.paused = true;
    state.clockBaseMs = 0;
}

void Music::setPaused(bool paused) {
    State& state = *state_;
    if (!state.started || paused == state.paused) return;
    if (state.device != 0) {
        SDL_PauseAudioDevice(state.device, paused ? 1 : 0);
    } else if (paused) {
        state.clockBaseMs += static_cast<uint32_t>(ticksMs() - state.clockStartTick);
    } else {
        state.clockStartTick = ticksMs();
    }
    state.paused = paused;
}

bool Music::paused() const {
    return state_->paused;
}

void Music::setPositionMs(uint32_t ms) {
    State& state = *state_;
    if (!state.started) return;
    if (state.device != 0) {
        const int64_t frames = std::min(msToFrames(ms, state.sampleRate), state.lengthFrames);
        // The callback holds this lock only while copying one buffer.
        SDL_LockAudioDevice(state.device);
        state.cursor.store(frames);
        SDL_UnlockAudioDevice(state.device);
        return;
    }
    state.clockBaseMs = ms;
    state.clockStartTick = ticksMs();
}

uint32_t Music::positionMs() const {
    return static_cast<uint32_t>(framesToMs(state_->positionFrames(), state_->sampleRate));
}

uint32_t Music::lengthMs() const {
    return static_cast<uint32_t>(framesToMs(state_->lengthFrames, state_->sampleRate));
}

int Music::sampleRate() const {
    return state_->sampleRate;
}
int Music::channels() const {
    return state_->channels;
}
bool Music::hasAudioDevice() const {
    return state_->device != 0;
}

void Music::spectrum(float* out, int count, int channel) const {
    State& state = *state_;
    count = std::min(count, kMaxSpectrumValues);
    if (out == nullptr || count <= 0) return;
    const int64_t end = state.started ? state.positionFrames() : 0;
    if (!state.started || end >= state.lengthFrames || channel < 0 || channel >= state.channels) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    const int64_t first = end - kSpectrumWindow;
    {
        const std::lock_guard lock(state.decodeMutex);
        state.ensureDecoded(std::max<int64_t>(0, first), end);
        for (int i = 0; i < kSpectrumWindow; ++i) {
            const int64_t frame = first + i;
            const float sample =
                frame < 0 ? 0.0f
                          : state.decoded[static_cast<size_t>((frame - state.windowStart) * state.channels + channel)] /
                                32768.0f;
            state.windowed[i] = sample * state.window[i];
        }
    }
    kiss_fftr(state.fft.get(), state.windowed.data(), state.bins.data());
    // A sine of amplitude A centred on bin k gives |X_k| = A * N/2 * 0.5 (Hann).
    constexpr float kScale = 4.0f / kSpectrumWindow;
    for (int k = 0; k < count; ++k) out[k] = std::hypot(state.bins[k].r, state.bins[k].i) * kScale;
}

namespace {
Music* g_demoMusic = nullptr;
}

void setDemoMusic(Music* music) {
    g_demoMusic = music;
}
Music* demoMusic() {
    return g_demoMusic;
}

void demoSpectrum(float* out, int count, int channel) {
    if (g_demoMusic) g_demoMusic->spectrum(out, count, channel);
}

}  // namespace platform
