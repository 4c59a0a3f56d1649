/*
 * Captures the rendered back buffer frame by frame and hands each frame to a background writer
 * thread, which either encodes it as a numbered PNG or streams its rows into an ffmpeg child's
 * stdin. writeFrame reads pixels on the calling GL thread and pushes them onto a bounded queue
 * guarded by mutex_. writerLoop pops and writes them, then returns the buffers to spare_ for
 * reuse. Both sides wait on the single condition variable changed_, which also carries the
 * writer's first failure back to writeFrame. open or openVideo must run before writeFrame; finish,
 * also called by the destructor, drains and joins the writer, then closes the pipe and reaps
 * ffmpeg.
 */
#include "shell/frame_capture.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gfx/gl.h"
#include "platform/format_text.h"

// The process environment, passed to posix_spawnp so ffmpeg runs with the player's own PATH and
// variables.
extern char** environ;

namespace {

// Frames waiting for the writer; bounds memory at a few frames.
constexpr size_t kQueueDepth = 4;

// Checked first in openVideo, so a missing program fails before any temporary file or pipe exists.
constexpr const char* kNoFfmpeg = "ffmpeg not found on PATH; install ffmpeg to capture video (scripts/setup.sh does)";

// GL rows come bottom-up; PNG rows top-down.
bool writeRgbPng(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by longjmp back to this setjmp. A nonzero return skips the writing and
    // leaves ok false, but still reaches the shared cleanup, so the file is closed either way.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // Frames are large and written often: fast compression keeps capture quick.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t stride = static_cast<size_t>(width) * 3;
        // Walks from the last buffer row down to row 0 to turn GL's bottom-up order into PNG's
        // top-down order; with height 2, buffer row 1 is written first.
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, const_cast<png_bytep>(bottomUp.data() + static_cast<size_t>(row) * stride));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // A failing fclose, such as a failed final flush, also counts as failure even after libpng
    // finished.
    return std::fclose(file) == 0 && ok;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    // write may take only part of the buffer, so the loop advances by what was taken. EINTR is
    // retried, and any other error or a zero-byte write gives false.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // `start <= size` lets the loop visit the empty entry after a trailing colon. An empty entry
    // means the current directory, so PATH "/usr/bin:" also checks "./ffmpeg". When no colon is
    // left, end is size and start becomes size + 1, which ends the loop.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Times for ffmpeg's -ss and -t options, printed with six decimal places.
std::string seconds(double value) {
    return platform::formatText("%.6f", value);
}

}  // namespace

// A capture dropped without finish still joins the writer and reaps ffmpeg here; the error string
// is discarded because a destructor cannot return it.
FrameCapture::~FrameCapture() {
    std::string ignored;
    finish(ignored);
}

bool FrameCapture::isVideoTarget(const std::string& target) {
    std::string extension = std::filesystem::path(target).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is lowercased first, so "OUT.MP4" also counts as video.
    return extension == ".mp4" || extension == ".mkv" || extension == ".webm";
}

bool FrameCapture::open(const std::string& dir, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure || !std::filesystem::is_directory(dir)) {
        error = "cannot create capture directory " + dir;
        return false;
    }
    // Set before the writer starts, because writerLoop builds each PNG path from target_.
    target_ = dir;
    video_ = false;
    writer_ = std::thread(&FrameCapture::writerLoop, this);
    return true;
}

bool FrameCapture::openVideo(const std::string& path, int width, int height, const CaptureVideo& video,
                             std::string& error) {
    if (!onPath("ffmpeg")) {
        error = std::string(kNoFfmpeg) + " (cannot write " + path + ")";
        return false;
    }
    // ffmpeg's own messages about the output are clearer than a guess; still,
    // an unwritable directory is caught here so the message names the file.
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent)) {
        error = "cannot write " + path + ": no directory " + parent.string();
        return false;
    }
    // Measured from the requested start, including any negative part, so it is the full length the
    // output is cut to at the final -t.
    const double duration = video.to - video.from;
    if (!video.music.empty()) {
        std::error_code ignored;
        std::string name = (std::filesystem::temp_directory_path(ignored) / "demoplayer-capture-XXXXXX.mp3").string();
        // 4 is the length of the ".mp3" suffix that mkstemps leaves in place after replacing the
        // six X's.
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0 || !writeAll(fd, video.music.data(), video.music.size())) {
            if (fd >= 0) ::close(fd);
            if (fd >= 0) ::unlink(name.c_str());
            error = "cannot write a temporary copy of the music for " + path;
            return false;
        }
        ::close(fd);
        // stopVideo unlinks this file once ffmpeg has exited.
        audioFile_ = name;
    }
    // With rawvideo rgb24 input, ffmpeg reads frames of exactly width*height*3 bytes from stdin at
    // video.rate frames per second, so every frame written must have that size.
    std::vector<std::string> args = {"ffmpeg",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "rgb24",
                                     "-s",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "-r",
                                     std::to_string(video.rate),
                                     "-i",
                                     "pipe:0"};
    if (!audioFile_.empty()) {
        // Negative demo times have no music: the audio then starts with silence.
        const double start = std::max(0.0, video.from);
        // Example: from -2 and to 10 give start 0 and an audio -t of 10. The adelay is 2000 ms and
        // the output -t is 12, so the music begins two seconds into the video.
        args.insert(args.end(), {"-ss", seconds(start), "-t", seconds(video.to - start), "-i", audioFile_});
        if (video.from < 0.0)
            args.insert(args.end(),
                        {std::string("-af"), "adelay=" + std::to_string(std::lround(-video.from * 1000.0)) + ":all=1"});
        // Takes video from input 0 (the pipe) and audio from input 1 (the music copy).
        args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-t", seconds(duration)});
    }
    args.insert(args.end(), {"-pix_fmt", "yuv420p", path});

    int fds[2];
    // With O_CLOEXEC, neither pipe end leaks into the child except the read end duplicated onto
    // stdin. If ffmpeg inherited the write end, it would never see end of input when the player
    // closes its own copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot start ffmpeg for " + path + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH itself and returns the error code rather than setting errno,
    // hence strerror(spawned).
    const int spawned = posix_spawnp(&ffmpeg_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        ffmpeg_ = -1;
        error = "cannot start ffmpeg for " + path + ": " + std::strerror(spawned);
        return false;
    }
    // A closed pipe must come back as EPIPE, not end the player.
    ::signal(SIGPIPE, SIG_IGN);
    pipe_ = fds[1];
    target_ = path;
    video_ = true;
    writer_ = std::thread(&FrameCapture::writerLoop, this);
    return true;
}

