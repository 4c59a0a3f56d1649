// Keyboard state, focus and window-close requests, fed by pollEvents().
// Keys are named by their position on the keyboard (scancodes), so the
// navigation keys work whatever the layout.
#pragma once

namespace platform {

enum class Key {
    Escape, Space, Left, Right, Up, Down, LeftShift, RightShift,
    KeypadPlus, KeypadMinus, Delete, Tab, Enter, Backspace,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    // The punctuation row and the keys right of L, named after their US legends.
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe,
    Grave, Comma, Period, Slash, NonUsBackslash,
    Count
};

struct InputEvents {
    bool closeRequested = false;  // the window's close button
    bool quitRequested = false;   // the process was asked to quit (SIGINT, SIGTERM, the desktop)
};

// Drains the event queue, updating key state and focus.
InputEvents pollEvents();

bool keyDown(Key key);
bool hasFocus();

}  // namespace platform
