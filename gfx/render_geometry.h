// The render geometry: the sizes the graphics code and the effects draw at.
//
// Owns g_renderGeometry. The shell settles it at start-up (render size and
// content aspect from the configured resolution; the output size once the
// window is open) and nothing changes it afterwards. Everything below the
// shell reads the sizes here, never the shell's configuration.
#pragma once

struct RenderGeometry {
    int renderWidth = 1024;      // largest power of two not above the output width; effects draw at this size
    int renderHeight = 512;      // the same for the output height
    float contentAspect = 1.0f;  // the demo picture's aspect; 16:9 from start-up on
    int outputWidth = 1024;      // the window's (or screen's) size the picture is shown at
    int outputHeight = 768;
};

inline RenderGeometry g_renderGeometry;

// The content aspect every demo picture is composed for: 16/9 as a float.
inline constexpr float kContentAspect = 1.7777778f;
