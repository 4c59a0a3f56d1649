/*
 * Opens one hidden offscreen GL window per process and caches whether that worked.
 */
#include "tests/support/gl_context.h"

#include <SDL2/SDL.h>

#include "gfx/gl.h"
#include "platform/window.h"

namespace testing_support {

bool ensureHiddenGlContext(int width, int height) {
    static bool opened = false;
    static bool ok = false;
    // Later calls return the first outcome whatever width and height they ask for. A failure is
    // never retried, because opened is set before anything can fail.
    if (opened) return ok;
    opened = true;
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!platform::initVideo(true)) return false;
    platform::WindowRequest request;
    request.title = "test";
    request.width = width;
    request.height = height;
    request.hidden = true;
    ok = platform::openWindow(request) == platform::WindowStatus::Ok && fetchGlEntryPoints();
    return ok;
}

}  // namespace testing_support
