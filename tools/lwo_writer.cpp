#include "tools/lwo_writer.h"

#include <algorithm>
#include <bit>

namespace tools {

namespace {

// Big-endian byte writer with chunk framing.
struct ByteWriter {
    std::vector<unsigned char> bytes;

    void u8(unsigned value) { bytes.push_back(static_cast<unsigned char>(value)); }
    void u16(unsigned value) {
        u8(value >> 8);
        u8(value);
    }
    void u32(uint32_t value) {
        u16(value >> 16);
        u16(value & 0xFFFFu);
    }
    void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }
    void tag(const char (&id)[5]) { bytes.insert(bytes.end(), id, id + 4); }
    void vec(const Vec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // S0: zero-terminated, padded with a second zero to an even length.
    void string0(const std::string& text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        u8(0);
        if ((text.size() + 1) % 2 != 0) u8(0);
    }

    // Starts a chunk and returns where its size goes.
    size_t beginChunk(const char (&id)[5]) {
        tag(id);
        u32(0);
        return bytes.size();
    }
    // Fills in the size. Every body written here has an even size (names are
    // padded, everything else is whole words), so no pad byte follows.
    void endChunk(size_t bodyStart) {
        const auto size = static_cast<uint32_t>(bytes.size() - bodyStart);
        for (int i = 0; i < 4; ++i) bytes[bodyStart - 4 + i] = static_cast<unsigned char>(size >> (24 - 8 * i));
    }
};

}  // namespace

std::vector<unsigned char> encodeLwo2(const TriangleMesh& mesh, const std::string& layerName, std::string& error) {
    if (mesh.points.size() > kLwoMaxPoints) {
        error = "the mesh has " + std::to_string(mesh.points.size()) + " points, LWO2 two-byte indices allow " +
                std::to_string(kLwoMaxPoints);
        return {};
    }
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        for (uint32_t corner : mesh.triangles[t]) {
            if (corner >= mesh.points.size()) {
                error = "triangle " + std::to_string(t) + " uses point " + std::to_string(corner) + " of " +
                        std::to_string(mesh.points.size());
                return {};
            }
        }
    }

    ByteWriter out;
    out.tag("FORM");
    out.u32(0);
    out.tag("LWO2");

    size_t chunk = out.beginChunk("LAYR");
    out.u16(0);   // layer number
    out.u16(0);   // flags: visible
    out.vec({});  // pivot
    out.string0(layerName);
    out.endChunk(chunk);

    chunk = out.beginChunk("PNTS");
    for (const Vec3& p : mesh.points) out.vec(p);
    out.endChunk(chunk);

    Vec3 low{}, high{};
    if (!mesh.points.empty()) low = high = mesh.points.front();
    for (const Vec3& p : mesh.points) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    chunk = out.beginChunk("BBOX");
    out.vec(low);
    out.vec(high);
    out.endChunk(chunk);

    chunk = out.beginChunk("POLS");
    out.tag("FACE");
    for (const auto& triangle : mesh.triangles) {
        out.u16(3);  // corner count, no flags
        for (uint32_t corner : triangle) out.u16(corner);
    }
    out.endChunk(chunk);

    const auto formSize = static_cast<uint32_t>(out.bytes.size() - 8);
    for (int i = 0; i < 4; ++i) out.bytes[4 + i] = static_cast<unsigned char>(formSize >> (24 - 8 * i));
    return std::move(out.bytes);
}

}  // namespace tools