bool FrameCapture::writeFrame(int width, int height, std::string& error) {
    std::vector<unsigned char> pixels;
    {
        std::unique_lock lock(mutex_);
        // Blocks the render thread while kQueueDepth frames are waiting, which bounds memory. It
        // also wakes on a recorded error, so the caller never waits on a writer that has stopped.
        changed_.wait(lock, [&] { return queue_.size() < kQueueDepth || !error_.empty(); });
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        // Reuses a buffer the writer has finished with, so steady capture stops allocating after
        // the first few frames.
        if (!spare_.empty()) {
            pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Alignment 1 packs rows at exactly width*3 bytes, the stride both writers assume. At the
    // default of 4, a width of 1001 would pad each row with one extra byte.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    {
        std::lock_guard lock(mutex_);
        // next_ numbers frames in read-back order, and the writer takes them first in, first out,
        // so PNG names follow capture order.
        queue_.push_back(Frame{next_++, width, height, std::move(pixels)});
    }
    changed_.notify_all();
    return true;
}

void FrameCapture::writerLoop() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            // With closing_ set, the loop keeps draining and returns only once the queue is empty,
            // so finish waits for every queued frame.
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        std::string failure;
        if (video_) {
            const size_t stride = static_cast<size_t>(frame.width) * 3;
            // Rows go out top row first, as rawvideo expects, and the loop stops at the first
            // failed write.
            for (int row = frame.height - 1; row >= 0 && failure.empty(); --row)
                if (!writeAll(pipe_, frame.bottomUp.data() + static_cast<size_t>(row) * stride, stride))
                    failure = "ffmpeg stopped taking frames for " + target_;
        } else {
            // Index 7 gives frame_000007.png inside the capture directory.
            const std::string path =
                (std::filesystem::path(target_) / platform::formatText("frame_%06d.png", frame.index)).string();
            if (!writeRgbPng(path, frame.width, frame.height, frame.bottomUp)) failure = "cannot write " + path;
        }
        {
            std::lock_guard lock(mutex_);
            if (failure.empty()) {
                ++written_;
                spare_.push_back(std::move(frame.bottomUp));
            } else {
                // The first failure is kept and the pending frames are dropped. writeFrame then
                // returns this error on every call, and the writer thread ends.
                error_ = failure;
                queue_.clear();
            }
        }
        changed_.notify_all();
        if (!failure.empty()) return;
    }
}

bool FrameCapture::stopVideo(std::string& error) {
    // Closing the write end is ffmpeg's end of input; only then does it finish the file and exit,
    // so this must come before waitpid.
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    bool ok = true;
    // Positive only after a successful spawn, so PNG mode and a second call skip the wait.
    if (ffmpeg_ > 0) {
        int status = 0;
        while (::waitpid(ffmpeg_, &status, 0) < 0 && errno == EINTR) {
        }
        ffmpeg_ = -1;
        // Death by a signal and a nonzero exit status both count as failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            error = "ffmpeg failed to write " + target_;
            ok = false;
        }
    }
    if (!audioFile_.empty()) ::unlink(audioFile_.c_str());
    audioFile_.clear();
    return ok;
}

bool FrameCapture::finish(std::string& error) {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the writer's wait predicate cannot miss it between its check and
        // its sleep.
        closing_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    std::string videoError;
    // Runs only after the join, so no row is being written while the pipe is closed.
    const bool videoOk = stopVideo(videoError);
    std::lock_guard lock(mutex_);
    if (!error_.empty()) {
        // ffmpeg's exit explains a closed pipe better than the pipe does.
        error = videoOk ? error_ : videoError;
        return false;
    }
    if (!videoOk) {
        // Stored in error_ as well, so a repeated finish (for example from the destructor) reports
        // the same failure.
        error_ = error = videoError;
        return false;
    }
    return true;
}

int FrameCapture::framesWritten() {
    // written_ is incremented by the writer thread, so it is read under the lock.
    std::lock_guard lock(mutex_);
    return written_;
}
