// demotool's frame comparison: shows whether two captures of the demo give
// the same pictures.
//
//   demotool compare A B [--tolerance N]
//
// A and B are two PNG files, or two directories of captured frames
// (frame_*.png, as `demoplayer --capture` writes them): every frame of A is
// compared with the frame of the same name in B. For each pair the largest
// difference of any channel of any pixel (0 to 255) is printed, then a
// closing line with the largest of all.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "gfx/image.h"

namespace tools {

// Largest per-channel difference of two decoded images, or none when their
// sizes or channel counts differ.
std::optional<int> largestChannelDifference(const Image& a, const Image& b);

// `demotool compare ...` (args exclude the program and command words).
// Returns 0 when every pair differs by at most the tolerance (default 0),
// 1 when one differs by more, or on a file that is missing or does not
// decode, a size mismatch or a directory without frames (reason on stderr);
// 2 on bad arguments.
int runCompareCommand(const std::vector<std::string>& args);

}  // namespace tools
