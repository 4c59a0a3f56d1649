// A demo packed and played end to end: a directory laid out like the bundled
// demo runs once with "makefilelist 1", `demotool pack` turns the list into
// "datapack.dat", and the pack alone, in a directory of its own, plays the
// same frames as the loose files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/glyph_meshes.h"
#include "tools/mp3_encoder.h"
#include "tools/procedural_images.h"
#include "tools/procedural_meshes.h"

namespace {

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

// Two seconds of an A minor chord: the real track is five minutes long.
std::vector<unsigned char> shortTrack() {
    const int rate = 44100;
    std::vector<int16_t> samples(static_cast<size_t>(2 * rate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 0.0;
        for (double hz : {220.0, 261.63, 329.63}) value += std::sin(2.0 * M_PI * hz * t);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(6000.0 * value);
    }
    return tools::encodeMp3(samples, 2, rate, 128);
}

void writeMesh(const TempDir& dir, const std::string& name, const tools::TriangleMesh& mesh) {
    std::string error;
    const std::vector<unsigned char> bytes = tools::encodeLwo2(mesh, "mesh", error);
    ASSERT_FALSE(bytes.empty()) << name << ": " << error;
    dir.write(name, bytes);
}

// The bundled demo's text sources (the config set to write the file list)
// and its generated assets, made by the generator's own functions, with a
// short track in place of the long one.
void writeBundledLikeDemo(const TempDir& dir) {
    const std::filesystem::path source = std::filesystem::path(DEMOPLAYER_SOURCE_DIR) / "demo";
    std::filesystem::copy(source, dir.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir.file("CMakeLists.txt"));
    std::string config = dir.read("tovrik/demo.cfg");
    const size_t key = config.find("makefilelist 0");
    ASSERT_NE(key, std::string::npos) << "the bundled config names makefilelist";
    config.replace(key, 14, "makefilelist 1");
    dir.write("tovrik/demo.cfg", config);

    dir.write("tovrik/quellon.mp3", shortTrack());
    for (const tools::GlyphSet& set : tools::kGlyphSets) {
        std::string error;
        const auto face = platform::OutlineFace::open(set.fontPattern, error);
        ASSERT_TRUE(face) << error;
        const float capHeight = tools::capitalHeight(*face);
        for (int code = tools::kFirstGlyphCode; code <= tools::kLastGlyphCode; ++code)
            writeMesh(dir, tools::glyphFileName(set.filePrefix, code),
                      tools::glyphMesh(*face, static_cast<unsigned char>(code), capHeight));
    }
    for (const tools::NamedMesh& model : tools::demoModelMeshes()) writeMesh(dir, model.fileName, model.mesh);
    std::vector<tools::EncodedImage> images;
    std::string error;
    ASSERT_TRUE(tools::paintDemoImages(images, error)) << error;
    for (const tools::EncodedImage& image : images) dir.write(image.fileName, image.bytes);
}

testing_support::ProgramRun play(const TempDir& dir, const std::string& arguments) {
    return testing_support::runPlayer(dir.path(), arguments);
}

// Every file of a frame directory, by name.
std::map<std::string, std::string> framesIn(const TempDir& dir, const std::string& sub) {
    std::map<std::string, std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(sub)))
        frames[entry.path().filename().string()] = dir.read(sub + "/" + entry.path().filename().string());
    return frames;
}

TEST(PackAndPlay, ThePackAlonePlaysTheSameFrames) {
    TempDir loose;
    writeBundledLikeDemo(loose);
    if (HasFatalFailure()) return;

    const auto check = play(loose, "--check");
    ASSERT_EQ(check.status, 0) << check.output;
    const std::string list = loose.read("datapack.txt");
    EXPECT_EQ(list.rfind("demo.vtl\ntovrik/demo.cfg\n", 0), 0u) << list;
    EXPECT_NE(list.find("./tovrik/quellon.mp3\n"), std::string::npos) << list;

    const auto packed = runProgram("cd " + shellQuote(loose.path().string()) + " && " + DEMOTOOL_BINARY +
                                   " pack datapack.txt datapack.dat");
    ASSERT_EQ(packed.status, 0) << packed.output;

    TempDir alone;
    std::filesystem::copy_file(loose.file("datapack.dat"), alone.file("datapack.dat"));

    const std::string capture = " --capture-rate 10 --from 0 --to 0.5";
    const auto fromFiles = play(loose, "--capture " + shellQuote(loose.file("frames").string()) + capture);
    ASSERT_EQ(fromFiles.status, 0) << fromFiles.output;
    const auto fromPack = play(alone, "--capture " + shellQuote(alone.file("frames").string()) + capture);
    ASSERT_EQ(fromPack.status, 0) << fromPack.output;
    EXPECT_EQ(fromPack.output.find("not found"), std::string::npos) << fromPack.output;

    const auto expected = framesIn(loose, "frames"), seen = framesIn(alone, "frames");
    EXPECT_EQ(expected.size(), 5u);
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(seen.count(name)) << name;
        EXPECT_TRUE(seen.at(name) == bytes) << name << " differs";
    }
}

}  // namespace
