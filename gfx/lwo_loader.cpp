/*
 * Reads a LightWave-style LWO2 byte buffer, a header followed by tagged chunks with big-endian
 * 32-bit sizes, into a Mesh. parseLwo2Mesh walks the chunks twice with Lwo2Walk. The counting pass
 * sizes the vertex array and reserves triangles. The filling pass stores the points and
 * triangulated polygons, checking each index against the counted total. The box from the BBOX
 * chunk, or the points' own bounds when there is none, then drives a planar texture projection,
 * and normals are built last. Only an unrecognised header fails; truncation and bad indices are
 * logged and the usable part is kept.
 */
#include "gfx/lwo_loader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datapack/datapack.h"
#include "platform/debug_log.h"
#include "platform/format_text.h"
#include "platform/message.h"

namespace {

// [SECTION] Bytes

uint32_t readU32(const unsigned char* p) {
    // Big-endian, as every number in the file is.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

float readF32(const unsigned char* p) {
    // Reinterprets the big-endian 32-bit pattern as an IEEE float.
    return std::bit_cast<float>(readU32(p));
}

Vec3 readVec3(const unsigned char* p) {
    return {readF32(p), readF32(p + 4), readF32(p + 8)};
}

bool tagIs(const unsigned char* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// [SECTION] Chunk walk

constexpr size_t kPointBytes = 12;
// For example, a count field of 0x8403 gives 3 corners.
constexpr uint16_t kCornerCountMask = 0x03FF;  // the six high bits are flags

// One walk over the chunks. The counting pass only counts; the filling pass
// (mesh set) stores points and triangles and checks indices against the
// point total the counting pass found.
struct Lwo2Walk {
    const unsigned char* data = nullptr;
    size_t size = 0;
    Mesh* mesh = nullptr;   // null while counting
    size_t pointTotal = 0;  // filling pass: points in the whole file

    // Counting pass: running totals. Filling pass: points is also the base index for the next PNTS
    // chunk, so several PNTS chunks are appended in file order.
    size_t points = 0;
    size_t triangles = 0;
    bool hasBox = false;
    Vec3 boxMin, boxMax;
    bool badIndex = false;
    bool truncated = false;

    void run(size_t start) {
        size_t pos = start;
        while (pos < size) {
            // Fewer than 8 bytes cannot hold a tag and a size.
            if (size - pos < 8) {
                truncated = true;
                return;
            }
            const unsigned char* id = data + pos;
            const size_t chunkSize = readU32(data + pos + 4);
            const size_t body = pos + 8;
            const size_t available = size - body;
            // A chunk claiming more than remains is read up to the file end, and then the walk
            // stops.
            const bool cut = chunkSize > available;
            const size_t length = cut ? available : chunkSize;
            if (tagIs(id, "PNTS"))
                readPoints(data + body, length);
            else if (tagIs(id, "POLS"))
                readPolygons(data + body, length);
            else if (tagIs(id, "BBOX"))
                readBox(data + body, length);
            if (cut) {
                truncated = true;
                return;
            }
            // Odd sizes are followed by one pad byte; a 7-byte chunk puts the next header 8 bytes
            // after the body start.
            pos = body + chunkSize + (chunkSize & 1);
        }
    }

    void readPoints(const unsigned char* p, size_t length) {
        // Leftover bytes are dropped: 40 bytes give 3 points.
        if (length % kPointBytes != 0) truncated = true;
        const size_t count = length / kPointBytes;
        if (mesh) {
            for (size_t i = 0; i < count; ++i) {
                // Stays in range because both passes walk the same bytes and the counting pass
                // sized `vertices`.
                MeshVertex& vertex = mesh->vertices[points + i];
                vertex.position = readVec3(p + i * kPointBytes);
                vertex.basePosition = vertex.position;
            }
        }
        points += count;
    }

    void readPolygons(const unsigned char* p, size_t length) {
        if (length < 4) {
            truncated = true;
            return;
        }
        // Other polygon kinds are skipped entirely, in both passes alike.
        if (!tagIs(p, "FACE") && !tagIs(p, "PTCH")) return;
        size_t at = 4;
        while (at < length) {
            if (length - at < 2) {
                truncated = true;
                return;
            }
            const size_t corners = readU16(p + at) & kCornerCountMask;
            at += 2;
            if (length - at < corners * 2) {
                truncated = true;
                return;
            }
            const unsigned char* indices = p + at;
            at += corners * 2;
            // Only triangles and quads are kept; larger polygons are skipped, but their bytes are
            // still consumed.
            if (corners == 3 || corners == 4) addPolygon(indices, corners);
        }
    }

    void addPolygon(const unsigned char* indices, size_t corners) {
        // A quad is split along corners 0 and 2 into triangles (0, 1, 2) and (0, 2, 3).
        const size_t made = corners == 4 ? 2 : 1;
        if (!mesh) {
            triangles += made;
            return;
        }
        int32_t v[4] = {};
        for (size_t i = 0; i < corners; ++i) {
            const size_t index = readU16(indices + i * 2);
            // pointTotal covers the whole file, so polygons may use points from a later PNTS
            // chunk. One bad index drops the whole polygon; the counting pass had already counted
            // it, so the reserve may be larger than needed.
            if (index >= pointTotal) {
                badIndex = true;
                return;
            }
            v[i] = static_cast<int32_t>(index);
        }
        addTriangle(*mesh, v[0], v[1], v[2]);
        if (corners == 4) addTriangle(*mesh, v[0], v[2], v[3]);
        triangles += made;
    }

    void readBox(const unsigned char* p, size_t length) {
        // A box is a 12-byte minimum followed by a 12-byte maximum; a later BBOX chunk replaces an
        // earlier one.
        if (length < 24) {
            truncated = true;
            return;
        }
        boxMin = readVec3(p);
        boxMax = readVec3(p + 12);
        hasBox = true;
    }
};

// Where the chunks start, or 0 when the file is not LWO2.
size_t chunkStart(const unsigned char* data, size_t size) {
    // The FORM size field is not checked. A buffer without FORM is accepted when bytes 4..7 hold
    // the LWO2 tag.
    if (size >= 12 && tagIs(data, "FORM")) return tagIs(data + 8, "LWO2") ? 12 : 0;
    if (size >= 8 && tagIs(data + 4, "LWO2")) return 8;
    return 0;
}

// [SECTION] After reading

void pointBounds(const Mesh& mesh, Vec3& min, Vec3& max) {
    // With no points, min and max are left as they were passed in.
    if (mesh.vertices.empty()) return;
    min = max = mesh.vertices[0].position;
    for (const MeshVertex& vertex : mesh.vertices) {
        const Vec3& p = vertex.position;
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
}

float divideOrZero(float value, float divisor) {
    // A flat box would otherwise divide by zero; here it gives 0.
    return divisor != 0.0f ? value / divisor : 0.0f;
}

void projectTextureCoordinates(Mesh& mesh, const Vec3& min, const Vec3& max, const MeshProjection& projection) {
    const Vec3 extent = max - min;
    // Half the z extent is added to both divisors. For an extent of (2, 4, 2), the divisors are 3
    // and 5, so a point offset (3, 5, 0) from min maps to s = (1, 1, 0); s.z is never divided.
    const float divisorX = extent.x + extent.z * 0.5f;
    const float divisorY = extent.y + extent.z * 0.5f;
    for (MeshVertex& vertex : mesh.vertices) {
        Vec3 s = vertex.position - min;
        s.x = divideOrZero(s.x, divisorX);
        s.y = divideOrZero(s.y, divisorY);
        vertex.texCoord[0] = {dot(projection.axisU, s) + projection.offset.x,
                              dot(projection.axisV, s) + projection.offset.y, 0.0f};
    }
}

// Vertex normals from the area-weighted face normals, then unit face normals.
void loaderNormals(Mesh& mesh, int flipNormals) {
    for (MeshTriangle& triangle : mesh.triangles) {
        triangle.faceNormal =
            triangleNormal(mesh.vertices[triangle.corner[0]].position, mesh.vertices[triangle.corner[1]].position,
                           mesh.vertices[triangle.corner[2]].position);
    }
    // Face normals are summed before normalising so the vertex sums keep their weighting; a
    // nonzero flipNormals negates the vertex sums.
    sumFaceNormalsIntoVertices(mesh, flipNormals ? -1.0f : 1.0f);
    for (MeshTriangle& triangle : mesh.triangles) normalize(triangle.faceNormal);
}

}  // namespace

// [SECTION] Public interface

bool parseLwo2Mesh(std::string_view fileName, const unsigned char* data, size_t size, Mesh& mesh,
                   const MeshProjection& projection, int flipNormals) {
    // Reset first so the false return leaves an empty mesh.
    mesh = Mesh{};
    const std::string name(fileName);
    const size_t start = chunkStart(data, size);
    if (start == 0) {
        platform::showMessage(kMeshMessageCaption, platform::formatText(kMeshNotLwo2Message, name.c_str()),
                              platform::MessageIcon::Error);
        return false;
    }

    Lwo2Walk counting;
    counting.data = data;
    counting.size = size;
    counting.run(start);

    // Every counted point gets a vertex; triangles are only reserved, because addTriangle appends
    // them.
    mesh.vertices.resize(counting.points);
    mesh.vertexCount = static_cast<int32_t>(counting.points);
    mesh.triangles.reserve(counting.triangles);

    Lwo2Walk filling;
    filling.data = data;
    filling.size = size;
    filling.mesh = &mesh;
    filling.pointTotal = counting.points;
    filling.run(start);

    // Logged only: the mesh is still returned as loaded.
    if (filling.badIndex)
        platform::debugLog("Mesh: %s: polygons using points past the last of %d skipped\n", name.c_str(),
                           mesh.vertexCount);
    if (filling.truncated)
        platform::debugLog("Mesh: %s: file or chunk ends inside a record; the partial record is ignored\n",
                           name.c_str());
    Vec3 boxMin = filling.boxMin;
    Vec3 boxMax = filling.boxMax;
    if (!filling.hasBox) {
        platform::debugLog("Mesh: %s: no BBOX chunk; texture coordinates use the points' own bounds\n", name.c_str());
        // The bounds come from the stored positions after both passes.
        pointBounds(mesh, boxMin, boxMax);
    }

    projectTextureCoordinates(mesh, boxMin, boxMax, projection);
    loaderNormals(mesh, flipNormals);
    return true;
}

bool loadMesh(std::string_view fileName, Mesh& mesh, const MeshProjection& projection, int flipNormals) {
    std::vector<unsigned char> data;
    // Only NotFound fails here; the mesh is emptied and no message is shown by this function.
    if (loadFile(fileName, data) == LoadResult::NotFound) {
        mesh = Mesh{};
        return false;
    }
    return parseLwo2Mesh(fileName, data.data(), data.size(), mesh, projection, flipNormals);
}
