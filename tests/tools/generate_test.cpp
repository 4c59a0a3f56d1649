// `demotool generate` and the MP3 encoder under it: the placeholder track is
// written where the demo looks for it, decodes as 120 bpm stereo music, is
// the same bytes on every run, and failures name the path.
#include "tools/generate.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/music.h"
#include "tests/support/temp_dir.h"
#include "tools/mp3_encoder.h"

namespace {

using testing_support::TempDir;

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Mp3Encoder, RejectsBadArguments) {
    const std::vector<int16_t> stereo(2000, 100);
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
        int channels;
        int rate;
        int kbps;
    };
    const Case cases[] = {
        {"no samples", {}, 2, 44100, 128},
        {"three channels", stereo, 3, 44100, 128},
        {"zero channels", stereo, 0, 44100, 128},
        {"partial frame", std::vector<int16_t>(2001, 100), 2, 44100, 128},
        {"zero rate", stereo, 2, 0, 128},
        {"unsupported rate", stereo, 2, 12345678, 128},
        {"zero bit rate", stereo, 2, 44100, 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(tools::encodeMp3(c.pcm, c.channels, c.rate, c.kbps).empty()) << c.name;
}

TEST(Mp3Encoder, SameInputSameBytes) {
    std::vector<int16_t> pcm(44100);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    const auto first = tools::encodeMp3(pcm, 1, 44100, 128);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(tools::encodeMp3(pcm, 1, 44100, 128), first);
}

// One generated tree shared by the tests that only read it.
class GenerateOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        testing::internal::CaptureStdout();
        status_ = tools::runGenerateCommand({dir_->path().string()});
        printed_ = testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
    static int status_;
    static std::string printed_;
};

TempDir* GenerateOutput::dir_ = nullptr;
int GenerateOutput::status_ = -1;
std::string GenerateOutput::printed_;

TEST_F(GenerateOutput, WritesTheMusicTrackDeterministically) {
    ASSERT_EQ(status_, 0);
    const auto written = dir_->path() / "tovrik" / "quellon.mp3";
    EXPECT_NE(printed_.find(written.string()), std::string::npos) << printed_;

    TempDir again;
    testing::internal::CaptureStdout();
    ASSERT_EQ(tools::runGenerateCommand({again.path().string()}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(again.read("tovrik/quellon.mp3"), dir_->read("tovrik/quellon.mp3"));
}

// The kick sits below the bass line (under 65 Hz): strong just after each
// beat, faded by the next one.
TEST_F(GenerateOutput, TrackIsStereoMusicAtOneHundredTwentyBpm) {
    ASSERT_EQ(status_, 0);
    std::string error;
    const auto music = platform::Music::create(bytesOf(dir_->read("tovrik/quellon.mp3")), true, error);
    ASSERT_NE(music, nullptr) << error;
    EXPECT_EQ(music->channels(), 2);
    EXPECT_EQ(music->sampleRate(), 44100);
    EXPECT_GE(music->lengthMs(), 30000u);
    EXPECT_LE(music->lengthMs(), 35000u);

    music->play();
    std::vector<float> values(8);
    const auto lowBand = [&](uint32_t ms) {
        music->setPositionMs(ms);
        music->spectrum(values.data(), static_cast<int>(values.size()), 0);
        return std::accumulate(values.begin() + 3, values.begin() + 7, 0.0f);
    };
    for (uint32_t beatMs = 8000; beatMs < 10000; beatMs += 500) {
        EXPECT_GT(lowBand(beatMs + 100), 4.0f * lowBand(beatMs + 480)) << "beat at " << beatMs << " ms";
    }
}

TEST(Generate, FailuresNameThePath) {
    TempDir dir;
    dir.write("blocker", "a file where a directory should go");
    testing::internal::CaptureStderr();
    EXPECT_EQ(tools::runGenerateCommand({dir.file("blocker").string()}), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(dir.file("blocker").string()), std::string::npos) << message;

    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tools::runGenerateCommand(args), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("usage"), std::string::npos);
    }
}

}  // namespace
