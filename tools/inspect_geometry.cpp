/*
 * Implements the mesh and curve commands. Each one checks its arguments, loads one file through
 * the engine's loaders and prints fixed-format lines through printVec3 and tidy. runMeshCommand
 * adds a bounding box computed over all vertices. runCurveCommand parses every time argument
 * before it loads the curve, so a bad number fails without reading the file.
 */
#include "tools/inspect_geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gfx/curve.h"
#include "gfx/lwo_loader.h"
#include "platform/message.h"

namespace {

// Adding 0 turns -0 into 0, so equal values always print alike.
float tidy(float v) {
    return v + 0.0f;
}

void printVec3(const Vec3& v) {
    std::printf("%.6f %.6f %.6f", tidy(v.x), tidy(v.y), tidy(v.z));
}

// A whole argument read as a finite float.
bool parseNumber(const std::string& text, float& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

int runMeshCommand(const std::vector<std::string>& args) {
    platform::setMessagesHeadless(true);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: demotool mesh FILE.lwo\n");
        return 1;
    }
    const std::string& file = args[0];
    Mesh mesh;
    if (!loadMesh(file, mesh)) {
        std::fprintf(stderr, "demotool mesh: %s gives no mesh\n", file.c_str());
        return 1;
    }

    Vec3 min, max;
    // Seeded from the first vertex, so an empty mesh prints the default-constructed Vec3 for both
    // corners; with vertices, the loop then visits vertex 0 again, which changes nothing.
    if (!mesh.vertices.empty()) min = max = mesh.vertices[0].position;
    for (const MeshVertex& vertex : mesh.vertices) {
        const Vec3& p = vertex.position;
        // std::fmin and std::fmax return the other operand when one is NaN, so NaN coordinates are
        // passed over rather than spreading into the bounds.
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
    }

    std::printf("mesh %s\n", file.c_str());
    std::printf("vertices %d\n", mesh.vertexCount);
    std::printf("triangles %d\n", mesh.triangleCount);
    std::printf("bounds ");
    printVec3(min);
    std::printf(" ");
    printVec3(max);
    std::printf("\n");
    // Lists at most kMeshCommandVertexLines vertices, e.g. 8 of a 500-vertex mesh, or all of a
    // smaller one; only the first texture coordinate set is printed.
    for (int i = 0; i < mesh.vertexCount && i < kMeshCommandVertexLines; ++i) {
        const MeshVertex& vertex = mesh.vertices[i];
        std::printf("vertex %d position ", i);
        printVec3(vertex.position);
        std::printf(" normal ");
        printVec3(vertex.normal);
        std::printf(" uv %.6f %.6f\n", tidy(vertex.texCoord[0].x), tidy(vertex.texCoord[0].y));
    }
    return 0;
}

int runCurveCommand(const std::vector<std::string>& args) {
    platform::setMessagesHeadless(true);
    // Only the file is required; with no T arguments the command prints the curve and keys lines
    // and no samples.
    if (args.empty()) {
        std::fprintf(stderr, "usage: demotool curve FILE T...\n");
        return 1;
    }
    std::vector<float> times;
    // Times are parsed from args[1] on before the file is loaded, so a bad T is reported even when
    // the file is also missing.
    for (size_t i = 1; i < args.size(); ++i) {
        float t = 0.0f;
        if (!parseNumber(args[i], t)) {
            std::fprintf(stderr, "demotool curve: %s is not a number\n", args[i].c_str());
            return 1;
        }
        times.push_back(t);
    }
    const std::string& file = args[0];
    const Curve curve = loadCurve(file);
    if (curve.count == 0) {
        std::fprintf(stderr, "demotool curve: %s gives no curve\n", file.c_str());
        return 1;
    }

    std::printf("curve %s\n", file.c_str());
    std::printf("keys %d closed %d timeAsX %d\n", curve.count, curve.closed, curve.timeAsX);
    for (float t : times) {
        Vec3 at, tangent, point;
        // The same T is read two ways: as time for curveAtTime and curveTangentAtTime, and as the
        // raw parameter for curvePoint, so one line compares both readings.
        curveAtTime(curve, t, at);
        curveTangentAtTime(curve, t, tangent);
        curvePoint(curve, t, point);
        std::printf("t %.6f at ", tidy(t));
        printVec3(at);
        std::printf(" tangent ");
        printVec3(tangent);
        std::printf(" point ");
        printVec3(point);
        std::printf("\n");
    }
    return 0;
}
