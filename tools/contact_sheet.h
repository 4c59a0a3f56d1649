// demotool's contact sheet: every captured frame of a run, shrunk and laid
// out in rows on one picture, so a whole show can be seen at a glance.
//
//   demotool sheet FRAMES_DIR OUT.png [--columns N] [--width W]
//
// Takes the PNG files of FRAMES_DIR whose names start with "frame_" (as
// `demoplayer --capture` writes them), in name order, shrinks each to W
// pixels wide (box filter, height kept in proportion to the first frame) and
// places them left to right, top to bottom, N to a row, on black with a
// two-pixel gap. Frames of another size than the first are scaled to its
// cell all the same.
#pragma once
#include <string>
#include <vector>

#include "tools/procedural_images.h"

namespace tools {

// The sheet of `frames` (RGBA rasters, rows top first), `columns` to a row,
// each cell `cellWidth` wide. An empty raster when there are no frames.
Raster layContactSheet(const std::vector<Raster>& frames, int columns, int cellWidth);

// `demotool sheet ...` (args exclude the program and command words). Returns
// 0, or 1 with the reason on stderr (bad arguments, no frames, a frame that
// does not decode, a sheet that cannot be written).
int runSheetCommand(const std::vector<std::string>& args);

}  // namespace tools
