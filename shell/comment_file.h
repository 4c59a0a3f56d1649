// The developer comments file "comments.txt" in the working directory: time
// stamped notes, read at start-up and written at shutdown with `comments 1`.
// It is the developer's own file, not demo data, so it is read from disk
// directly (not through the data pack, not listed in "datapack.txt"), and a
// missing file is simply no notes.
//
// Format: a header line "# comments saved with build-revision N", then per
// note its time ("%3.3f"), one blank, its text and a line feed. Reading:
// the characters before a line's first blank are the time, the rest up to
// the line feed the text; a "#" before the first blank makes the rest of
// the line a remark; a line feed before the first blank does not end the
// line (it runs on into the next); a last line without a line feed is not a
// note; a byte 255 ends the file. A time that does not read as a finite
// number takes the previous note's (0 for the first); text past
// kMaxCommentLength characters is dropped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kCommentsFileName = "comments.txt";
inline constexpr size_t kMaxCommentLength = 1023;

struct Comment {
    float time = 0.0f;  // seconds of demo time
    std::string text;   // at most kMaxCommentLength characters, no line feed
};

// The notes in bytes, in file order.
std::vector<Comment> parseComments(std::string_view bytes);

// The whole file for notes, header first.
std::string formatComments(const std::vector<Comment>& comments, int buildRevision);

// Reads kCommentsFileName; empty when there is none.
std::vector<Comment> loadComments();

// Replaces kCommentsFileName. False, with a warning on stderr, when it
// cannot be written (the notes are then only in memory).
bool saveComments(const std::vector<Comment>& comments, int buildRevision);
