// The LWO2 writer: its files read back through our own loader and through an
// independent reader (assimp's command-line tool) to the same points and
// triangles, its chunks are laid out as the format wants, and meshes it
// cannot write are refused.
#include "tools/lwo_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gfx/lwo_loader.h"
#include "platform/debug_log.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/procedural_meshes.h"

namespace {

using testing_support::TempDir;
using tools::TriangleMesh;

// A box with corners off the origin and unequal sides, so a swapped or
// mirrored axis shows.
TriangleMesh box() {
    // Bits 0, 1 and 2 of i choose the x, y and z side, so corner 0 is (-0.5, -1, -1) and corner 7
    // is (1.5, 2, 0.25).
    TriangleMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.points.push_back({(i & 1) ? 1.5f : -0.5f, (i & 2) ? 2.0f : -1.0f, (i & 4) ? 0.25f : -1.0f});
    // Six quads, one per face, each split into two triangles that share its first corner, giving
    // 12 triangles.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.triangles.push_back({q[0], q[1], q[2]});
        mesh.triangles.push_back({q[0], q[2], q[3]});
    }
    return mesh;
}

// Big-endian, as the format stores its words.
uint32_t readU32(const std::vector<unsigned char>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
}

// The four characters of a chunk tag starting at at.
std::string tagAt(const std::vector<unsigned char>& bytes, size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// Our loader, with its debug notes captured: a well-made file needs no mending.
struct Loaded {
    bool ok = false;
    Mesh mesh;
    // Whatever the loader wrote to stderr with debug logging on; empty means it reported nothing
    // to repair.
    std::string notes;
};

Loaded loadWithOurReader(const std::vector<unsigned char>& bytes) {
    Loaded loaded;
    // Debug logging is on only around the parse, so notes hold this parse's messages alone.
    platform::enableDebugLog(true);
    testing::internal::CaptureStderr();
    // The bytes are parsed from memory; the file name is only passed along with them.
    loaded.ok = parseLwo2Mesh("written.lwo", bytes.data(), bytes.size(), loaded.mesh);
    loaded.notes = testing::internal::GetCapturedStderr();
    platform::enableDebugLog(false);
    return loaded;
}

struct NamedMesh {
    const char* name;
    TriangleMesh mesh;
    const char* layer;
};

// The empty mesh with an empty layer name checks that zero points and zero triangles also make a
// readable file.
std::vector<NamedMesh> roundTripCases() {
    TriangleMesh triangle;
    triangle.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.triangles = {{0, 1, 2}};
    return {
        {"box", box(), "box"},
        {"one triangle, odd layer name", triangle, "odd"},
        {"empty", TriangleMesh{}, ""},
        {"mask (twelve thousand points)", tools::maskMesh(false), "naamari_meta_open"},
    };
}

TEST(LwoWriter, OurLoaderReadsBackTheSamePointsAndTriangles) {
    for (const NamedMesh& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::vector<unsigned char> bytes = tools::encodeLwo2(c.mesh, c.layer, error);
        ASSERT_FALSE(bytes.empty()) << error;
        const Loaded loaded = loadWithOurReader(bytes);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(loaded.notes, "") << "the loader had to mend the file";
        ASSERT_EQ(loaded.mesh.vertexCount, static_cast<int32_t>(c.mesh.points.size()));
        ASSERT_EQ(loaded.mesh.triangleCount, static_cast<int32_t>(c.mesh.triangles.size()));
        for (size_t i = 0; i < c.mesh.points.size(); ++i) {
            const Vec3& p = loaded.mesh.vertices[i].position;
            // Positions must match exactly, not within a tolerance.
            ASSERT_EQ(p.x, c.mesh.points[i].x) << "point " << i;
            ASSERT_EQ(p.y, c.mesh.points[i].y) << "point " << i;
            ASSERT_EQ(p.z, c.mesh.points[i].z) << "point " << i;
        }
        for (size_t t = 0; t < c.mesh.triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(loaded.mesh.triangles[t].corner[k], static_cast<int32_t>(c.mesh.triangles[t][k]))
                    << "triangle " << t;
    }
}

// The projection reads the bounding box from the file: with extent 2 x 3 x
// 1.25 from (-0.5, -1, -1), the corner (1.5, 2, 0.25) maps to u = 2 / 2.625
// and v = 3 / 3.625.
TEST(LwoWriter, BoundingBoxIsThePointsBounds) {
    std::string error;
    const Loaded loaded = loadWithOurReader(tools::encodeLwo2(box(), "box", error));
    ASSERT_TRUE(loaded.ok);
    EXPECT_NEAR(loaded.mesh.vertices[7].texCoord[0].x, 2.0f / 2.625f, 1e-6f);
    EXPECT_NEAR(loaded.mesh.vertices[7].texCoord[0].y, 3.0f / 3.625f, 1e-6f);
    // Vertex 0 is the box's low corner, so its u is 0.
    EXPECT_NEAR(loaded.mesh.vertices[0].texCoord[0].x, 0.0f, 1e-6f);
}

TEST(LwoWriter, ChunksAreFramedAndPadded) {
    std::string error;
    const std::vector<unsigned char> bytes = tools::encodeLwo2(box(), "box", error);
    // 12 bytes is the FORM tag, its size word and the LWO2 tag.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(tagAt(bytes, 0), "FORM");
    // The form's size counts every byte after its tag and size word.
    EXPECT_EQ(readU32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(tagAt(bytes, 8), "LWO2");
    std::vector<std::string> order;
    size_t at = 12;
    // Walks the chunks one after another; each begins with an eight-byte header of tag and size.
    while (at + 8 <= bytes.size()) {
        const uint32_t size = readU32(bytes, at + 4);
        order.push_back(tagAt(bytes, at));
        if (order.back() == "POLS") {
            EXPECT_EQ(tagAt(bytes, at + 8), "FACE");
            // The FACE tag takes 4 bytes, and each of the 12 triangles takes 8: four two-byte
            // words.
            EXPECT_EQ(size, 4u + 12u * 8u) << "each triangle: a count word and three index words";
        }
        if (order.back() == "PNTS") {
            // Eight points of three four-byte floats.
            EXPECT_EQ(size, 8u * 12u);
            EXPECT_EQ(readU32(bytes, at + 8), 0xBF000000u) << "x of the first point, -0.5, big-endian";
        }
        // A chunk of odd size is followed by one pad byte, so size 13 would move at forward 8 + 13
        // + 1 = 22 bytes.
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(at, bytes.size()) << "the chunks fill the form exactly";
    EXPECT_EQ(order, (std::vector<std::string>{"LAYR", "PNTS", "BBOX", "POLS"}));

    // Layer names are zero-terminated and padded to an even length.
    for (const char* name : {"", "a", "ab", "abc"}) {
        const std::vector<unsigned char> named = tools::encodeLwo2(box(), name, error);
        // Offset 16 is the size word of the first chunk, which follows the 12-byte form header and
        // the LAYR tag.
        const uint32_t layerSize = readU32(named, 16);
        EXPECT_EQ(layerSize % 2, 0u) << name;
        // 16 fixed bytes plus the name and its terminator rounded up to even: "" and "a" take 2,
        // "ab" and "abc" take 4, so the sizes are 18, 18, 20, 20.
        EXPECT_EQ(layerSize, 16u + (std::string(name).size() / 2 + 1) * 2) << name;
    }
}

TEST(LwoWriter, RefusesWhatTwoByteIndicesCannotHold) {
    struct Case {
        const char* name;
        TriangleMesh mesh;
        const char* errorMentions;
    };
    TriangleMesh tooMany;
    // One point more than the limit; the error must name that point count.
    tooMany.points.resize(tools::kLwoMaxPoints + 1);
    TriangleMesh justFits;
    justFits.points.resize(tools::kLwoMaxPoints);
    // A triangle that uses the highest index allowed, to show the limit itself is accepted.
    justFits.triangles = {{0, 1, static_cast<uint32_t>(tools::kLwoMaxPoints - 1)}};
    TriangleMesh badIndex = box();
    // Index 8 is one past the box's eight points.
    badIndex.triangles.push_back({0, 1, 8});
    const Case refused[] = {{"too many points", tooMany, "65281 points"},
                            {"index past the points", badIndex, "point 8 of 8"}};
    for (const Case& c : refused) {
        std::string error;
        EXPECT_TRUE(tools::encodeLwo2(c.mesh, "x", error).empty()) << c.name;
        EXPECT_NE(error.find(c.errorMentions), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    const std::vector<unsigned char> bytes = tools::encodeLwo2(justFits, "x", error);
    ASSERT_FALSE(bytes.empty()) << error;
    const Loaded loaded = loadWithOurReader(bytes);
    ASSERT_EQ(loaded.mesh.triangleCount, 1);
    EXPECT_EQ(loaded.mesh.triangles[0].corner[2], static_cast<int32_t>(tools::kLwoMaxPoints - 1));
}

// [SECTION] The independent reader

bool haveAssimp() {
    // The shell's command -v exits 0 only if it finds the program.
    return testing_support::runProgram("command -v assimp").status == 0;
}

// What assimp makes of a file, through its OBJ export (which lists each
// distinct position once) and its info summary (the bounds).
struct AssimpView {
    std::vector<Vec3> positions;
    std::vector<std::array<size_t, 3>> faces;  // indices into positions
    std::string info;
};

// Writes the mesh into dir, exports it to OBJ with assimp, and collects the OBJ's v lines as
// positions and its f lines as faces.
AssimpView readWithAssimp(const TempDir& dir, const std::vector<unsigned char>& bytes) {
    dir.write("mesh.lwo", bytes);
    AssimpView view;
    const std::string lwo = testing_support::shellQuote(dir.file("mesh.lwo").string());
    const auto exported = testing_support::runProgram("assimp export " + lwo + " " +
                                                      testing_support::shellQuote(dir.file("mesh.obj").string()));
    EXPECT_EQ(exported.status, 0) << exported.output;
    std::istringstream obj(dir.read("mesh.obj"));
    std::string line;
    while (std::getline(obj, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            Vec3 p;
            words >> p.x >> p.y >> p.z;
            view.positions.push_back(p);
        } else if (kind == "f") {
            std::array<size_t, 3> face{};
            for (size_t& corner : face) {
                std::string ref;
                words >> ref;
                // A face reference such as "3/1/2" keeps the part before the first slash, which is
                // the whole text if there is none, and OBJ counts from 1, hence the - 1.
                corner = std::stoul(ref.substr(0, ref.find('/'))) - 1;
            }
            view.faces.push_back(face);
        }
    }
    view.info = testing_support::runProgram("assimp info " + lwo + " -r").output;
    return view;
}

// A triangle as a key independent of which corner comes first.
std::array<uint32_t, 3> rotatedToSmallest(std::array<uint32_t, 3> t) {
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    return t;
}

// assimp turns LightWave's left-handed frame into a right-handed one: z is
// negated, and so that faces still look outwards their corner order reverses.
TEST(LwoWriter, AssimpReadsTheSamePointsAndTriangles) {
    if (!haveAssimp()) GTEST_SKIP() << "the assimp command (Debian package assimp-utils) is not installed";
    TempDir dir;
    const std::vector<NamedMesh> cases = {{"box", box(), "box"}, {"head", tools::headMesh(), "paeae4"}};
    for (const NamedMesh& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const AssimpView view = readWithAssimp(dir, tools::encodeLwo2(c.mesh, c.layer, error));
        ASSERT_EQ(view.positions.size(), c.mesh.points.size());
        ASSERT_EQ(view.faces.size(), c.mesh.triangles.size());

        // Match each of assimp's positions to our point (the OBJ text keeps six digits).
        const float tolerance = 2e-5f;
        // Rounds each coordinate to a cell of 4 * tolerance = 8e-5, so most points are found by
        // one map lookup.
        const auto key = [tolerance](const Vec3& p) {
            return std::array<long, 3>{std::lround(p.x / tolerance / 4), std::lround(p.y / tolerance / 4),
                                       std::lround(p.z / tolerance / 4)};
        };
        std::map<std::array<long, 3>, uint32_t> ours;
        // Points falling in the same cell collapse into one map entry, which the size check below
        // catches.
        for (uint32_t i = 0; i < c.mesh.points.size(); ++i) ours[key(c.mesh.points[i])] = i;
        ASSERT_EQ(ours.size(), c.mesh.points.size()) << "test meshes need distinct points";
        std::vector<uint32_t> ourIndexOf(view.positions.size());
        for (size_t i = 0; i < view.positions.size(); ++i) {
            // Negating z undoes assimp's change of frame before matching.
            const Vec3 mirrored{view.positions[i].x, view.positions[i].y, -view.positions[i].z};
            uint32_t found = UINT32_MAX;
            const auto exact = ours.find(key(mirrored));
            // A position near a cell edge may round into the cell next to its point's, so a miss
            // falls back to scanning every point within the tolerance.
            if (exact != ours.end())
                found = exact->second;
            else
                for (uint32_t j = 0; j < c.mesh.points.size() && found == UINT32_MAX; ++j) {
                    const Vec3 d = c.mesh.points[j] - mirrored;
                    if (std::fabs(d.x) < tolerance && std::fabs(d.y) < tolerance && std::fabs(d.z) < tolerance)
                        found = j;
                }
            ASSERT_NE(found, UINT32_MAX) << "assimp position " << i << " is none of ours";
            ourIndexOf[i] = found;
        }

        std::multiset<std::array<uint32_t, 3>> expected, seen;
        for (const auto& t : c.mesh.triangles) expected.insert(rotatedToSmallest(t));
        for (const auto& f : view.faces)
            seen.insert(rotatedToSmallest({ourIndexOf[f[2]], ourIndexOf[f[1]], ourIndexOf[f[0]]}));
        // Multisets keep duplicate triangles, so their counts must match as well.
        EXPECT_TRUE(seen == expected) << "the triangles differ";

        // Starts from the first point, so the mesh needs at least one point, as both cases have.
        Vec3 low = c.mesh.points[0], high = low;
        for (const Vec3& p : c.mesh.points) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        char bounds[160];
        // With z negated, assimp's lowest z is minus our highest, and its highest minus our
        // lowest; %f prints six decimals.
        std::snprintf(bounds, sizeof bounds, "Minimum point      (%f %f %f)", low.x, low.y, -high.z);
        EXPECT_NE(view.info.find(bounds), std::string::npos) << bounds << "\n" << view.info;
        std::snprintf(bounds, sizeof bounds, "Maximum point      (%f %f %f)", high.x, high.y, -low.z);
        EXPECT_NE(view.info.find(bounds), std::string::npos) << bounds << "\n" << view.info;
    }
}

}  // namespace
