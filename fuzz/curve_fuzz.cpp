// Curve files, then sampled by parameter and by time across and beyond their
// range.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gfx/curve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    const Curve curve = parseCurve("fuzz.txt", data, size);
    Vec3 out;
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 7.5f, 1e30f}) {
        curvePoint(curve, t, out);
        curveAtTime(curve, t, out);
        curveTangentAtTime(curve, t, out);
    }
    return 0;
}
