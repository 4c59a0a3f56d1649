// DemoConfig: the process-wide configuration record.
// Filled once at start-up (index file, config file, command line, desktop,
// setup dialog, then render size and aspects), read by everything after.
// Only the fullscreen path of window creation still changes width/height and
// fullscreen afterwards. Defaults are the values before anything is read.
#pragma once
#include <string>

struct DemoConfig {
    int width = 1024;  // output size in pixels (the render size derived from it is in g_renderGeometry)
    int height = 768;
    int desktopWidth = 0;
    int desktopHeight = 0;
    float desktopAspect = 1.0f;
    float outputAspect = 1.0f;  // surface the picture is shown on (letterboxing)
    int buildRevision = 1759;
    bool fullscreen = false;
    bool showFps = true;        // title read-out
    bool makeFileList = false;  // write "datapack.txt" at exit
    bool music = true;
    bool dialog = true;          // setup dialog before the window opens
    bool comments = false;       // developer comments overlay
    bool rewind = false;         // navigation keys
    float demoStartTime = 0.0f;  // seconds
    std::string configFileName;
    std::string timelineFileName;
};

inline DemoConfig g_demoConfig;
