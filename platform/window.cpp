#include "platform/window.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

struct VideoState {
    bool initialised = false;
    bool headless = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

VideoState g_video;

// SDL falls back to a driver without windows when it finds no display; a
// user (or a test) may still choose one by name for a run nobody watches.
bool windowlessFallback() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0)) return false;
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !requested || SDL_strcmp(requested, driver) != 0;
}

}  // namespace

bool initVideo(bool headless) {
    if (g_video.initialised) return true;
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!headless && windowlessFallback()) {
        const std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("SDL found no display, only its windowless %s driver", driver.c_str());
        return false;
    }
    // Hold one reference to the GL driver for the whole process: windows come
    // and go (tests open several), and a driver unloaded at the last window
    // would leave leak checkers with allocations they cannot attribute.
    SDL_GL_LoadLibrary(nullptr);
    g_video.initialised = true;
    g_video.headless = headless;
    return true;
}

bool videoHeadless() {
    return g_video.headless;
}

std::string videoError() {
    return SDL_GetError();
}

DisplayMode desktopSize() {
    SDL_DisplayMode mode;
    if (!g_video.initialised || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8};
}

std::vector<DisplayMode> displayModes() {
    std::vector<DisplayMode> modes;
    if (!g_video.initialised) return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        modes.push_back({mode.w, mode.h, static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8});
    }
    return modes;
}

WindowStatus openWindow(const WindowRequest& request) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (request.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (request.fullscreen) flags |= request.changeDisplayMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;

    g_video.window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      request.width, request.height, flags);
    if (!g_video.window)
        return request.fullscreen && request.changeDisplayMode ? WindowStatus::DisplayModeFailed
                                                               : WindowStatus::NoPixelFormat;
    if (request.fullscreen && request.changeDisplayMode) {
        SDL_DisplayMode mode{};
        mode.format = SDL_PIXELFORMAT_RGB888;
        mode.w = request.width;
        mode.h = request.height;
        if (SDL_SetWindowDisplayMode(g_video.window, &mode) != 0) {
            SDL_DestroyWindow(g_video.window);
            g_video.window = nullptr;
            return WindowStatus::DisplayModeFailed;
        }
    }
    g_video.context = SDL_GL_CreateContext(g_video.window);
    if (!g_video.context) return WindowStatus::NoContext;
    if (SDL_GL_MakeCurrent(g_video.window, g_video.context) != 0) return WindowStatus::MakeCurrentFailed;
    // The demo paces itself (one frame per millisecond tick at most); no vsync wait.
    SDL_GL_SetSwapInterval(0);
    return WindowStatus::Ok;
}

DisplayMode windowSize() {
    DisplayMode size;
    if (g_video.window) SDL_GL_GetDrawableSize(g_video.window, &size.width, &size.height);
    return size;
}

void setWindowTitle(const std::string& title) {
    if (g_video.window) SDL_SetWindowTitle(g_video.window, title.c_str());
}

std::string windowTitle() {
    return g_video.window ? SDL_GetWindowTitle(g_video.window) : "";
}

void swapWindow() {
    if (g_video.window) SDL_GL_SwapWindow(g_video.window);
}

void hideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

void* glProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void closeWindow() {
    if (g_video.context) SDL_GL_DeleteContext(g_video.context);
    g_video.context = nullptr;
    // Destroying a fullscreen window gives the desktop its own mode back.
    if (g_video.window) SDL_DestroyWindow(g_video.window);
    g_video.window = nullptr;
}

void shutdownVideo() {
    closeWindow();
    if (g_video.initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_video.initialised = false;
}

}  // namespace platform
