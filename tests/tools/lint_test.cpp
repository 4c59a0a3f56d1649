// `demotool lint` run as the real program: a demo directory with several
// independent faults gets each of them on a line of its own, the bundled
// demo is clean, and a bad command line is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_bytes.h"
#include "tests/support/demo_dir.h"
#include "tests/support/png_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/glyph_meshes.h"
#include "tools/lwo_writer.h"

namespace {

using testing_support::runProgram;
using testing_support::shellQuote;
using testing_support::TempDir;

// DEMOTOOL_BINARY is a path fixed at build time, and the command line goes through a shell, which
// is why callers quote paths with shellQuote.
testing_support::ProgramRun lint(const std::string& arguments) {
    return runProgram(std::string(DEMOTOOL_BINARY) + " lint " + arguments);
}

// Splits on newlines; a final newline adds no empty last line, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A layer effect whose script declares every variable the kind reads; a
// line of it naming `omit` is left out.
std::string layerEffect(const std::string& extraLines, const std::string& omit = "") {
    const std::string lines[] = {
        "int numLayers = 1;",
        "int clearScreen = 1;",
        "vec3 cameraPos = vec3(0, 0, 1);",
        "vec3 cameraLookAt;",
        "vec3 layerPos[1];",
        "vec3 layerScale[1] = vec3(1, 1, 1);",
        "vec3 layerRot[1];",
        "vec3 layerBL[1];",
        "vec3 layerBR[1];",
        "vec3 layerTL[1];",
        "vec3 layerTR[1];",
        "int layerBlendMode[1];",
        "vec3 layerColor[1];",
        "float layerAlpha[1];",
        "int layerClear[1];",
        "int layer3D[1];",
        "texture layerTexture = textureLoad(\"square.png\");",
    };
    // The first line gives the effect's kind, here layer.
    std::string script = "code = layer\n";
    for (const std::string& line : lines)
        if (omit.empty() || line.find(omit) == std::string::npos) script += line + "\n";
    // Extra lines come after the declarations.
    return script + extraLines;
}

void writeImage(const TempDir& dir, const std::string& name, int width, int height) {
    // Every one of the width * height * 4 bytes is 200.
    testing_support::PngImage image{width, height, std::vector<unsigned char>(width * height * 4, 200)};
    ASSERT_TRUE(testing_support::writePng(dir.file(name), image));
}

// The player always loads the text effect's letters: one triangle each.
void writeGlyphMeshes(const TempDir& dir) {
    // Three points and one triangle through them.
    const tools::TriangleMesh triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    std::string error;
    const std::vector<unsigned char> bytes = tools::encodeLwo2(triangle, "glyph", error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Every code of every glyph set gets its own file, all holding the same bytes.
    for (const tools::GlyphSet& set : tools::kGlyphSets)
        for (int code = tools::kFirstGlyphCode; code <= tools::kLastGlyphCode; ++code)
            dir.write(tools::glyphFileName(set.filePrefix, code), bytes);
}

// A "datapack.dat" of every plain file in dir but `leftOut`, plus `extra`.
void writePack(const TempDir& dir, const std::string& leftOut, const std::string& extra) {
    // The extra entry exists only in the pack, with no file behind it, so the lint can report it
    // as read by nothing.
    std::vector<std::pair<std::string, std::string>> entries{{extra, "nobody asks"}};
    // Names are relative to dir and written with forward slashes, so files in subdirectories match
    // the names the demo asks for.
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string name = std::filesystem::relative(file.path(), dir.path()).generic_string();
        if (file.is_regular_file() && name != leftOut) entries.emplace_back(name, dir.read(name));
    }
    dir.write("datapack.dat", testing_support::archiveBytes(entries));
}

TEST(Lint, FindsEveryFaultOfABrokenDemoOnALineOfItsOwn) {
    TempDir dir;
    // File names stay clear of the letters of the timeline keys (in, out, end, ...).
    testing_support::writeTestDemo(dir,
                                   "name=pictures.fx start=0 end=10\n"
                                   "name=broken.fx start=0 end=10\n"
                                   "name=stranger.fx start=0 end=10\n"
                                   "name=partial.fx start=0 end=10\n"
                                   "name=pictures.fx start=20 end=10\n"
                                   "name=pictures.fx start=300 end=305\n");
    writeGlyphMeshes(dir);
    writeImage(dir, "square.png", 4, 4);
    writeImage(dir, "odd.png", 3, 5);
    dir.write("pictures.fx", layerEffect("texture more = textureLoad(\"missing.png\");\n"
                                         "texture odd = textureLoad(\"odd.png\");\n"));
    dir.write("broken.fx", "code = layer\nfloat a = 1; float b = nosuch;\n");
    dir.write("stranger.fx", "code = weird\nfloat a = 1;\n");
    // The same layer script with its layer3D declaration left out.
    dir.write("partial.fx", layerEffect("", "layer3D"));
    // The pack lacks timeline.txt and carries the unused.txt entry that no file backs.
    writePack(dir, "timeline.txt", "unused.txt");

    struct Fault {
        const char* what;
        const char* line;
    };
    const Fault faults[] = {
        {"a missing image", "missing.png: file not found (read for pictures.fx)"},
        {"a script error, mid-line", "broken.fx:2:24: Variable named nosuch not found."},
        {"an unknown kind", "stranger.fx:1: unknown effect kind \"weird\"; the timeline line is skipped"},
        {"a missing variable", "partial.fx: missing variable int layer3D"},
        {"a line ending before it starts",
         "timeline.txt:5: ends at 10 s, not after its start at 20 s: pictures.fx never plays"},
        {"a line past 301 s", "timeline.txt:6: runs from 300 to 305 s, outside the demo's 0 - 301 s"},
        {"a non-power-of-two image", "odd.png: image of 3 x 5 pixels: its sides are not powers of two"},
        {"a file the pack lacks", "datapack.dat: lacks timeline.txt, which the demo reads"},
        {"a pack entry nothing reads", "datapack.dat: entry unused.txt is read by nothing"},
    };
    // Status 1 means faults were found; 2 is kept for a bad command line.
    const auto run = lint(shellQuote(dir.path().string()));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    // Counting in a multiset requires each fault on exactly one line, so a fault reported twice
    // also fails.
    const std::multiset<std::string> found(lines.begin(), lines.end());
    for (const Fault& fault : faults)
        EXPECT_EQ(found.count(fault.line), 1u) << fault.what << ": " << fault.line << "\nin:\n" << run.output;
    ASSERT_FALSE(lines.empty());
    // Nine faults across the six timeline lines.
    EXPECT_EQ(lines.back(), "lint: 9 problems in 6 effects");
    // One line per fault plus the summary, so no unexpected line can slip in.
    EXPECT_EQ(lines.size(), std::size(faults) + 1) << run.output;
}

TEST(Lint, TheBundledDemoIsClean) {
    // The bundled demo sits in a "demo" directory next to the player binary.
    const std::filesystem::path demo = std::filesystem::path(DEMOPLAYER_BINARY).parent_path() / "demo";
    const auto run = lint(shellQuote(demo.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(linesOf(run.output).back(), "lint: clean, 30 effects") << run.output;
}

TEST(Lint, RefusesABadCommandLine) {
    TempDir dir;
    dir.write("file.txt", "not a directory");
    // No argument, a plain file, a path that does not exist and two directories: each must be
    // refused with status 2 and the usage text.
    for (const std::string& arguments : {std::string(), shellQuote(dir.file("file.txt").string()),
                                         shellQuote(dir.file("nowhere").string()), std::string(". .")}) {
        const auto run = lint(arguments);
        EXPECT_EQ(run.status, 2) << "lint " << arguments << ":\n" << run.output;
        EXPECT_NE(run.output.find("usage: demotool lint DIR"), std::string::npos) << run.output;
    }
}

}  // namespace
