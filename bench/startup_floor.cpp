// The floor under the player's start-up on this machine: SDL's offscreen
// video, a hidden 1024 x 768 window with its GL context, one full-screen quad
// drawn and finished, then exit. bench/startup.sh times it and takes its peak
// memory beside `demoplayer --check`, so the player's own share shows.
#include <cstdio>

#include "gfx/gl.h"
#include "platform/window.h"

int main() {
    if (!platform::initVideo(true)) return 1;
    platform::WindowRequest request;
    request.title = "startup floor";
    request.width = 1024;
    request.height = 768;
    request.hidden = true;
    if (platform::openWindow(request) != platform::WindowStatus::Ok) {
        std::fputs("startup_floor: no GL context\n", stderr);
        return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glFinish();
    platform::swapWindow();
    platform::shutdownVideo();
    return 0;
}
