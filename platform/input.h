// Keyboard, focus and quit requests, fed by pollEvents().
//
// Keys are named by their position on the keyboard (scancodes), so the
// navigation keys work whatever the layout. Key state is kept from the key
// events themselves, not sampled: a key that went down and up again between
// two polls still counts as pressed at the second poll, and how long each key
// was held is measured from the events' times, so slow frames lose no taps.
// Events can be injected (tests, automation); they take the same path as the
// keyboard's.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

enum class Key {
    Escape,
    Space,
    Left,
    Right,
    Up,
    Down,
    LeftShift,
    RightShift,
    KeypadPlus,
    KeypadMinus,
    Delete,
    Tab,
    Enter,
    Backspace,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    // The punctuation row and the keys right of L, named after their US legends.
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Backslash,
    Semicolon,
    Apostrophe,
    Grave,
    Comma,
    Period,
    Slash,
    NonUsBackslash,
    Count
};

struct InputEvents {
    bool closeRequested = false;  // the window's close button
    bool quitRequested = false;   // the process was asked to quit (SIGINT, SIGTERM, the desktop)
};

// What a key did between the previous poll and the latest one.
struct KeyActivity {
    bool down = false;     // held at the latest poll, or pressed since the one before
    bool held = false;     // held at the latest poll
    bool pressed = false;  // went down since the previous poll (key repeat does not count)
    uint32_t heldMs = 0;   // milliseconds it was held within that interval
};

// Drains the event queue; nowMs (platform::ticksMs) ends the interval the
// key activity covers.
InputEvents pollEvents(uint32_t nowMs);

KeyActivity keyActivity(Key key);
bool keyDown(Key key);  // keyActivity(key).down

// A key going down, and whether a Shift key was held at that moment.
struct KeyPress {
    Key key = Key::Count;
    bool shift = false;
};

// The keys that went down between the previous poll and the latest one, in
// the order they did (a key pressed twice is there twice): typing keeps its
// order and its Shift however slow the passes.
const std::vector<KeyPress>& keyPresses();
bool hasFocus();

// Queue what the keyboard, the window system or a signal would send.
void injectKey(Key key, bool down);
void injectFocus(bool focused);
void injectWindowClose();
void injectQuit();

}  // namespace platform
