/*
 * Routes user-facing messages, yes/no questions and the fatal exit through one global
 * MessageState. showMessage records first, then tries the divert, the hook, an SDL message box and
 * finally stderr, in that order. askYesNo skips recording and the divert, and answers false on
 * every path without a real answer. The setters only store callbacks and flags that these
 * functions consult on each call, so they take effect from the next message.
 */
#include "platform/message.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// All of the message boxes' process-wide state.
struct MessageState {
    bool headless = false;
    MessageHook hook;
    MessageHook divert;
    bool recording = false;
    std::vector<std::string> recorded;
    std::function<void()> fatalEndHandler;
};

MessageState g_messages;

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
    // Adds a newline only when the text does not already end in one, empty text included.
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

// SDL message boxes need a display; a failure to show one falls back to stderr.
bool displayAvailable() {
    // The headless flag wins. With video initialised, the offscreen and dummy drivers mean no
    // display; before that, the DISPLAY or WAYLAND_DISPLAY environment variables decide.
    if (g_messages.headless) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver) return SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

void setMessagesHeadless(bool headless) {
    g_messages.headless = headless;
}
void setMessageHook(MessageHook hook) {
    g_messages.hook = std::move(hook);
}
void setMessageDivert(MessageHook divert) {
    g_messages.divert = std::move(divert);
}

void logMessage(const std::string& caption, const std::string& text) {
    if (g_messages.hook)
        g_messages.hook(caption, text);
    else
        toStderr(caption, text);
}

void showMessageOnStderr(const std::string& caption, const std::string& text) {
    if (g_messages.recording) g_messages.recorded.push_back(caption + ": " + text);
    toStderr(caption, text);
}

void startRecordingMessages() {
    g_messages.recording = true;
    g_messages.recorded.clear();
}

std::vector<std::string> stopRecordingMessages() {
    g_messages.recording = false;
    // The recorded vector is handed back by move; the next startRecordingMessages clears it before
    // use.
    return std::move(g_messages.recorded);
}

void showMessage(const char* caption, const std::string& text, MessageIcon icon) {
    // Recording comes first, so a message is recorded whether it then goes to the divert, the
    // hook, a box or stderr.
    if (g_messages.recording) g_messages.recorded.push_back(std::string(caption) + ": " + text);
    if (g_messages.divert) {
        g_messages.divert(caption, text);
        return;
    }
    if (g_messages.hook) {
        g_messages.hook(caption, text);
        return;
    }
    // A nonzero return from SDL_ShowSimpleMessageBox means the box failed, so the text still
    // reaches stderr.
    if (!displayAvailable() || SDL_ShowSimpleMessageBox(sdlFlags(icon), caption, text.c_str(), nullptr) != 0)
        toStderr(caption, text);
}

bool askYesNo(const char* caption, const std::string& text, MessageIcon icon) {
    if (g_messages.hook) {
        g_messages.hook(caption, text);
        return false;
    }
    if (!displayAvailable()) {
        toStderr(caption, text);
        return false;
    }
    // Yes has id 1 and answers Return, and No has id 0 and answers Escape; only id 1 counts as
    // yes.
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

// [SECTION] Fatal end

void endProcessFatally() {
    if (g_messages.fatalEndHandler) {
        g_messages.fatalEndHandler();
        return;
    }
    std::exit(kFatalExitStatus);
}

void setFatalEndHandler(std::function<void()> handler) {
    g_messages.fatalEndHandler = std::move(handler);
}

}  // namespace platform
