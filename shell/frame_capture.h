// Capture mode: the window's final image of each frame, either written as
// DIR/frame_000000.png, frame_000001.png, ... (RGB, top row first) or, when
// the target names a video (.mp4, .mkv, .webm), piped as raw frames to the
// `ffmpeg` program together with the music cut to the captured range.
//
// Owns: one writer thread and a small bounded queue of read-back frames (PNG
// mode), or the ffmpeg child process and its stdin pipe (video mode). The
// render thread only reads pixels back; compression and writing happen off it.
// Rules: errors name the file; after the first error every call fails with it,
// and finish() always joins the writer and reaps the child, so nothing is left
// running. A closed ffmpeg pipe is an error, never a SIGPIPE.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a video needs beyond the frames: the rate and the music for the range.
struct CaptureVideo {
    int rate = 60;                     // frames per second
    double from = 0.0;                 // demo time of the first frame, seconds
    double to = 0.0;                   // end of the range, seconds
    std::vector<unsigned char> music;  // the track's bytes (MP3); empty: no audio
};

class FrameCapture {
public:
    FrameCapture() = default;
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;
    ~FrameCapture();

    // True when target names a video file rather than a frame directory.
    static bool isVideoTarget(const std::string& target);

    // PNG mode: creates dir when missing and starts the writer. False (with the
    // reason) when it cannot be made.
    bool open(const std::string& dir, std::string& error);

    // Video mode: starts ffmpeg writing path at width x height. False with the
    // reason when ffmpeg is not on PATH or cannot be started.
    bool openVideo(const std::string& path, int width, int height, const CaptureVideo& video, std::string& error);

    // Reads the back buffer (width x height from the lower left) and hands the
    // frame on. False with the reason when an earlier or this frame failed.
    bool writeFrame(int width, int height, std::string& error);

    // Waits for every queued frame to be written and closes the video. False
    // with the reason when a frame or the video could not be written.
    bool finish(std::string& error);

    // Frames fully written (PNG files written, or frames sent to ffmpeg).
    int framesWritten();

private:
    struct Frame {
        int index = 0;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> bottomUp;  // RGB rows, GL order
    };
    void writerLoop();
    bool stopVideo(std::string& error);

    std::string target_;
    bool video_ = false;
    int next_ = 0;  // index of the next frame read back

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> queue_;
    std::vector<std::vector<unsigned char>> spare_;  // reused buffers
    bool closing_ = false;
    int written_ = 0;
    std::string error_;
    std::thread writer_;

    pid_t ffmpeg_ = -1;
    int pipe_ = -1;
    std::string audioFile_;  // temporary copy of the track for ffmpeg
};
