/*
 * Keeps keyboard, focus and close/quit state from SDL's event queue, measured per interval between
 * polls. pollEvents drains the queue and feeds key events to keyEvent with times clamped into the
 * interval. It then freezes each key's activity and the ordered press list into snapshots and
 * resets the collecting fields. The query functions read only those snapshots, held in the one
 * global g_input, so they change only when pollEvents runs; the inject functions queue synthetic
 * events for the next poll.
 */
#include "platform/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>

#include "platform/clock.h"

namespace platform {

namespace {

// Entry i is the scancode of the Key whose value is i, so a new Key needs its scancode at the same
// position; the static_assert below checks only the count.
constexpr SDL_Scancode kScancodes[] = {
    SDL_SCANCODE_ESCAPE,      SDL_SCANCODE_SPACE,
    SDL_SCANCODE_LEFT,        SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_UP,          SDL_SCANCODE_DOWN,
    SDL_SCANCODE_LSHIFT,      SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_KP_PLUS,     SDL_SCANCODE_KP_MINUS,
    SDL_SCANCODE_DELETE,      SDL_SCANCODE_TAB,
    SDL_SCANCODE_RETURN,      SDL_SCANCODE_BACKSPACE,
    SDL_SCANCODE_A,           SDL_SCANCODE_B,
    SDL_SCANCODE_C,           SDL_SCANCODE_D,
    SDL_SCANCODE_E,           SDL_SCANCODE_F,
    SDL_SCANCODE_G,           SDL_SCANCODE_H,
    SDL_SCANCODE_I,           SDL_SCANCODE_J,
    SDL_SCANCODE_K,           SDL_SCANCODE_L,
    SDL_SCANCODE_M,           SDL_SCANCODE_N,
    SDL_SCANCODE_O,           SDL_SCANCODE_P,
    SDL_SCANCODE_Q,           SDL_SCANCODE_R,
    SDL_SCANCODE_S,           SDL_SCANCODE_T,
    SDL_SCANCODE_U,           SDL_SCANCODE_V,
    SDL_SCANCODE_W,           SDL_SCANCODE_X,
    SDL_SCANCODE_Y,           SDL_SCANCODE_Z,
    SDL_SCANCODE_0,           SDL_SCANCODE_1,
    SDL_SCANCODE_2,           SDL_SCANCODE_3,
    SDL_SCANCODE_4,           SDL_SCANCODE_5,
    SDL_SCANCODE_6,           SDL_SCANCODE_7,
    SDL_SCANCODE_8,           SDL_SCANCODE_9,
    SDL_SCANCODE_MINUS,       SDL_SCANCODE_EQUALS,
    SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
    SDL_SCANCODE_BACKSLASH,   SDL_SCANCODE_SEMICOLON,
    SDL_SCANCODE_APOSTROPHE,  SDL_SCANCODE_GRAVE,
    SDL_SCANCODE_COMMA,       SDL_SCANCODE_PERIOD,
    SDL_SCANCODE_SLASH,       SDL_SCANCODE_NONUSBACKSLASH,
};
static_assert(sizeof(kScancodes) / sizeof(kScancodes[0]) == static_cast<size_t>(Key::Count));

constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

// activity is the snapshot the queries read; pressed and heldMs collect the current interval and
// are reset by pollEvents; held and heldSinceMs carry over between intervals.
struct KeyState {
    bool held = false;
    uint32_t heldSinceMs = 0;  // when it went down, or the interval's start
    KeyActivity activity;      // over the last completed interval
    bool pressed = false;      // in the interval being collected
    uint32_t heldMs = 0;
};

// All of the input module's process-wide state.
struct InputState {
    std::array<KeyState, kKeyCount> keys{};
    bool focusKnown = false;  // the window system's focus is taken once, then followed by events
    bool focus = false;
    uint32_t lastPollMs = 0;
    bool polled = false;
    std::vector<KeyPress> pressesCollecting;  // in the interval being collected
    std::vector<KeyPress> presses;            // over the last completed interval
};

InputState g_input;

int keyIndexOf(SDL_Scancode code) {
    for (size_t i = 0; i < kKeyCount; ++i)
        if (kScancodes[i] == code) return static_cast<int>(i);
    return -1;
}

// An event's time in ticksMs terms, never before the interval's start nor
// after its end.
uint32_t eventTimeMs(const SDL_Event& event, uint32_t intervalStart, uint32_t nowMs) {
    const uint32_t sdlNow = SDL_GetTicks();
    // Only the event's age comes from SDL's clock, and a timestamp later than SDL's now counts as
    // age 0. Example: for an interval from 980 to 1000, an event 5 ms old gets 995, while one 50
    // ms old is clamped to 980.
    const uint32_t age = sdlNow - std::min(sdlNow, event.common.timestamp);
    const uint32_t at = nowMs - std::min(age, nowMs - intervalStart);
    return at;
}

void keyEvent(const SDL_KeyboardEvent& key, uint32_t at) {
    const int index = keyIndexOf(key.keysym.scancode);
    if (index < 0) return;
    KeyState& state = g_input.keys[static_cast<size_t>(index)];
    if (key.type == SDL_KEYDOWN) {
        // Key repeat and a second down while held are dropped, so one physical press gives one
        // pressed flag and one KeyPress.
        if (key.repeat != 0 || state.held) return;
        state.held = true;
        state.pressed = true;
        state.heldSinceMs = at;
        // Events are handled in queue order, so a Shift that went down earlier in the same poll
        // already counts here.
        const bool shift = g_input.keys[static_cast<size_t>(Key::LeftShift)].held ||
                           g_input.keys[static_cast<size_t>(Key::RightShift)].held;
        g_input.pressesCollecting.push_back({static_cast<Key>(index), shift});
    } else if (state.held) {
        state.held = false;
        state.heldMs += at - state.heldSinceMs;
    }
}

SDL_Event windowEvent(Uint8 which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    event.window.windowID = window ? SDL_GetWindowID(window) : 0;
    return event;
}

}  // namespace

InputEvents pollEvents(uint32_t nowMs) {
    if (!g_input.focusKnown) {
        g_input.focusKnown = true;
        g_input.focus = SDL_GetKeyboardFocus() != nullptr;
    }
    // The first poll has a zero-length interval, so all its events are stamped nowMs.
    const uint32_t intervalStart = g_input.polled ? g_input.lastPollMs : nowMs;
    InputEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        // Closing the last window also brings SDL_QUIT; the close wins.
        case SDL_QUIT: events.quitRequested = true; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: keyEvent(event.key, eventTimeMs(event, intervalStart, nowMs)); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.closeRequested = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_input.focus = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_input.focus = false;
            break;
        default: break;
        }
    }
    for (KeyState& state : g_input.keys) {
        if (state.held) {
            // Example: with the previous poll at 1000, a key down at 1004 and still held at 1016
            // gives heldMs 12 and restarts its count at 1016. A tap from 1004 to 1010 gives down
            // and pressed true, held false and heldMs 6.
            state.heldMs += nowMs - std::max(state.heldSinceMs, intervalStart);
            state.heldSinceMs = nowMs;
        }
        state.activity = {state.held || state.pressed, state.held, state.pressed, state.heldMs};
        state.pressed = false;
        state.heldMs = 0;
    }
    // The finished list goes to presses; the old buffer is cleared and reused for the next
    // interval.
    g_input.presses.swap(g_input.pressesCollecting);
    g_input.pressesCollecting.clear();
    g_input.lastPollMs = nowMs;
    g_input.polled = true;
    return events;
}

KeyActivity keyActivity(Key key) {
    // Key::Count reads as all false and zero.
    if (key == Key::Count) return {};
    return g_input.keys[static_cast<size_t>(key)].activity;
}

bool keyDown(Key key) {
    return keyActivity(key).down;
}

const std::vector<KeyPress>& keyPresses() {
    return g_input.presses;
}

bool hasFocus() {
    return g_input.focus;
}

void injectKey(Key key, bool down) {
    if (key == Key::Count) return;
    SDL_Event event{};
    // repeat stays zero, so the down counts as a fresh press unless the key is already held.
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = kScancodes[static_cast<size_t>(key)];
    SDL_PushEvent(&event);
}

void injectFocus(bool focused) {
    SDL_Event event = windowEvent(focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&event);
}

void injectWindowClose() {
    SDL_Event event = windowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&event);
}

void injectQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

}  // namespace platform
