// Material files read through the data pack as the player reads them, their
// texture names loaded in a hidden GL context.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "gfx/material.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::quietPlayer();
    fuzzing::enterScratchDirectory();
    if (!fuzzing::openHiddenGl()) return 0;
    fuzzing::writeScratchFile("fuzz.mat", data, size);
    loadMaterial("fuzz.mat");
    return 0;
}
