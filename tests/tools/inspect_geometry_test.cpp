// demotool mesh and demotool curve, run in process.
#include "tools/inspect_geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/message.h"
#include "tests/support/command_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

using testing_support::CommandRun;

// Forwards to the shared helper, which runs a command function in this process and returns its
// exit status together with the text it wrote to standard output and standard error, read here as
// status, out and err.
CommandRun run(int (*command)(const std::vector<std::string>&), const std::vector<std::string>& args) {
    return testing_support::runCommand(command, args);
}

// Appends v big-endian, most significant byte first: shifts of 24, 16, 8 and 0 turn 48 into the
// bytes 00 00 00 30.
void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// A unit square in the x-y plane as one quad, with its bounding box.
std::vector<unsigned char> squareLwo() {
    // The chunks are built apart from the header so that their total length is known when the FORM
    // size is written.
    std::vector<unsigned char> chunks;
    auto tag = [&](const char* t) { chunks.insert(chunks.end(), t, t + 4); };
    tag("PNTS");
    // 48 bytes is four points of three floats at four bytes each.
    putU32(chunks, 48);
    // Each float's bit pattern is written big-endian, giving the corners (0,0,0), (1,0,0), (1,1,0)
    // and (0,1,0) in turn around the square.
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        putU32(chunks, std::bit_cast<uint32_t>(v));
    tag("POLS");
    // 14 bytes is the four-byte FACE tag plus ten bytes of polygon data.
    putU32(chunks, 14);
    tag("FACE");
    // A two-byte vertex count of 4, then the two-byte indices 0, 1, 2 and 3.
    for (unsigned char b : {0, 4, 0, 0, 0, 1, 0, 2, 0, 3}) chunks.push_back(b);
    tag("BBOX");
    // Six floats at four bytes each: the low corner, then the high corner.
    putU32(chunks, 24);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f}) putU32(chunks, std::bit_cast<uint32_t>(v));
    std::vector<unsigned char> file = {'F', 'O', 'R', 'M'};
    // The FORM size counts the four-byte LWO2 tag and the chunks, but not the FORM tag or this
    // size word.
    putU32(file, static_cast<uint32_t>(chunks.size() + 4));
    file.insert(file.end(), {'L', 'W', 'O', '2'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

class InspectGeometry : public ::testing::Test {
protected:
    // The data pack is reset both before and after each test, so no pack state carries from one
    // test into the next.
    void SetUp() override { resetDataPack(); }
    void TearDown() override {
        resetDataPack();
        platform::setMessagesHeadless(false);
    }
    // dir is declared before cwd, so the directory exists when cwd enters it, and cwd leaves it
    // before dir is destroyed, since members are destroyed in reverse order.
    TempDir dir;
    ScopedCwd cwd{dir.path()};
};

// The expected output shows the one quad coming out as two triangles over its four vertices, each
// vertex with a +z normal and a uv equal to its x and y.
TEST_F(InspectGeometry, MeshPrintsCountsBoundsAndVertices) {
    dir.write("square.lwo", squareLwo());
    const CommandRun result = run(runMeshCommand, {"square.lwo"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "mesh square.lwo\n"
              "vertices 4\n"
              "triangles 2\n"
              "bounds 0.000000 0.000000 0.000000 1.000000 1.000000 0.000000\n"
              "vertex 0 position 0.000000 0.000000 0.000000 normal 0.000000 0.000000 1.000000 uv 0.000000 0.000000\n"
              "vertex 1 position 1.000000 0.000000 0.000000 normal 0.000000 0.000000 1.000000 uv 1.000000 0.000000\n"
              "vertex 2 position 1.000000 1.000000 0.000000 normal 0.000000 0.000000 1.000000 uv 1.000000 1.000000\n"
              "vertex 3 position 0.000000 1.000000 0.000000 normal 0.000000 0.000000 1.000000 uv 0.000000 1.000000\n");
}

TEST_F(InspectGeometry, CurvePrintsSamplesPerTime) {
    // Four keys, one per line, each of five comma-separated numbers.
    dir.write("line.crv", "0, 0, 0, 0, 0\n1, 0, 1, 0, 0\n2, 0, 2, 0, 0\n3, 0, 3, 0, 0\n");
    // Each number after the file name is one time to sample, and each time gets its own "t" line,
    // in the order given.
    const CommandRun result = run(runCurveCommand, {"line.crv", "1.5", "0.25"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "curve line.crv\n"
              "keys 4 closed 0 timeAsX 0\n"
              "t 1.500000 at 1.500000 0.000000 0.000000 tangent 1.000000 0.000000 0.000000 "
              "point 2.500000 0.000000 0.000000\n"
              "t 0.250000 at 1.000000 0.000000 0.000000 tangent 0.000000 0.000000 0.000000 "
              "point 1.250000 0.000000 0.000000\n");
}

// errPart only has to appear somewhere in stderr, so a message may carry more text around it.
struct ErrorCase {
    const char* name;
    int (*command)(const std::vector<std::string>&);
    std::vector<std::string> args;
    const char* errPart;
};

TEST_F(InspectGeometry, ErrorsGoToStderrWithStatusOne) {
    dir.write("square.lwo", squareLwo());
    dir.write("notmesh.lwo", "hello");
    dir.write("line.crv", "0, 0, 0, 0, 0\n1, 0, 1, 0, 0\n2, 0, 2, 0, 0\n3, 0, 3, 0, 0\n");
    // A single number on one line is read as a curve with no keys.
    dir.write("empty.crv", "1\n");
    const ErrorCase cases[] = {
        {"mesh without file", runMeshCommand, {}, "usage: demotool mesh"},
        {"mesh with two files", runMeshCommand, {"square.lwo", "square.lwo"}, "usage: demotool mesh"},
        {"missing mesh", runMeshCommand, {"missing.lwo"}, "missing.lwo"},
        {"not a mesh", runMeshCommand, {"notmesh.lwo"}, "Mesh file notmesh.lwo is not an LWO2 object."},
        {"curve without file", runCurveCommand, {}, "usage: demotool curve"},
        {"time not a number", runCurveCommand, {"line.crv", "1.5x"}, "1.5x is not a number"},
        {"missing curve", runCurveCommand, {"missing.crv", "1"}, "missing.crv"},
        {"curve without keys", runCurveCommand, {"empty.crv", "1"}, "Curve file empty.crv holds no keys."},
    };
    for (const ErrorCase& c : cases) {
        // Labels any failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        const CommandRun result = run(c.command, c.args);
        EXPECT_EQ(result.status, 1);
        // A failing command must print nothing to stdout, not even its header line.
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
    }
}

}  // namespace
