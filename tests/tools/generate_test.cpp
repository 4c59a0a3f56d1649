// `demotool generate` and the MP3 encoder under it: every asset the demo
// asks for by name is written where it looks, the meshes load, the track is
// five minutes of stereo music whose sections the spectrum can tell apart,
// the same bytes come out on every run, and failures name the path.
#include "tools/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>

#include "gfx/lwo_loader.h"
#include "platform/music.h"
#include "tests/support/temp_dir.h"
#include "tools/glyph_meshes.h"
#include "tools/mp3_encoder.h"
#include "tools/music_synth.h"

namespace {

using testing_support::TempDir;

std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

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
        {"no samples", {}, 2, 44100, 128},        {"three channels", stereo, 3, 44100, 128},
        {"zero channels", stereo, 0, 44100, 128}, {"partial frame", std::vector<int16_t>(2001, 100), 2, 44100, 128},
        {"zero rate", stereo, 2, 0, 128},         {"unsupported rate", stereo, 2, 12345678, 128},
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

// Sections are what the timeline is planned by: they must follow each other
// from 0 s, change every 20 to 40 seconds and reach past the demo's end.
TEST(MusicArrangement, SectionsCoverTheTrackInTwentyToFortySecondSteps) {
    int nextBar = 0;
    for (const tools::MusicSection& section : tools::musicSections()) {
        SCOPED_TRACE(section.name);
        EXPECT_EQ(section.firstBar, nextBar);
        const double seconds = section.barCount * tools::kMusicBarSeconds;
        EXPECT_GE(seconds, 20.0);
        EXPECT_LE(seconds, 40.0);
        nextBar = section.firstBar + section.barCount;
    }
    EXPECT_DOUBLE_EQ(nextBar * tools::kMusicBarSeconds, tools::musicLengthSeconds());
    EXPECT_GE(tools::musicLengthSeconds(), 301.0);
}

// Every regular file under a directory, by relative name.
std::map<std::string, std::string> filesUnder(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), dir.path()).string();
        files[name] = dir.read(name);
    }
    return files;
}

// The names the player and its effects ask for by themselves are there, and
// every mesh loads.
void expectEveryFileTheDemoAsksForByName(const TempDir& dir, const std::string& printed) {
    std::vector<std::string> wanted = {"tovrik/quellon.mp3", "tovrik/meshes/paeae4.lwo", "tovrik/meshes/dots.lwo",
                                       "tovrik/meshes/naamari_meta_open.lwo", "tovrik/meshes/naamari_meta_close2.lwo"};
    for (const tools::GlyphSet& set : tools::kGlyphSets)
        for (int code = tools::kFirstGlyphCode; code <= tools::kLastGlyphCode; ++code)
            wanted.push_back(tools::glyphFileName(set.filePrefix, code));
    EXPECT_EQ(wanted[5], "tovrik/meshes/123and/font_033.lwo");
    EXPECT_EQ(wanted.back(), "tovrik/meshes/font/porscha_126.lwo");
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::is_regular_file(dir.file(name)));
        if (!name.ends_with(".lwo")) continue;
        const std::string bytes = dir.read(name);
        Mesh mesh;
        ASSERT_TRUE(parseLwo2Mesh(name, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mesh));
        EXPECT_GT(mesh.triangleCount, 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("tovrik/images")));
    EXPECT_NE(printed.find(dir.file("tovrik/quellon.mp3").string()), std::string::npos) << printed;
    EXPECT_NE(printed.find("94 glyph meshes in " + dir.file("tovrik/meshes/font").string()), std::string::npos)
        << printed;
}

// Five minutes and more, stereo at 44.1 kHz. The kick lives under 65 Hz
// (spectrum values 3 to 6 of 10.8 Hz each): in a groove section that band is
// strong just after each beat and faded by the next one (about four times as
// strong); in the breakdowns, which have no kick, it does not pulse.
void expectFiveMinutesOfMusicWithSections(const std::string& mp3) {
    std::string error;
    const auto music = platform::Music::create(bytesOf(mp3), true, error);
    ASSERT_NE(music, nullptr) << error;
    EXPECT_EQ(music->channels(), 2);
    EXPECT_EQ(music->sampleRate(), 44100);
    EXPECT_GE(music->lengthMs(), 301000u);
    EXPECT_LE(music->lengthMs(), 306000u);

    music->play();
    std::vector<float> values(8);
    const auto lowBand = [&](uint32_t ms) {
        music->setPositionMs(ms);
        music->spectrum(values.data(), static_cast<int>(values.size()), 0);
        return std::accumulate(values.begin() + 3, values.begin() + 7, 0.0f);
    };
    const auto pulse = [&](const char* name) {
        const auto sections = tools::musicSections();
        const auto section = std::find_if(sections.begin(), sections.end(),
                                          [name](const tools::MusicSection& s) { return std::string(s.name) == name; });
        if (section == sections.end()) {
            ADD_FAILURE() << "no section " << name;
            return 0.0f;
        }
        const auto start = static_cast<uint32_t>(section->firstBar * tools::kMusicBarSeconds * 1000.0) + 4000;
        float onBeat = 0.0f, offBeat = 0.0f;
        for (uint32_t beatMs = start; beatMs < start + 4000; beatMs += 500) {
            onBeat += lowBand(beatMs + 100);
            offBeat += lowBand(beatMs + 480);
        }
        return onBeat / std::max(offBeat, 1e-6f);
    };
    for (const char* groove : {"groove", "drive", "peak"}) EXPECT_GT(pulse(groove), 2.5f) << groove;
    for (const char* calm : {"breakdown", "second breakdown"}) EXPECT_LT(pulse(calm), 1.6f) << calm;
}

// The whole generator runs twice (it takes seconds, so once per check would
// be too slow): both trees must hold the same bytes.
TEST(GenerateCommand, WritesEveryAssetAndTheSameBytesOnEveryRun) {
    TempDir first, second;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = tools::runGenerateCommand({first.path().string()});
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(tools::runGenerateCommand({second.path().string()}), 0);
    testing::internal::GetCapturedStdout();

    {
        SCOPED_TRACE("named files");
        expectEveryFileTheDemoAsksForByName(first, printed);
    }
    {
        SCOPED_TRACE("music");
        expectFiveMinutesOfMusicWithSections(first.read("tovrik/quellon.mp3"));
    }
    const auto one = filesUnder(first), other = filesUnder(second);
    ASSERT_EQ(one.size(), other.size());
    for (const auto& [name, bytes] : one) {
        ASSERT_TRUE(other.count(name)) << name;
        EXPECT_TRUE(other.at(name) == bytes) << name << " differs between runs";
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
