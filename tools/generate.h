// `demotool generate OUTDIR`: writes the demo's generated binary assets
// under OUTDIR, creating directories as needed. Everything is synthesised
// from code, so the same build always writes the same bytes.
//
// Written so far: "tovrik/quellon.mp3", a placeholder music track (stereo,
// 44.1 kHz, 128 kbit/s, 120 bpm, about half a minute).
#pragma once
#include <string>
#include <vector>

namespace tools {

// args = {OUTDIR}. Prints each file written to stdout. Returns 0, or 1 with a
// message naming the path (or the usage) on stderr.
int runGenerateCommand(const std::vector<std::string>& args);

}  // namespace tools
