#include "platform/input.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

SDL_Scancode scancodeOf(Key key) {
    static constexpr SDL_Scancode kTable[] = {
        SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SPACE, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
        SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT,
        SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_DELETE, SDL_SCANCODE_TAB,
        SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSPACE,
        SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
        SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
        SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R,
        SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
        SDL_SCANCODE_Y, SDL_SCANCODE_Z,
        SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
        SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9,
        SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
        SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE,
        SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_NONUSBACKSLASH,
    };
    static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Key::Count));
    return kTable[static_cast<int>(key)];
}

}  // namespace

InputEvents pollEvents() {
    InputEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Closing the last window also brings SDL_QUIT; the close wins.
        if (event.type == SDL_QUIT) events.quitRequested = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            events.closeRequested = true;
    }
    return events;
}

bool keyDown(Key key) {
    if (key == Key::Count) return false;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const int code = scancodeOf(key);
    return state && code < count && state[code] != 0;
}

bool hasFocus() { return SDL_GetKeyboardFocus() != nullptr; }

}  // namespace platform
