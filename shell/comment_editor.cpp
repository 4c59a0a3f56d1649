/*
 * Keeps notes stamped with demo times and, once per frame through pass, lists the notes currently
 * on screen as overlay lines. While the demo is paused, Tab selects a note or, with left Shift,
 * adds one, Delete removes the selected note and Enter toggles editing. typedCharacter turns a key
 * into the byte stored in the text, and type applies fresh presses and key repeat to the note
 * being edited. The selection and the repeat state persist across passes.
 */
#include "shell/comment_editor.h"

#include "platform/format_text.h"

namespace {

constexpr float kShowSeconds = 2.0f;
constexpr float kShowSecondsPerCharacter = 0.05f;
constexpr uint32_t kRepeatDelayMs = 400;
constexpr uint32_t kRepeatIntervalMs = 50;
constexpr uint32_t kBlinkPeriodMs = 1000;
constexpr uint32_t kCursorOnMs = 500;
constexpr int kBackspace = 8;

bool showing(const Comment& comment, float demoTime) {
    // A note shows for 2 s plus 0.05 s per character from its time: a 20-character note at 10 s
    // shows while 10 <= t < 13.
    return comment.time <= demoTime &&
           demoTime < comment.time + kShowSecondsPerCharacter * static_cast<float>(comment.text.size()) + kShowSeconds;
}

// Repeats a key held this long has made: one at 400 ms, then one every 50 ms.
uint32_t repeatsAfter(uint32_t heldMs) {
    // 400 ms gives 0 repeats, 401 to 450 ms give 1, and 451 ms gives 2.
    return heldMs <= kRepeatDelayMs ? 0 : (heldMs - kRepeatDelayMs - 1) / kRepeatIntervalMs + 1;
}

}  // namespace

int typedCharacter(platform::Key key, bool shift) {
    using platform::Key;
    // Relies on Key::A to Key::Z, and Digit0 to Digit9 below, being consecutive enum values.
    if (key >= Key::A && key <= Key::Z) {
        const int letter = static_cast<int>(key) - static_cast<int>(Key::A);
        return (shift ? 'A' : 'a') + letter;
    }
    if (key >= Key::Digit0 && key <= Key::Digit9) {
        static constexpr int kShifted[] = {'=', '!', '"', '#', 0xA4, '%', '&', '/', '(', ')'};
        const int digit = static_cast<int>(key) - static_cast<int>(Key::Digit0);
        return shift ? kShifted[digit] : '0' + digit;
    }
    switch (key) {
    case Key::Space: return ' ';
    case Key::Backspace: return kBackspace;
    case Key::Minus: return shift ? '?' : '+';
    case Key::Slash: return shift ? '_' : '-';
    case Key::Comma: return shift ? ';' : ',';
    case Key::Period: return shift ? ':' : '.';
    case Key::Semicolon: return shift ? 0xD6 : 0xF6;   // O and o with diaeresis
    case Key::Apostrophe: return shift ? 0xC4 : 0xE4;  // A and a with diaeresis
    case Key::Backslash: return shift ? '*' : '\'';
    case Key::LeftBracket: return shift ? 0xC5 : 0xE5;  // A and a with ring
    case Key::Equals: return shift ? '`' : 0xB4;        // grave and acute accents
    case Key::RightBracket: return shift ? '^' : 0xA8;  // circumflex and diaeresis
    case Key::Grave: return shift ? 0xBD : 0xA7;        // one half and section sign
    case Key::NonUsBackslash: return shift ? '>' : '<';
    default: return -1;
    }
}

void CommentEditor::apply(int character, Comment& target) {
    if (character == kBackspace) {
        if (!target.text.empty()) target.text.pop_back();
    } else if (target.text.size() < kMaxCommentLength) {
        target.text += static_cast<char>(character);
    }
}

void CommentEditor::type(const CommentKeys& keys, Comment* target) {
    // Fresh presses type in the order they came; the last one pressed is the one that repeats.
    for (const TypingKey& key : keys.typing) {
        if (!key.pressed) continue;
        if (target) apply(key.character, *target);
        repeatKey_ = key.key;
        repeatHeldMs_ = 0;
    }
    const TypingKey* repeating = nullptr;
    for (const TypingKey& key : keys.typing)
        if (key.key == repeatKey_) repeating = &key;
    if (!repeating) {
        repeatKey_ = -1;
        return;
    }
    // Repeats come from the difference of two cumulative counts, so one long frame can type
    // several: 380 ms held plus a 100 ms frame gives 2 - 0 = 2 repeats.
    const uint32_t before = repeatsAfter(repeatHeldMs_);
    repeatHeldMs_ += repeating->heldMs;
    const uint32_t due = repeatsAfter(repeatHeldMs_) - before;
    // With no target the loop stops at once, but the repeat state is still tracked.
    for (uint32_t i = 0; i < due && target; ++i) apply(repeating->character, *target);
    if (!repeating->held) repeatKey_ = -1;
}

std::vector<OverlayLine> CommentEditor::pass(float demoTime, bool paused, uint32_t elapsedMs, const CommentKeys& keys) {
    std::vector<size_t> visible;
    for (size_t i = 0; i < comments_.size(); ++i)
        if (showing(comments_[i], demoTime)) visible.push_back(i);

    // visible holds comments_ indices in ascending order, so after the erase each later entry
    // shifts down by one.
    if (paused && keys.deletePressed && selected_ < static_cast<int>(visible.size())) {
        comments_.erase(comments_.begin() + static_cast<std::ptrdiff_t>(visible[static_cast<size_t>(selected_)]));
        visible.erase(visible.begin() + selected_);
        for (size_t j = static_cast<size_t>(selected_); j < visible.size(); ++j) --visible[j];
        ++listChanges_;
    }

    std::vector<OverlayLine> lines;
    const bool cursorOn = elapsedMs % kBlinkPeriodMs < kCursorOnMs;
    for (size_t j = 0; j < visible.size(); ++j) {
        const bool isSelected = static_cast<int>(j) == selected_;
        // Numbers are positions among the visible notes, not in comments_; the flag is set on
        // every line while playing and only on the selected line while paused.
        OverlayLine line{platform::formatText("%zu: ", j) + comments_[visible[j]].text, isSelected || !paused};
        if (isSelected && editMode_ && cursorOn) line.text += '|';
        lines.push_back(std::move(line));
    }

    // While playing there is no selection or typing, and a key held into a pause must be pressed
    // again to repeat.
    if (!paused) {
        repeatKey_ = -1;
        return lines;
    }
    size_t lineCount = visible.size();
    if (keys.tabPressed) {
        if (keys.leftShift) {
            // The new note is the next line from the next pass on; it counts already.
            comments_.push_back({demoTime, ""});
            visible.push_back(comments_.size() - 1);
            selected_ = static_cast<int>(lineCount++);
            ++listChanges_;
        } else {
            ++selected_;
        }
    }
    // Wraps when Tab moves past the last line or a delete shrinks the list; with no lines the
    // selection is 0 and there is no target.
    if (selected_ >= static_cast<int>(lineCount)) selected_ = 0;
    if (keys.enterPressed) editMode_ = !editMode_;
    Comment* target = editMode_ && selected_ < static_cast<int>(lineCount)
                          ? &comments_[visible[static_cast<size_t>(selected_)]]
                          : nullptr;
    type(keys, target);
    return lines;
}
