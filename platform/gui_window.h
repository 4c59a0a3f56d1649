// The setup dialog's window: a small SDL window with a GL context of its
// own and Dear ImGui's SDL2 and OpenGL2 back ends on it. It opens before the
// demo window and is closed before that one opens; the two never coexist.
// The caller builds its widgets with ImGui between beginGuiFrame and
// endGuiFrame. ImGui keeps no settings file.
//
// ImGui samples key state once a frame, so a key that goes down and up
// between two frames has its release held over to the next frame: taps are
// never lost, however slow the frames.
#pragma once
#include <string>

namespace platform {

struct GuiEvents {
    bool closeRequested = false;  // the window's close button
    bool quitRequested = false;   // SIGINT, SIGTERM, the desktop
    bool enterPressed = false;    // Return or keypad Enter went down
    bool escapePressed = false;
};

// Needs initVideo. False (the reason in videoError()) when the window or its
// context cannot be made; nothing is left open then.
bool openGuiWindow(const std::string& title, int width, int height);

// Waits up to a frame's time for input, hands the events to ImGui and starts
// an ImGui frame.
GuiEvents beginGuiFrame();

// Draws the ImGui frame and shows it.
void endGuiFrame();

void closeGuiWindow();

}  // namespace platform
