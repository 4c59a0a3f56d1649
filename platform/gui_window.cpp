/*
 * Keeps one global SDL window with its GL context and drives Dear ImGui on it. openGuiWindow
 * creates both plus the ImGui back ends, and each frame runs beginGuiFrame, the caller's widgets,
 * then endGuiFrame. closeGuiWindow tears down in reverse and resets the shared state.
 */
#include "platform/gui_window.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr Uint32 kFrameWaitMs = 16;

struct GuiState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<SDL_Event> heldOver;  // key releases kept for the next frame
};

GuiState g_gui;

bool isOurs(const SDL_WindowEvent& event) {
    // Only close events carrying this window's ID count; close events of other windows are
    // ignored.
    return g_gui.window && event.windowID == SDL_GetWindowID(g_gui.window);
}

}  // namespace

bool openGuiWindow(const std::string& title, int width, int height) {
    // Compatibility profile, since the OpenGL2 back end draws with the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    g_gui.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL);
    if (!g_gui.window) return false;
    g_gui.context = SDL_GL_CreateContext(g_gui.window);
    if (!g_gui.context || SDL_GL_MakeCurrent(g_gui.window, g_gui.context) != 0) {
        // No ImGui context exists yet, so closeGuiWindow only frees what SDL made and resets the
        // state.
        closeGuiWindow();
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null file names stop ImGui from writing settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    ImGui_ImplSDL2_InitForOpenGL(g_gui.window, g_gui.context);
    ImGui_ImplOpenGL2_Init();
    return true;
}

GuiEvents beginGuiFrame() {
    GuiEvents events;
    std::vector<SDL_Event> pending;
    pending.swap(g_gui.heldOver);
    SDL_Event event;
    // Held-over releases already count as input, so the frame starts without waiting; otherwise it
    // blocks up to kFrameWaitMs for a first event.
    if (pending.empty() && SDL_WaitEventTimeout(&event, kFrameWaitMs)) pending.push_back(event);
    while (SDL_PollEvent(&event)) pending.push_back(event);

    std::vector<SDL_Scancode> wentDown;
    for (const SDL_Event& e : pending) {
        // A release of a key pressed earlier in this batch is deferred, so ImGui sees the key down
        // for at least one frame. A press and release in one batch gives down now and up next
        // frame.
        if (e.type == SDL_KEYUP &&
            std::find(wentDown.begin(), wentDown.end(), e.key.keysym.scancode) != wentDown.end()) {
            g_gui.heldOver.push_back(e);
            continue;
        }
        // Auto-repeat presses neither report Enter or Escape nor cause a later release to be held
        // over.
        if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
            wentDown.push_back(e.key.keysym.scancode);
            const SDL_Scancode code = e.key.keysym.scancode;
            if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) events.enterPressed = true;
            if (code == SDL_SCANCODE_ESCAPE) events.escapePressed = true;
        }
        if (e.type == SDL_QUIT) events.quitRequested = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && isOurs(e.window))
            events.closeRequested = true;
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    return events;
}

void endGuiFrame() {
    ImGui::Render();
    int width = 0, height = 0;
    // The drawable size can differ from the window size on high-density displays.
    SDL_GL_GetDrawableSize(g_gui.window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(g_gui.window);
}

void closeGuiWindow() {
    if (ImGui::GetCurrentContext()) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (g_gui.context) SDL_GL_DeleteContext(g_gui.context);
    if (g_gui.window) SDL_DestroyWindow(g_gui.window);
    // Resetting also clears heldOver, so a window opened later starts with no stale events.
    g_gui = GuiState{};
}

}  // namespace platform
