// Capture to a video file and the PNG writer behind capture: demoplayer run
// headless, its output read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_dir.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"
#include "tools/procedural_images.h"

namespace {

using testing_support::readPng;
using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

constexpr int kSampleRate = 44100;
constexpr double kClickTime = 1.25;  // seconds into the test track

// Three seconds of quiet hum with one loud click at kClickTime.
std::vector<unsigned char> clickTrack() {
    std::vector<int16_t> samples(static_cast<size_t>(3 * kSampleRate) * 2);
    const auto click = static_cast<size_t>(kClickTime * kSampleRate);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        auto value = static_cast<int16_t>(300.0 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kSampleRate));
        if (i >= click && i < click + 64) value = 30000;
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return tools::encodeMp3(samples, 2, kSampleRate, 192);
}

// The bundled intro layer (its images and effect files) on the timeline,
// with the click track as music: a picture that changes from frame to frame.
void writeLayerDemo(const TempDir& dir) {
    testing_support::writeTestDemo(
        dir, testing_support::TestDemo{.timeline = "name=tovrik/fx/layer/dawn.fx start=0 end=20\n",
                                       .config = "dialog 0\nresolution 640 360\n",
                                       .music = clickTrack()});
    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const auto& image : images) dir.write(image.fileName, image.bytes);
    const std::filesystem::path source = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "demo/tovrik/fx/layer";
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        dir.write("tovrik/fx/layer/" + entry.path().filename().string(), bytes.str());
    }
}

testing_support::ProgramRun capture(const TempDir& dir, const std::string& target, const std::string& range) {
    return testing_support::runPlayer(dir.path(), "--capture " + shellQuote(dir.file(target).string()) + " " + range);
}

// One ffprobe field of one stream ("v:0" or "a:0").
std::string probe(const std::filesystem::path& file, const std::string& stream, const std::string& field) {
    const auto run =
        runProgram("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" + field +
                   " -of default=noprint_wrappers=1:nokey=1 " + shellQuote(file.string()));
    std::string value = run.output;
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

// The video's audio as mono 16-bit samples at kSampleRate.
std::vector<int16_t> decodeAudio(const std::filesystem::path& video, const std::filesystem::path& raw) {
    const auto run = runProgram("ffmpeg -v error -y -i " + shellQuote(video.string()) + " -map 0:a -ac 1 -ar " +
                                std::to_string(kSampleRate) + " -f s16le " + shellQuote(raw.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string bytes = testing_support::readFile(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A range inside the track: frames at the rate, audio of the range's length,
// for each container.
TEST(VideoCapture, FramesAndAudioOfTheRange) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    for (const char* name : {"out.mp4", "out.mkv", "out.webm"}) {
        SCOPED_TRACE(name);
        const auto run = capture(dir, name, "--resolution 320x240 --capture-rate 12 --from 0.75 --to 1.75");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(probe(dir.file(name), "v:0", "nb_read_frames"), "12");
        EXPECT_EQ(probe(dir.file(name), "v:0", "r_frame_rate"), "12/1");
        EXPECT_EQ(probe(dir.file(name), "v:0", "width"), "320");
        const auto samples = decodeAudio(dir.file(name), dir.file("audio.raw"));
        EXPECT_NEAR(static_cast<double>(samples.size()) / kSampleRate, 1.0, 1.0 / 12) << name;
    }
}

// The click at kClickTime lands at kClickTime - from in the video's audio.
TEST(VideoCapture, AudioStartsAtTheRangeStart) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    for (double from : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(from);
        const auto run = capture(dir, "click.mkv", "--capture-rate 10 --from " + std::to_string(from) + " --to 2");
        ASSERT_EQ(run.status, 0) << run.output;
        const auto samples = decodeAudio(dir.file("click.mkv"), dir.file("click.raw"));
        size_t first = 0;
        while (first < samples.size() && std::abs(samples[first]) < 10000) ++first;
        ASSERT_LT(first, samples.size()) << "no click";
        const double expected = (kClickTime - from) * kSampleRate;
        EXPECT_NEAR(static_cast<double>(first), expected, 0.002 * kSampleRate);
    }
}

// A frame taken out of the video is the PNG capture of the same time, up to
// the video codec's loss.
TEST(VideoCapture, FrameMatchesPngCapture) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    const std::string range = "--capture-rate 4 --from 8 --to 9";
    ASSERT_EQ(capture(dir, "frames", range).status, 0);
    ASSERT_EQ(capture(dir, "out.mp4", range).status, 0);
    const auto extract = runProgram("ffmpeg -v error -y -i " + shellQuote(dir.file("out.mp4").string()) +
                                    " -vf 'select=eq(n\\,2)' -frames:v 1 " + shellQuote(dir.file("f.png").string()));
    ASSERT_EQ(extract.status, 0) << extract.output;
    const auto png = readPng(dir.file("frames/frame_000002.png"));
    const auto video = readPng(dir.file("f.png"));
    ASSERT_EQ(video.width, png.width);
    ASSERT_EQ(video.height, png.height);
    double difference = 0.0, brightness = 0.0;
    for (size_t i = 0; i < png.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        difference += std::abs(png.rgba[i] - video.rgba[i]);
        brightness += png.rgba[i];
    }
    const double pixels = static_cast<double>(png.rgba.size()) / 4 * 3;
    EXPECT_GT(brightness / pixels, 10.0) << "the frame shows something";
    EXPECT_LT(difference / pixels, 4.0);
}

// What goes wrong reaches the user as one message naming the file.
TEST(VideoCapture, FailuresNameTheFile) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.file("taken.mp4"));
    struct Case {
        const char* name;
        std::string environment;
        std::string target;
        const char* message;
    };
    const Case cases[] = {
        {"NoFfmpegOnPath", "PATH=/nonexistent ", "out.mp4", "ffmpeg not found on PATH"},
        {"NoSuchDirectory", "", "missing/out.mkv", "cannot write"},
        {"FfmpegFails", "", "taken.mp4", "ffmpeg failed to write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file(c.target).string();
        const auto run = runProgram(c.environment + DEMOPLAYER_BINARY + " -C " + shellQuote(dir.path().string()) +
                                    " --capture " + shellQuote(target) + " --capture-rate 10 --from 0 --to 0.5");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(target), std::string::npos) << run.output;
    }
}

// Frames written by the writer thread in one run are the frames each run of
// a single frame writes: none lost, reordered or mixed up at the end.
TEST(PngCapture, OneRunWritesWhatSingleFramesWrite) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    constexpr int kFrames = 6;
    ASSERT_EQ(capture(dir, "all", "--capture-rate 2 --from 7 --to 10").status, 0);
    for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(k);
        const double time = 7.0 + k / 2.0;
        ASSERT_EQ(capture(dir, "one",
                          "--capture-rate 2 --from " + std::to_string(time) + " --to " + std::to_string(time + 0.25))
                      .status,
                  0);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", k);
        EXPECT_TRUE(dir.read(std::string("all/") + name) == dir.read("one/frame_000000.png"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("all/frame_000006.png")));
}

// A frame file that cannot be written stops the capture with its name.
TEST(PngCapture, UnwritableFrameStopsTheCapture) {
    TempDir dir;
    writeLayerDemo(dir);
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(dir.file("frames/frame_000003.png"));
    const auto run = capture(dir, "frames", "--capture-rate 10 --from 0 --to 2");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot write " + dir.file("frames/frame_000003.png").string()), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("frames/frame_000019.png")));
}

}  // namespace
