// The comment editor without a display: which notes show, numbering and
// colours, the keys while paused, typing with key repeat counted in time,
// and the national key map.
#include "shell/comment_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Key;

// Keeps only the text so comparisons ignore highlighting.
std::vector<std::string> texts(const std::vector<OverlayLine>& lines) {
    std::vector<std::string> out;
    for (const OverlayLine& line : lines) out.push_back(line.text);
    return out;
}

// Builds keys that carry only typed characters, with every other flag at its default.
CommentKeys typing(std::vector<TypingKey> keys) {
    CommentKeys k;
    k.typing = std::move(keys);
    return k;
}

// A key that went down during this pass. heldMs is the time it counts as held within the pass.
// held says whether it is still down when the pass ends; false stops its repeat after this pass's
// time is counted.
TypingKey press(Key key, int character, uint32_t heldMs = 10, bool held = false) {
    return {static_cast<int>(key), character, true, held, heldMs};
}

// A key already down from an earlier pass, so it types nothing on its own and only adds held time
// toward repeats.
TypingKey hold(Key key, int character, uint32_t heldMs, bool held = true) {
    return {static_cast<int>(key), character, false, held, heldMs};
}

// Cursor off: elapsed 600 ms into a blink period.
constexpr uint32_t kNoCursor = 600;

TEST(CommentEditor, NotesShowForTwoSecondsPlusFiftyMsPerCharacter) {
    CommentEditor editor({{10.0f, std::string(20, 'x')}, {11.0f, ""}});
    struct Case {
        float time;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {9.99f, {}},
        {10.0f, {"0: " + std::string(20, 'x')}},
        {11.5f, {"0: " + std::string(20, 'x'), "1: "}},
        {12.99f, {"0: " + std::string(20, 'x'), "1: "}},
        {13.0f, {}},
    };
    // pass takes the demo time, the paused flag, the elapsed ms used for the cursor blink, and
    // this pass's keys, and returns the visible lines.
    for (const Case& c : cases) EXPECT_EQ(texts(editor.pass(c.time, false, 0, {})), c.lines) << c.time;
}

// While playing, every visible line is highlighted; while paused, only the selected one is, with
// selection starting at 0.
TEST(CommentEditor, ColoursFollowSelectionOnlyWhilePaused) {
    CommentEditor editor({{0.0f, "a"}, {0.0f, "b"}});
    for (const OverlayLine& line : editor.pass(1.0f, false, 0, {})) EXPECT_TRUE(line.highlighted);
    const std::vector<OverlayLine> paused = editor.pass(1.0f, true, 0, {});
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_TRUE(paused[0].highlighted);
    EXPECT_FALSE(paused[1].highlighted);
}

TEST(CommentEditor, ShiftTabAddsASelectedNoteThatTypingFills) {
    CommentEditor editor({{0.0f, "old"}});
    CommentKeys addNote;
    addNote.tabPressed = true;
    addNote.leftShift = true;
    // Shift+Tab while paused adds an empty note at the current time, selects it and counts a
    // change to the list.
    editor.pass(1.0f, true, kNoCursor, addNote);
    ASSERT_EQ(editor.comments().size(), 2u);
    EXPECT_EQ(editor.comments()[1].time, 1.0f);
    EXPECT_EQ(editor.selected(), 1) << "the new note is selected, not the first line";
    EXPECT_GT(editor.listChanges(), 0);

    CommentKeys enter;
    enter.enterPressed = true;
    // Enter toggles edit mode. Typed characters go only to the selected note, and only while
    // editing.
    editor.pass(1.0f, true, kNoCursor, enter);
    EXPECT_TRUE(editor.editing());
    editor.pass(1.0f, true, kNoCursor, typing({press(Key::H, 'H'), press(Key::I, 'i')}));
    EXPECT_EQ(editor.comments()[1].text, "Hi");
    // The cursor blinks on the line being edited.
    EXPECT_EQ(texts(editor.pass(1.0f, true, 100, {})), (std::vector<std::string>{"0: old", "1: Hi|"}));
    EXPECT_EQ(texts(editor.pass(1.0f, true, 700, {})), (std::vector<std::string>{"0: old", "1: Hi"}));
    editor.pass(1.0f, true, kNoCursor, enter);
    EXPECT_FALSE(editor.editing());
    editor.pass(1.0f, true, kNoCursor, typing({press(Key::X, 'x')}));
    EXPECT_EQ(editor.comments()[1].text, "Hi") << "no typing outside edit mode";
}

// Tab steps the selection through the visible lines only, and wraps after the last. Delete removes
// the selected note. "later" at 50 s is never visible, so it is never selected or deleted.
TEST(CommentEditor, TabAndDeleteWhilePaused) {
    CommentEditor editor({{0.0f, "a"}, {0.0f, "b"}, {0.0f, "c"}, {50.0f, "later"}});
    CommentKeys tab;
    tab.tabPressed = true;
    CommentKeys del;
    del.deletePressed = true;
    editor.pass(1.0f, false, 0, tab);
    EXPECT_EQ(editor.selected(), 0) << "keys act only while paused";
    editor.pass(1.0f, true, 0, tab);
    EXPECT_EQ(editor.selected(), 1);
    // Deleting line 1 gives its number to the next line in the same pass.
    EXPECT_EQ(texts(editor.pass(1.0f, true, kNoCursor, del)), (std::vector<std::string>{"0: a", "1: c"}));
    ASSERT_EQ(editor.comments().size(), 3u);
    EXPECT_EQ(editor.comments()[2].text, "later");
    editor.pass(1.0f, true, 0, tab);
    EXPECT_EQ(editor.selected(), 0) << "past the last line, the first";
    // The first two deletes remove "a" and "c". The third finds no visible line and removes
    // nothing.
    editor.pass(1.0f, true, 0, del);
    editor.pass(1.0f, true, 0, del);
    editor.pass(1.0f, true, 0, del);
    ASSERT_EQ(editor.comments().size(), 1u) << "nothing showing, nothing deleted";
    EXPECT_EQ(editor.comments()[0].text, "later");
}

