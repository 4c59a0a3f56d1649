/*
 * Turns the notes file's bytes into notes and back, and moves them between memory and
 * kCommentsFileName on disk. parseComments reads the bytes once as a three-state reader (time,
 * text, remark) and adds a note only when a text field meets its line feed. formatComments writes
 * the header, which reads back as a remark, then one line per note in the form parseComments
 * accepts. saveComments formats first, then writes and closes, and reports failure of either step
 * on stderr.
 */
#include "shell/comment_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/format_text.h"

namespace {

// Enough for any time written with "%3.3f"; longer time fields are junk and
// are read no further.
constexpr size_t kMaxTimeField = 64;

// The reader's place within a line.
enum class Field { Time, Text, Remark };

}  // namespace

std::vector<Comment> parseComments(std::string_view bytes) {
    std::vector<Comment> comments;
    Field field = Field::Time;
    std::string time;
    std::string text;
    // Starts at 0, so a first note whose time does not read takes 0; later ones inherit the last
    // readable time.
    float previousTime = 0.0f;
    for (const char c : bytes) {
        // Reading stops at once: a note still being gathered is dropped, like a last line without
        // its line feed.
        if (static_cast<unsigned char>(c) == 255) break;
        switch (field) {
        case Field::Time:
            if (c == ' ') {
                field = Field::Text;
            } else if (c == '#') {
                field = Field::Remark;
            } else if (time.size() < kMaxTimeField) {
                time += c;  // a line feed here runs on into the next line
            }
            break;
        case Field::Text:
            if (c == '\n') {
                char* end = nullptr;
                const float value = std::strtof(time.c_str(), &end);
                // end at the start means nothing read as a number ("abc" keeps previousTime);
                // strtof takes a numeric prefix, so "1.5x" gives 1.5.
                if (end != time.c_str() && std::isfinite(value)) previousTime = value;
                comments.push_back({previousTime, text});
                time.clear();
                text.clear();
                field = Field::Time;
            } else if (text.size() < kMaxCommentLength) {
                text += c;
            }
            break;
        case Field::Remark:
            if (c == '\n') {
                // Clearing time drops what came before the '#', so "12#x" never lends its 12 to
                // the next line.
                time.clear();
                field = Field::Time;
            }
            break;
        }
    }
    return comments;
}

std::string formatComments(const std::vector<Comment>& comments, int buildRevision) {
    std::string file = "# comments saved with build-revision " + std::to_string(buildRevision) + "\n";
    for (const Comment& comment : comments) {
        file += platform::formatText("%3.3f ", static_cast<double>(comment.time));
        file += comment.text;
        file += '\n';
    }
    return file;
}

std::vector<Comment> loadComments() {
    std::ifstream in(kCommentsFileName, std::ios::binary);
    if (!in) return {};
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseComments(bytes);
}

bool saveComments(const std::vector<Comment>& comments, int buildRevision) {
    const std::string file = formatComments(comments, buildRevision);
    std::FILE* out = std::fopen(kCommentsFileName, "wb");
    // fwrite counts 1-byte items, so a short write shows as fewer than file.size().
    const bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing is tried whenever the file opened, even after a failed write; buffered data that
    // cannot be flushed fails here.
    const bool closed = out && std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "demoplayer: warning: %s cannot be written (%s); %zu notes are not saved\n",
                     kCommentsFileName, std::strerror(errno), comments.size());
        return false;
    }
    return true;
}
