// The developer comments while the demo plays: which notes show over the
// picture, and the editor that changes them while playback is paused.
//
// The editor owns the notes from start-up to shutdown (loaded and saved by
// shell/comment_file.h). Pure logic, like the demo clock: demo time, pause,
// the loop's milliseconds and the keys come in; the overlay's lines come
// out, for shell/comment_overlay.h to draw.
//
// A note at time s with n characters shows while s <= t < s + 2 + 0.05 n.
// The overlay's lines are the showing notes in list order, numbered from 0.
// While paused: Shift+Tab adds an empty note at the paused time and selects
// it, Tab selects the next line (past the last, the first), Delete removes
// the selected one (the next takes its number), Enter toggles edit mode, in
// which typing goes to the selected note (Backspace removes the last
// character; at most kMaxCommentLength are taken). A typing key types once
// when it goes down, again after 400 ms held, then every 50 ms, counted in
// time, not passes. Every key that goes down types, in the order they went
// down, also when several fall between two passes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "shell/comment_file.h"

// What a key types with Shift up or down, on the national layout the notes
// are written with (Finnish; keys named by their US position); -1 for keys
// that do not type (arrows, Delete, Escape, Tab, Enter, Shift, the keypad).
// 8 is Backspace.
int typedCharacter(platform::Key key, bool shift);

// A typing key's activity over one pass.
struct TypingKey {
    int key = 0;           // which key, to follow it from pass to pass
    int character = 0;     // what it types, Shift applied (8: Backspace)
    bool pressed = false;  // went down since the previous pass
    bool held = false;     // still down at the end of the pass
    uint32_t heldMs = 0;   // how long it was down within the pass
};

struct CommentKeys {
    bool deletePressed = false;
    bool tabPressed = false;
    bool enterPressed = false;
    bool leftShift = false;         // with Tab: add a note
    std::vector<TypingKey> typing;  // the typing keys down during the pass; those pressed in the order they went down
};

struct OverlayLine {
    std::string text;          // "N: text", with "|" after it while the cursor blinks on
    bool highlighted = false;  // white; the others light grey
};

class CommentEditor {
public:
    explicit CommentEditor(std::vector<Comment> comments = {}) : comments_(std::move(comments)) {}

    // One pass: elapsedMs (since the loop began) blinks the cursor; keys act
    // only while paused. Returns the overlay's lines.
    std::vector<OverlayLine> pass(float demoTime, bool paused, uint32_t elapsedMs, const CommentKeys& keys);

    const std::vector<Comment>& comments() const { return comments_; }
    bool editing() const { return editMode_; }
    int selected() const { return selected_; }
    // Grows whenever a note is added or removed (its time can then be a jump mark).
    int listChanges() const { return listChanges_; }

private:
    void type(const CommentKeys& keys, Comment* target);
    static void apply(int character, Comment& target);

    std::vector<Comment> comments_;
    int selected_ = 0;
    bool editMode_ = false;
    int listChanges_ = 0;
    int repeatKey_ = -1;         // the typing key that repeats, -1 for none
    uint32_t repeatHeldMs_ = 0;  // how long it has been down
};