TEST(CommentEditor, TypingKeepsOrderBackspaceAndTheLimit) {
    CommentEditor editor({{0.0f, ""}});
    CommentKeys enter;
    enter.enterPressed = true;
    editor.pass(0.0f, true, 0, enter);
    // Keys that fell between two passes type in the order they went down.
    editor.pass(0.0f, true, 0, typing({press(Key::B, 'b'), press(Key::A, 'a'), press(Key::B, 'b')}));
    // Keys arriving in one pass are applied in list order, so repeated keys type again rather than
    // merging.
    EXPECT_EQ(editor.comments()[0].text, "bab");
    editor.pass(0.0f, true, 0,
                typing({press(Key::Backspace, 8), press(Key::Backspace, 8), press(Key::Backspace, 8),
                        press(Key::Backspace, 8)}));
    EXPECT_EQ(editor.comments()[0].text, "") << "Backspace on an empty text does nothing";
    // Character 8 (Backspace) removes the last character. Text is capped at kMaxCommentLength, so
    // the five extra presses are dropped.
    std::vector<TypingKey> many(kMaxCommentLength + 5, press(Key::Z, 'z'));
    editor.pass(0.0f, true, 0, typing(many));
    EXPECT_EQ(editor.comments()[0].text.size(), kMaxCommentLength);
}

// The press types once. Repeat k then types once the held time exceeds 400 + 50k ms, and held time
// adds up across passes. Worked: 1000 ms passes thresholds 400 through 950, giving 12 repeats and
// 13 characters. 400 ms exactly gives none, 401 ms gives one.
TEST(CommentEditor, KeyRepeatIsCountedInTime) {
    struct Case {
        const char* name;
        std::vector<std::vector<TypingKey>> passes;
        size_t typed;
    };
    const Case cases[] = {
        {"a tap", {{press(Key::A, 'a', 30)}}, 1},
        {"held 400 ms", {{press(Key::A, 'a', 200, true)}, {hold(Key::A, 'a', 200)}}, 1},
        {"held 401 ms", {{press(Key::A, 'a', 200, true)}, {hold(Key::A, 'a', 201)}}, 2},
        {"held 1 s in one slow pass", {{press(Key::A, 'a', 1000, false)}}, 1 + 12},
        {"held 1 s over two passes", {{press(Key::A, 'a', 500, true)}, {hold(Key::A, 'a', 500, false)}}, 1 + 12},
        {"released: no more", {{press(Key::A, 'a', 100, false)}, {hold(Key::A, 'a', 900)}}, 1},
        {"a new key takes over the repeat",
         {{press(Key::A, 'a', 300, true)}, {press(Key::B, 'b', 300, true), hold(Key::A, 'a', 300)}},
         2},
    };
    for (const Case& c : cases) {
        CommentEditor editor({{0.0f, ""}});
        CommentKeys enter;
        enter.enterPressed = true;
        editor.pass(0.0f, true, 0, enter);
        for (const std::vector<TypingKey>& keys : c.passes) editor.pass(0.0f, true, 0, typing(keys));
        EXPECT_EQ(editor.comments()[0].text.size(), c.typed) << c.name << ": " << editor.comments()[0].text;
    }
    // Short passes: ten of 100 ms type once at the press, then at 400, 450, ... 950 ms.
    CommentEditor editor({{0.0f, ""}});
    CommentKeys enter;
    enter.enterPressed = true;
    editor.pass(0.0f, true, 0, enter);
    editor.pass(0.0f, true, 0, typing({press(Key::A, 'a', 100, true)}));
    for (int i = 0; i < 9; ++i) editor.pass(0.0f, true, 0, typing({hold(Key::A, 'a', 100)}));
    EXPECT_EQ(editor.comments()[0].text, std::string(1 + 12, 'a'));
}

// Letters follow Shift for case, and Space gives a space either way. Several digit and punctuation
// keys map to a national layout, some giving single codes above 0x7F. Navigation, editing,
// modifier and keypad keys give -1 and type nothing.
TEST(CommentEditor, KeyMap) {
    struct Case {
        Key key;
        bool shift;
        int character;
    };
    const Case cases[] = {
        {Key::A, false, 'a'},           {Key::Z, true, 'Z'},           {Key::Digit0, false, '0'},
        {Key::Digit0, true, '='},       {Key::Digit2, true, '"'},      {Key::Digit4, true, 0xA4},
        {Key::Digit7, true, '/'},       {Key::Space, false, ' '},      {Key::Space, true, ' '},
        {Key::Backspace, false, 8},     {Key::Minus, false, '+'},      {Key::Minus, true, '?'},
        {Key::Slash, false, '-'},       {Key::Slash, true, '_'},       {Key::Comma, true, ';'},
        {Key::Period, true, ':'},       {Key::Semicolon, false, 0xF6}, {Key::Semicolon, true, 0xD6},
        {Key::Apostrophe, false, 0xE4}, {Key::Apostrophe, true, 0xC4}, {Key::Backslash, false, '\''},
        {Key::Left, false, -1},         {Key::Delete, false, -1},      {Key::Escape, false, -1},
        {Key::Tab, false, -1},          {Key::Enter, false, -1},       {Key::KeypadPlus, false, -1},
        {Key::LeftShift, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedCharacter(c.key, c.shift), c.character) << static_cast<int>(c.key) << " shift " << c.shift;
}

}  // namespace
