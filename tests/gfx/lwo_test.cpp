/*
 * Tests the LWO2 mesh loader. Lwo2Writer builds small big-endian files in memory, and
 * LwoTest::parse passes them to parseLwo2Mesh; one test instead writes a file to a temporary
 * directory and reads it with loadMesh. A message hook installed in SetUp collects user-facing
 * messages, and parseLogged turns on the debug log and captures stderr so tests can count log
 * lines. The tests cover chunk walking and padding, polygon splitting, index checks, cut-off
 * chunks, texture coordinates from the bounding box and projection, area-weighted normals and the
 * starting values of each vertex. Two robustness tests parse every prefix of a rich file and
 * thousands of altered files, and require only that every triangle corner stays inside the vertex
 * array.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "gfx/lwo_loader.h"
#include "platform/debug_log.h"
#include "platform/message.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Polygon = std::vector<uint16_t>;

// Writes the most significant byte first, so 0x01020304 becomes 01 02 03 04, which is the
// big-endian order LWO2 uses.
void putU32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void putU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}
// Stores the float's raw IEEE bits through the big-endian integer writer, so the parser sees the
// exact value and tests can compare positions with zero tolerance.
void putF32(Bytes& out, float v) {
    putU32(out, std::bit_cast<uint32_t>(v));
}
// Copies exactly four characters and no terminator, so every tag passed in must have at least four
// characters.
void putTag(Bytes& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

// Builds small LWO2 files chunk by chunk (big-endian, pad byte after odd sizes).
class Lwo2Writer {
public:
    // declaredSize may differ from the real data length so tests can describe chunks that run past
    // the end of the file. A pad byte is added only when the size is odd and matches the data. For
    // example, a one-byte DESC chunk becomes tag, size 1, the byte and a 0, which is 10 bytes.
    Lwo2Writer& chunk(const char* id, const Bytes& data, uint32_t declaredSize) {
        putTag(chunks_, id);
        putU32(chunks_, declaredSize);
        chunks_.insert(chunks_.end(), data.begin(), data.end());
        if (declaredSize % 2 == 1 && declaredSize == data.size()) chunks_.push_back(0);
        return *this;
    }
    // The usual case: the declared size is the real length, so odd chunks get their pad byte.
    Lwo2Writer& chunk(const char* id, const Bytes& data) { return chunk(id, data, static_cast<uint32_t>(data.size())); }
    Lwo2Writer& points(const std::vector<Vec3>& list) {
        Bytes data;
        for (const Vec3& p : list) {
            putF32(data, p.x);
            putF32(data, p.y);
            putF32(data, p.z);
        }
        return chunk("PNTS", data);
    }
    // Each polygon is written as a 16-bit corner count followed by 16-bit indices. flags is ORed
    // into the count, so 0xFC00 turns a count of 3 into 0xFC03 and leaves the low ten bits for the
    // count.
    Lwo2Writer& polygons(const std::vector<Polygon>& list, const char* type = "FACE", uint16_t flags = 0) {
        Bytes data;
        putTag(data, type);
        for (const Polygon& polygon : list) {
            putU16(data, static_cast<uint16_t>(polygon.size() | flags));
            for (uint16_t index : polygon) putU16(data, index);
        }
        return chunk("POLS", data);
    }
    // Six floats, min then max, which is 24 bytes.
    Lwo2Writer& box(const Vec3& min, const Vec3& max) {
        Bytes data;
        for (float v : {min.x, min.y, min.z, max.x, max.y, max.z}) putF32(data, v);
        return chunk("BBOX", data);
    }
    // "FORM", size, "LWO2", chunks; or without "FORM": size, "LWO2", chunks.
    Bytes bytes(bool form = true) const {
        Bytes out;
        if (form)
            putTag(out, "FORM");
        else
            putU32(out, static_cast<uint32_t>(chunks_.size() + 4));
        if (form) putU32(out, static_cast<uint32_t>(chunks_.size() + 4));
        putTag(out, "LWO2");
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

private:
    // All chunks appended so far, already padded, in call order.
    Bytes chunks_;
};

struct Message {
    std::string caption;
    std::string text;
};

// SetUp routes every platform message into messages. TearDown removes the hook and turns the debug
// log off so that neither leaks into later tests.
class LwoTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMessageHook([this](const std::string& caption, const std::string& text) {
            messages.push_back({caption, text});
        });
    }
    void TearDown() override {
        platform::setMessageHook(nullptr);
        platform::enableDebugLog(false);
    }

    // flip is passed straight to the loader; the normals test shows that 1 reverses vertex
    // normals.
    static bool parse(const Bytes& bytes, Mesh& mesh, const MeshProjection& projection = {}, int flip = 0,
                      const char* name = "test.lwo") {
        return parseLwo2Mesh(name, bytes.data(), bytes.size(), mesh, projection, flip);
    }

    // Parses with the debug log on and returns what it wrote.
    static std::string parseLogged(const Bytes& bytes, Mesh& mesh, const char* name = "test.lwo") {
        // The log is switched on only around this one parse, so stderr holds only what this file
        // produced.
        platform::enableDebugLog(true);
        testing::internal::CaptureStderr();
        parse(bytes, mesh, {}, 0, name);
        platform::enableDebugLog(false);
        return testing::internal::GetCapturedStderr();
    }

    std::vector<Message> messages;
};

std::vector<std::array<int32_t, 3>> cornersOf(const Mesh& mesh) {
    std::vector<std::array<int32_t, 3>> out;
    for (const MeshTriangle& t : mesh.triangles) out.push_back({t.corner[0], t.corner[1], t.corner[2]});
    return out;
}

// Searches again from at + 1 rather than after the whole match, so overlapping matches count: "aa"
// occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Every reference stays inside the mesh.
void expectConsistent(const Mesh& mesh) {
    ASSERT_EQ(mesh.vertexCount, static_cast<int32_t>(mesh.vertices.size()));
    ASSERT_EQ(mesh.triangleCount, static_cast<int32_t>(mesh.triangles.size()));
    for (const MeshTriangle& triangle : mesh.triangles) {
        EXPECT_EQ(triangle.cornerCount, 3);
        // A corner outside [0, vertexCount) would index past the vertex array, and that is the
        // fault the robustness tests look for.
        for (int32_t corner : triangle.corner) ASSERT_TRUE(corner >= 0 && corner < mesh.vertexCount);
    }
}

// Points 0 to 3 are a unit square, and 4 and 5 make one more triangle with point 3.
const std::vector<Vec3> kSixPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}, {2, 2, 0}};

// [SECTION] Chunks and polygons

TEST_F(LwoTest, QuadsSplitInTwoOtherCornerCountsAreSteppedOver) {
    // The triangle gives one face, the quad splits into {0,1,2} and {0,2,3}, and the 5-, 2-, 1-
    // and 0-corner polygons add nothing. The final triangle makes four faces. No message is
    // expected for the skipped polygons.
    const Bytes bytes = Lwo2Writer()
                            .points(kSixPoints)
                            .polygons({{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {1, 2}, {5}, {}, {3, 4, 5}})
                            .box({0, 0, 0}, {2, 2, 0})
                            .bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    expectConsistent(mesh);
    EXPECT_EQ(mesh.vertexCount, 6);
    const std::vector<std::array<int32_t, 3>> expected = {{0, 1, 2}, {0, 1, 2}, {0, 2, 3}, {3, 4, 5}};
    EXPECT_EQ(cornersOf(mesh), expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LwoTest, FlagBitsOfTheCornerCountAreIgnored) {
    // With flag bits set, the counts still read as 3 and 4, which gives 1 + 2 = 3 triangles.
    const Bytes bytes = Lwo2Writer().points(kSixPoints).polygons({{0, 1, 2}, {0, 1, 2, 3}}, "FACE", 0xFC00).bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    EXPECT_EQ(mesh.triangleCount, 3);
}

struct PolygonTypeCase {
    const char* type;
    int triangles;
};

TEST_F(LwoTest, OnlyFaceAndPatchPolygonsAreRead) {
    // The second chunk's FACE triangle always counts.
    const PolygonTypeCase cases[] = {{"FACE", 2}, {"PTCH", 2}, {"CURV", 1}, {"BONE", 1}, {"face", 1}};
    for (const PolygonTypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A later chunk must still be read after a skipped one.
        const Bytes bytes =
            Lwo2Writer().points(kSixPoints).polygons({{0, 1, 2}}, c.type).polygons({{3, 4, 5}}, "FACE").bytes();
        Mesh mesh;
        ASSERT_TRUE(parse(bytes, mesh));
        EXPECT_EQ(mesh.triangleCount, c.triangles);
        // The last triangle always comes from the second chunk, whose first corner is point 3.
        EXPECT_EQ(mesh.triangles.back().corner[0], 3);
    }
}

TEST_F(LwoTest, OddChunkSizesSkipOnePadByte) {
    // TAGS (5 bytes), DESC (1) and XYZW (3) have odd sizes and are followed by pad bytes, and ICON
    // is empty. Any wrong skip would shift the reader off PNTS or POLS, so the exact positions and
    // the single triangle show that each chunk was stepped over correctly.
    const Bytes bytes = Lwo2Writer()
                            .chunk("TAGS", {'a', 'b', 'c', 'd', 0})
                            .points({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})
                            .chunk("DESC", {'x'})
                            .chunk("ICON", {})
                            .polygons({{0, 1, 2}})
                            .chunk("XYZW", {1, 2, 3})
                            .bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    ASSERT_EQ(mesh.vertexCount, 3);
    expectVec3Near(mesh.vertices[0].position, {1, 2, 3}, 0.0f);
    expectVec3Near(mesh.vertices[2].position, {7, 8, 9}, 0.0f);
    EXPECT_EQ(mesh.triangleCount, 1);
}

// The second PNTS appends to the first, so indices in later POLS chunks are global. {3,4,5} points
// at the second layer's points and {0,4,5} mixes both layers, and both are kept as written.
TEST_F(LwoTest, LayersShareOneVertexArray) {
    const Bytes bytes = Lwo2Writer()
                            .chunk("LAYR", {0, 0, 0, 0})
                            .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                            .polygons({{0, 1, 2}})
                            .chunk("LAYR", {0, 1, 0, 0})
                            .points({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}})
                            .polygons({{3, 4, 5}, {0, 4, 5}})
                            .bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    expectConsistent(mesh);
    ASSERT_EQ(mesh.vertexCount, 6);
    expectVec3Near(mesh.vertices[3].position, {5, 0, 0}, 0.0f);
    const std::vector<std::array<int32_t, 3>> expected = {{0, 1, 2}, {3, 4, 5}, {0, 4, 5}};
    EXPECT_EQ(cornersOf(mesh), expected);
}

// bytes(false) leaves out "FORM", so the size comes first and "LWO2" is at byte 4.
TEST_F(LwoTest, HeaderWithoutFormIsAccepted) {
    const Bytes bytes = Lwo2Writer().points(kSixPoints).polygons({{0, 1, 2}}).bytes(false);
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    EXPECT_EQ(mesh.vertexCount, 6);
    EXPECT_EQ(mesh.triangleCount, 1);
}

TEST_F(LwoTest, FilesWithoutTheTagGiveTheEmptyMeshAndOneMessage) {
    Bytes wrongTag = Lwo2Writer().points(kSixPoints).bytes();
    wrongTag[11] = 'B';  // "LWOB"
    // With "FORM" in front the tag must be at byte 8, not 4.
    const Bytes formLate = {'F', 'O', 'R', 'M', 'L', 'W', 'O', '2', 'P', 'N', 'T', 'S', 0, 0, 0, 0};
    // The cases are: nothing, "FORM" alone, "LWO2" with no size before it, a wrong tag, the tag at
    // byte 4 after "FORM", and a tag cut to three bytes.
    const std::vector<Bytes> cases = {{},
                                      {'F', 'O', 'R', 'M'},
                                      {'L', 'W', 'O', '2'},
                                      wrongTag,
                                      formLate,
                                      {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O'}};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        messages.clear();
        Mesh mesh;
        // Starting from a non-empty mesh shows that failure also clears what was there before.
        mesh.vertices.resize(3);
        mesh.vertexCount = 3;
        EXPECT_FALSE(parse(cases[i], mesh, {}, 0, "bad.lwo"));
        EXPECT_EQ(mesh.vertexCount, 0);
        EXPECT_EQ(mesh.triangleCount, 0);
        EXPECT_TRUE(mesh.vertices.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Error");
        // The message names the file given to parse and ends with a line feed.
        EXPECT_EQ(messages[0].text, "Mesh file bad.lwo is not an LWO2 object.\n");
    }
}

// [SECTION] Mended files

TEST_F(LwoTest, PolygonsWithIndicesPastTheLastPointAreSkippedAndLoggedOnce) {
    // {0,1,3}, {9,9,9} and the quad with 65535 each use an index of 3 or more when only 3 points
    // exist. The whole quad goes, not just one half. Three bad polygons still give one log line
    // for the file.
    const Bytes bytes = Lwo2Writer()
                            .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                            .polygons({{0, 1, 3}, {0, 1, 2}, {0, 1, 2, 65535}, {2, 1, 0}, {9, 9, 9}})
                            .bytes();
    Mesh mesh;
    const std::string log = parseLogged(bytes, mesh, "indices.lwo");
    expectConsistent(mesh);
    const std::vector<std::array<int32_t, 3>> expected = {{0, 1, 2}, {2, 1, 0}};
    EXPECT_EQ(cornersOf(mesh), expected);
    EXPECT_EQ(occurrences(log, "Mesh: indices.lwo: polygons using points past the last of 3 skipped"), 1u) << log;
}

TEST_F(LwoTest, ChunksRunningPastTheEndAreReadUpToTheEnd) {
    Bytes pointData;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}) putF32(pointData, v);  // two points and a bit
    // A declared size of 120 with only 28 bytes present. Two whole points (24 bytes) are read, and
    // the last 4 bytes start a third point that cannot be finished.
    const Bytes bytes = Lwo2Writer().chunk("PNTS", pointData, 120).bytes();
    Mesh mesh;
    const std::string log = parseLogged(bytes, mesh, "cut.lwo");
    ASSERT_EQ(mesh.vertexCount, 2);
    expectVec3Near(mesh.vertices[1].position, {4, 5, 6}, 0.0f);
    EXPECT_EQ(occurrences(log, "Mesh: cut.lwo: file or chunk ends inside a record"), 1u) << log;
}

TEST_F(LwoTest, PolygonsCutByTheirChunkEndAreDropped) {
    Bytes pols;
    putTag(pols, "FACE");
    for (uint16_t v : {3, 0, 1, 2, 3, 0, 1}) putU16(pols, v);  // the second triangle lacks a corner
    // The POLS chunk is 4 + 14 = 18 bytes, even, so it has no pad. The PNTS after it adds a
    // seventh point only if the reader continues at the next chunk.
    const Bytes bytes = Lwo2Writer().points(kSixPoints).chunk("POLS", pols).points({{9, 9, 9}}).bytes();
    Mesh mesh;
    const std::string log = parseLogged(bytes, mesh, "cutpols.lwo");
    EXPECT_EQ(mesh.triangleCount, 1);
    EXPECT_EQ(mesh.vertexCount, 7);  // the walk goes on after the damaged chunk
    EXPECT_EQ(occurrences(log, "cutpols.lwo: file or chunk ends inside a record"), 1u) << log;
}

TEST_F(LwoTest, WithoutBboxThePointsOwnBoundsAreUsed) {
    // The bounds come from the points: min (2,3,0), max (4,7,0). Point (3,5,0) maps to ((3-2)/2,
    // (5-3)/4) = (0.5, 0.5), and z stays 0 because its extent is 0.
    const Bytes bytes = Lwo2Writer().points({{2, 3, 0}, {4, 7, 0}, {3, 5, 0}}).polygons({{0, 1, 2}}).bytes();
    Mesh mesh;
    const std::string log = parseLogged(bytes, mesh, "nobox.lwo");
    expectVec3Near(mesh.vertices[0].texCoord[0], {0, 0, 0});
    expectVec3Near(mesh.vertices[1].texCoord[0], {1, 1, 0});
    expectVec3Near(mesh.vertices[2].texCoord[0], {0.5f, 0.5f, 0});
    EXPECT_EQ(occurrences(log, "Mesh: nobox.lwo: no BBOX chunk"), 1u) << log;

    // A box too short to hold six floats counts as none.
    Mesh shortBox;
    // 12 bytes hold only three floats. Point (4,7,0) is the max of the points' own bounds and so
    // maps to (1,1).
    const Bytes shortBytes = Lwo2Writer().points({{2, 3, 0}, {4, 7, 0}}).chunk("BBOX", Bytes(12, 0)).bytes();
    const std::string shortLog = parseLogged(shortBytes, shortBox, "shortbox.lwo");
    expectVec3Near(shortBox.vertices[1].texCoord[0], {1, 1, 0});
    EXPECT_EQ(occurrences(shortLog, "no BBOX chunk"), 1u) << shortLog;
}

TEST_F(LwoTest, FlatBoxesGiveZeroInsteadOfDividingByZero) {
    // All points on one vertical line: extent x and z are 0.
    const Bytes bytes = Lwo2Writer().points({{1, 0, 0}, {1, 2, 0}}).box({1, 0, 0}, {1, 2, 0}).bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    expectVec3Near(mesh.vertices[1].texCoord[0], {0, 1, 0}, 0.0f);
}

// [SECTION] Texture coordinates and normals

TEST_F(LwoTest, CubeCornerMapsToTwoThirds) {
    std::vector<Vec3> corners;
    // Bit 0, 1 and 2 of i choose +1 or -1 for x, y and z, so point 0 is (-1,-1,-1) and point 7 is
    // (1,1,1).
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    const Bytes bytes = Lwo2Writer().points(corners).box({-1, -1, -1}, {1, 1, 1}).bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    // With the default projection the far corner (1,1,1) is expected at two thirds on both axes,
    // while the near corner maps to the origin.
    expectVec3Near(mesh.vertices[7].texCoord[0], {2.0f / 3.0f, 2.0f / 3.0f, 0});
    expectVec3Near(mesh.vertices[0].texCoord[0], {0, 0, 0});
}

TEST_F(LwoTest, ProjectionAxesAndOffset) {
    // Against this box the point normalises to (0.25, 1, 0), which the default projection returns
    // as (u, v) unchanged.
    const Bytes bytes = Lwo2Writer().points({{1, 2, 0}}).box({0, 0, 0}, {4, 2, 0}).bytes();
    struct Case {
        MeshProjection projection;
        float u, v;
    };
    const Case cases[] = {
        {{}, 0.25f, 1.0f},
        {{{0, 1, 0}, {1, 0, 0}, {0.5f, 0.25f, 9.0f}}, 1.5f, 0.5f},
        {{{2, 0, 0}, {1, 1, 0}, {-1, 0, 0}}, -0.5f, 1.25f},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        ASSERT_TRUE(parse(bytes, mesh, c.projection));
        EXPECT_FLOAT_EQ(mesh.vertices[0].texCoord[0].x, c.u);
        EXPECT_FLOAT_EQ(mesh.vertices[0].texCoord[0].y, c.v);
        EXPECT_EQ(mesh.vertices[0].texCoord[0].z, 0.0f);
    }
}

TEST_F(LwoTest, NormalsAreAreaWeightedAndFollowTheWinding) {
    // Triangle A (area 2) faces +z, triangle B (area 0.5) faces +y; they share
    // vertex 0. Vertex 5 is used by nothing.
    const Bytes bytes = Lwo2Writer()
                            .points({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}, {3, 3, 3}})
                            .polygons({{0, 1, 2}, {0, 3, 4}})
                            .bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    expectVec3Near(mesh.triangles[0].faceNormal, {0, 0, 1});
    expectVec3Near(mesh.triangles[1].faceNormal, {0, 1, 0});
    // Vertex 0 sums 2 * (0,0,1) + 0.5 * (0,1,0) = (0, 0.5, 2), which points the same way as (0, 1,
    // 4) once normalised.
    Vec3 weighted{0, 1, 4};
    normalize(weighted);
    expectVec3Near(mesh.vertices[0].normal, weighted);
    expectVec3Near(mesh.vertices[1].normal, {0, 0, 1});
    // An unused vertex keeps an exact zero normal, not a normalised zero vector that would be NaN.
    expectVec3Near(mesh.vertices[5].normal, {0, 0, 0}, 0.0f);

    Mesh flipped;
    // flip 1 negates the vertex normals, but the face normals still follow the stored winding.
    ASSERT_TRUE(parse(bytes, flipped, {}, 1));
    expectVec3Near(flipped.vertices[1].normal, {0, 0, -1});
    expectVec3Near(flipped.triangles[0].faceNormal, {0, 0, 1});  // face normals keep the winding
}

TEST_F(LwoTest, DegeneratePolygonHasNoNormal) {
    // Two equal corners give a zero cross product, and both normals are expected to be exactly
    // zero rather than NaN.
    const Bytes bytes = Lwo2Writer().points(kSixPoints).polygons({{0, 0, 1}}).bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    expectVec3Near(mesh.vertices[0].normal, {0, 0, 0}, 0.0f);
    expectVec3Near(mesh.triangles[0].faceNormal, {0, 0, 0}, 0.0f);
}

TEST_F(LwoTest, VerticesStartWithTheDocumentedValuesInExactArrays) {
    const Bytes bytes = Lwo2Writer().points(kSixPoints).polygons({{0, 1, 2, 3}, {3, 4, 5}}).bytes();
    Mesh mesh;
    ASSERT_TRUE(parse(bytes, mesh));
    // Equal capacity and size show that both arrays were sized exactly, with no spare growth room.
    EXPECT_EQ(mesh.vertices.capacity(), mesh.vertices.size());
    EXPECT_EQ(mesh.triangles.capacity(), mesh.triangles.size());
    for (const MeshVertex& vertex : mesh.vertices) {
        expectVec3Near(vertex.basePosition, vertex.position, 0.0f);
        expectVec3Near(vertex.tangent, {1, 0, 0}, 0.0f);
        expectVec3Near(vertex.colour, {1, 1, 1}, 0.0f);
        for (int set = 1; set < 4; ++set) expectVec3Near(vertex.texCoord[set], {0, 0, 0}, 0.0f);
        EXPECT_EQ(vertex.seamFlags, 0);
    }
}

TEST_F(LwoTest, LoadMeshReadsThroughTheDataPack) {
    // TempDir and ScopedCwd make the file visible from the working directory. resetDataPack runs
    // before and after so that pack state from other tests cannot affect this one.
    testing_support::TempDir dir;
    testing_support::ScopedCwd cwd(dir.path());
    resetDataPack();
    dir.write("tri.lwo", Lwo2Writer().points(kSixPoints).polygons({{0, 1, 2}}).box({0, 0, 0}, {2, 2, 0}).bytes());
    Mesh mesh;
    ASSERT_TRUE(loadMesh("tri.lwo", mesh));
    EXPECT_EQ(mesh.vertexCount, 6);
    EXPECT_EQ(mesh.triangleCount, 1);

    EXPECT_FALSE(loadMesh("missing.lwo", mesh));
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_TRUE(mesh.triangles.empty());
    // Only one message appears, so after the data pack reports the missing file the loader adds no
    // "not an LWO2" message of its own.
    ASSERT_EQ(messages.size(), 1u);  // the data pack's message only
    EXPECT_NE(messages[0].text.find("missing.lwo"), std::string::npos);
    resetDataPack();
}

// [SECTION] Robustness

Bytes richFile() {
    // Triangle counts: 1 + 2 + 0 (the 5-gon) + 1 from FACE, then 1 + 2 from PTCH, which is 7. The
    // points total 6 + 3 = 9. TAGS and VMAP have odd sizes, so the file also contains pad bytes.
    return Lwo2Writer()
        .chunk("TAGS", {'a', 'b', 'c'})
        .chunk("LAYR", {0, 0, 0, 0})
        .points(kSixPoints)
        .box({0, 0, 0}, {2, 2, 0})
        .polygons({{0, 1, 2}, {0, 1, 2, 3}, {1, 2, 3, 4, 5}, {3, 4, 5}})
        .chunk("PTAG", {'S', 'U', 'R', 'F', 0, 0, 0, 1})
        .points({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}})
        .polygons({{6, 7, 8}, {0, 7, 8, 2}}, "PTCH")
        .chunk("VMAP", {'T', 'X', 'U', 'V', 0, 2, 'x', 0, 0})
        .bytes();
}

TEST_F(LwoTest, EveryTruncationOfAValidFileLoadsSafely) {
    const Bytes full = richFile();
    Mesh complete;
    ASSERT_TRUE(parse(full, complete));
    EXPECT_EQ(complete.vertexCount, 9);
    EXPECT_EQ(complete.triangleCount, 7);
    // The test takes every prefix from empty to the whole file. parse's result is ignored; only
    // the mesh's own consistency is checked, and no prefix may give more points than the full
    // file.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        Mesh mesh;
        parse(prefix, mesh);
        expectConsistent(mesh);
        EXPECT_LE(mesh.vertexCount, complete.vertexCount);
    }
}

TEST_F(LwoTest, RandomBytesLoadSafely) {
    // A fixed seed makes every round reproducible from its number.
    std::mt19937 random(987654321);
    std::uniform_int_distribution<int> byte(0, 255);
    const Bytes base = richFile();
    // Changes start at byte 12, so FORM, size and "LWO2" stay valid and the chunk walk is always
    // reached.
    std::uniform_int_distribution<size_t> position(12, base.size() - 1);
    const char* ids[] = {"PNTS", "POLS", "BBOX", "FACE", "PTCH", "TAGS"};
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes;
        if (round % 3 == 0) {
            // A valid file with a few bytes changed (sizes, counts, indices).
            bytes = base;
            // Rounds that are multiples of 3 change between 1 and 5 bytes of the rich file.
            const int changes = 1 + round % 5;
            for (int i = 0; i < changes; ++i) bytes[position(random)] = static_cast<unsigned char>(byte(random));
        } else {
            // A valid header followed by random chunks of known and unknown kinds.
            putTag(bytes, "FORM");
            // The FORM size is 0 here, unlike in files from Lwo2Writer.
            putU32(bytes, 0);
            putTag(bytes, "LWO2");
            const int chunks = round % 6;
            for (int c = 0; c < chunks; ++c) {
                putTag(bytes, ids[byte(random) % 6]);
                const uint32_t size = static_cast<uint32_t>(byte(random) % 64);
                // About one chunk in sixteen declares a size 1000 times its data, so it runs past
                // the end of the file.
                putU32(bytes, byte(random) < 16 ? size * 1000 : size);
                // The extra "FACE" tag is not counted in the size, so the declared size and the
                // real bytes do not line up.
                if (byte(random) < 128) putTag(bytes, "FACE");
                // Values 0 to 7 make many random corner indices fall on real points, so the checks
                // reach triangle building.
                for (uint32_t i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(byte(random) % 8));
            }
            const int tail = byte(random) % 12;
            for (int i = 0; i < tail; ++i) bytes.push_back(static_cast<unsigned char>(byte(random)));
        }
        Mesh mesh;
        parse(bytes, mesh);
        expectConsistent(mesh);
        // expectConsistent's ASSERTs return only from the helper, so this check stops the loop and
        // reports the round.
        if (HasFatalFailure()) FAIL() << "round " << round;
    }
}

}  // namespace
