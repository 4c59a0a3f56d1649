// Shared set-up of the fuzz targets: messages swallowed (a box would block,
// stderr would drown libFuzzer's output), fatal data errors returning instead
// of ending the process, a private working directory for inputs that must be
// read as files, and a hidden GL context for loaders that upload textures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzing {

// Once per process; idempotent.
void quietPlayer();

// Once per process: changes to a fresh temporary directory.
void enterScratchDirectory();

// Once per process; false when no GL is available.
bool openHiddenGl();

// Replaces the file called name in the working directory with bytes.
void writeScratchFile(std::string_view name, const uint8_t* data, size_t size);

}  // namespace fuzzing
