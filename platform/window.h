// The one window with its OpenGL compatibility context (SDL2 underneath).
// Owns the SDL video subsystem, the window and the context; nothing else
// creates windows. Headless runs use SDL's offscreen driver, so the same
// GL code runs on machines without a display.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 32 for 8-bit RGB with padding
};

// Starts SDL video. headless picks the offscreen driver. False on failure
// (the SDL reason is in videoError()). Without headless, also false when
// there is no display: SDL could start no driver, or only one that shows
// nothing (offscreen, dummy) which SDL_VIDEODRIVER did not ask for by name.
bool initVideo(bool headless);
bool videoHeadless();
std::string videoError();

// Desktop resolution of the first display; {0, 0} when unknown.
DisplayMode desktopSize();

// Every mode of the first display, in the order the system lists them
// (refresh rates make repeats).
std::vector<DisplayMode> displayModes();

struct WindowRequest {
    std::string title;
    int width = 0;  // client area, exact
    int height = 0;
    bool fullscreen = false;         // borderless at desktop size
    bool changeDisplayMode = false;  // with fullscreen: switch the screen to width x height
    bool hidden = false;             // tests: never shown
};

enum class WindowStatus {
    Ok,
    DisplayModeFailed,  // the requested fullscreen mode could not be set
    NoPixelFormat,      // no double-buffered RGBA visual with a depth buffer
    NoContext,          // GL context creation failed
    MakeCurrentFailed,
};

// Opens the window and makes its GL context current (double buffered, RGBA,
// depth >= 16 bits, compatibility profile). On DisplayModeFailed nothing is open.
WindowStatus openWindow(const WindowRequest& request);

// Client size of the open window (in fullscreen the screen size).
DisplayMode windowSize();

void setWindowTitle(const std::string& title);
std::string windowTitle();
void swapWindow();
void hideCursor();

// GL entry point by name, through the context's loader; null when unknown.
void* glProcAddress(const char* name);

// Destroys context and window and restores the desktop display mode.
void closeWindow();
void shutdownVideo();

}  // namespace platform
