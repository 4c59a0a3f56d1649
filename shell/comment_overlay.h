// Draws the developer comments' lines (shell/comment_editor.h) over the
// shown picture with the outline font: line j starts at (-0.99, 0.825 -
// 0.06 (j + lines wrapped above)) of the letterboxed viewport, 0.06 units
// per em, white or light grey, wrapped at 25 ems. Call after presentFrame
// (identity matrices, the picture's viewport); leaves 2D texturing,
// lighting, blending and depth testing off.
#pragma once
#include <vector>

#include "shell/comment_editor.h"

void drawCommentOverlay(const std::vector<OverlayLine>& lines);
