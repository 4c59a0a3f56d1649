// The data pack archive: indexed, then asked for names it may or may not hold.
#include <cstdint>
#include <vector>

#include "datapack/datapack.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    fuzzing::enterScratchDirectory();
    fuzzing::writeScratchFile("datapack.dat", data, size);
    resetDataPack();
    std::vector<unsigned char> bytes;
    for (const char* name : {"demo.vtl", "tovrik/timeline.txt", "a", "", "datapack.dat/none"}) loadFile(name, bytes);
    resetDataPack();
    return 0;
}
