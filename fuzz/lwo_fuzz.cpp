// LWO2 meshes as the loader reads them, with and without flipped normals and
// a planar projection.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gfx/lwo_loader.h"
#include "gfx/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    Mesh mesh;
    if (parseLwo2Mesh("fuzz.lwo", data, size, mesh)) recomputeNormals(mesh, 1);
    MeshProjection projection;
    projection.offset = {0.5f, 0.5f, 0.0f};
    parseLwo2Mesh("fuzz.lwo", data, size, mesh, projection, 1);
    return 0;
}
