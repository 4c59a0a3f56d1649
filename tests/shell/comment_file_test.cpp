// "comments.txt": the reading rules (remarks, run-on lines, the last line,
// byte 255, broken times, huge and binary input) and the written form.
#include "shell/comment_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Plain copy of a parsed comment's time and text, so that whole vectors of notes can be compared
// with == and printed in gtest failure messages.
struct Note {
    float time;
    std::string text;
};

// Keeps the order that parseComments returns, so each expected vector lists its notes in file
// order.
std::vector<Note> read(const std::string& bytes) {
    std::vector<Note> notes;
    for (const Comment& c : parseComments(bytes)) notes.push_back({c.time, c.text});
    return notes;
}

// Times are compared exactly, because each expected time is a literal that the parser reads back
// bit for bit; the round-trip test uses EXPECT_FLOAT_EQ for a time that was rounded to three
// decimals.
bool operator==(const Note& a, const Note& b) {
    return a.time == b.time && a.text == b.text;
}

// gtest finds this printer through argument-dependent lookup in the same namespace and uses it to
// show a failing note as its time followed by its quoted text.
void PrintTo(const Note& note, std::ostream* out) {
    *out << note.time << " \"" << note.text << "\"";
}

TEST(CommentFile, ReadingRules) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Note> notes;
    };
    // Worked examples: in "1.0 kept\n2.0 dropped" only the first line ends in a line feed, so only
    // it is kept. In the "no number" case, "nan", "inf" and "-1e99" (too large for a float) are
    // all refused and each takes 5.0 from the note before.
    const Case cases[] = {
        {"header and notes",
         "# comments saved with build-revision 1759\n1.500 a note\n20.000 #not a remark\n",
         {{1.5f, "a note"}, {20.0f, "#not a remark"}}},
        {"remark before the blank", "#1.0 x\n2.0 y\n", {{2.0f, "y"}}},
        {"a line without a blank runs on", "12.5\n3.0 z\n", {{12.5f, "z"}}},
        {"last line without a line feed", "1.0 kept\n2.0 dropped", {{1.0f, "kept"}}},
        {"byte 255 ends the file", "1.0 a\n2.0 b\xff\n3.0 c\n", {{1.0f, "a"}}},
        {"empty text", "4.0 \n", {{4.0f, ""}}},
        {"text keeps its blanks", "1.0  two  blanks \n", {{1.0f, " two  blanks "}}},
        {"carriage returns stay in the text", "1.0 dos\r\n", {{1.0f, "dos\r"}}},
        {"a time that is no number takes the previous",
         "5.0 a\nabc b\nnan c\ninf d\n-1e99 e\n",
         {{5.0f, "a"}, {5.0f, "b"}, {5.0f, "c"}, {5.0f, "d"}, {5.0f, "e"}}},
        {"the first broken time is 0", "x y\n", {{0.0f, "y"}}},
        {"empty file", "", {}},
        {"no line feed at all", "1.0 only", {}},
    };
    // The streamed case name labels whichever case fails.
    for (const Case& c : cases) EXPECT_EQ(read(c.bytes), c.notes) << c.name;
}

TEST(CommentFile, HostileInputIsBounded) {
    // A text far past the limit keeps the first kMaxCommentLength characters.
    const std::vector<Note> longText = read("1.0 " + std::string(100000, 'x') + "\n2.0 next\n");
    // ASSERT rather than EXPECT, so that a short result stops the test before the indexing below
    // runs.
    ASSERT_EQ(longText.size(), 2u);
    EXPECT_EQ(longText[0].text, std::string(kMaxCommentLength, 'x'));
    EXPECT_EQ(longText[1].text, "next");
    // A megabyte without a blank is one running time field: no note, no hang.
    EXPECT_TRUE(read(std::string(1 << 20, '7')).empty());
    // Adding " t\n" after the same digits turns them into one note, so the long field is still
    // read through to its end.
    EXPECT_EQ(read(std::string(1 << 20, '7') + " t\n").size(), 1u);
    // Binary junk reads as whatever notes it happens to hold.
    std::string junk;
    // Taking the value modulo 255 keeps every byte between 0 and 254, so the junk never holds byte
    // 255 and is read to its end.
    for (int i = 0; i < 100000; ++i) junk += static_cast<char>((i * 7919) % 255);
    for (const Comment& c : parseComments(junk)) EXPECT_LE(c.text.size(), kMaxCommentLength);
}

TEST(CommentFile, WrittenFormRoundTrips) {
    // 1.23456 must be written as "1.235", and an empty text leaves a trailing blank after "0.000".
    const std::vector<Comment> notes = {{1.23456f, "rounded"}, {0.0f, ""}, {300.5f, "100% sure #1"}};
    const std::string file = formatComments(notes, 1759);
    EXPECT_EQ(file, "# comments saved with build-revision 1759\n1.235 rounded\n0.000 \n300.500 100% sure #1\n");
    const std::vector<Note> back = read(file);
    ASSERT_EQ(back.size(), 3u);
    // The time read back is the rounded 1.235, not the 1.23456 that was written.
    EXPECT_FLOAT_EQ(back[0].time, 1.235f);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(back[2], (Note{300.5f, "100% sure #1"}));
}

}  // namespace
