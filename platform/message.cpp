#include "platform/message.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace platform {

namespace {

bool g_headless = false;
MessageHook g_hook;
MessageHook g_divert;
bool g_recording = false;
std::vector<std::string> g_recorded;

Uint32 sdlFlags(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
    }
    return SDL_MESSAGEBOX_ERROR;
}

void toStderr(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s", caption.c_str(), text.c_str());
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

// SDL message boxes need a display; a failure to show one falls back to stderr.
bool displayAvailable() {
    if (g_headless) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver) return SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

void setMessagesHeadless(bool headless) { g_headless = headless; }
void setMessageHook(MessageHook hook) { g_hook = std::move(hook); }
void setMessageDivert(MessageHook divert) { g_divert = std::move(divert); }

void logMessage(const std::string& caption, const std::string& text) {
    if (g_hook)
        g_hook(caption, text);
    else
        toStderr(caption, text);
}

void showMessageOnStderr(const std::string& caption, const std::string& text) {
    if (g_recording) g_recorded.push_back(caption + ": " + text);
    toStderr(caption, text);
}

void startRecordingMessages() {
    g_recording = true;
    g_recorded.clear();
}

std::vector<std::string> stopRecordingMessages() {
    g_recording = false;
    return std::move(g_recorded);
}

void showMessage(const char* caption, const std::string& text, MessageIcon icon) {
    if (g_recording) g_recorded.push_back(std::string(caption) + ": " + text);
    if (g_divert) {
        g_divert(caption, text);
        return;
    }
    if (g_hook) {
        g_hook(caption, text);
        return;
    }
    if (!displayAvailable() || SDL_ShowSimpleMessageBox(sdlFlags(icon), caption, text.c_str(), nullptr) != 0)
        toStderr(caption, text);
}

bool askYesNo(const char* caption, const std::string& text, MessageIcon icon) {
    if (g_hook) {
        g_hook(caption, text);
        return false;
    }
    if (!displayAvailable()) {
        toStderr(caption, text);
        return false;
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = sdlFlags(icon);
    box.title = caption;
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        toStderr(caption, text);
        return false;
    }
    return pressed == 1;
}

}  // namespace platform
