// demotool pack, unpack and list. Archives are read through the data pack's
// archive code; only writing an archive lives here.
#include "tools/pack.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "datapack/archive_internal.h"

namespace fs = std::filesystem;
using datapack_internal::ArchiveDamage;
using datapack_internal::ArchiveEntry;
using datapack_internal::ArchiveIndex;
using datapack_internal::FileHandle;

namespace {

// [SECTION] Shared helpers

void fail(const char* command, const std::string& text) {
    // Prints a single "demotool COMMAND: TEXT" line to stderr. Every caller in this file returns
    // false or 1 right after it, so a failing command stops at its first message.
    std::fprintf(stderr, "demotool %s: %s\n", command, text.c_str());
}

std::string inQuotes(std::string_view text) {
    // Wraps the name, as rendered by datapack_internal::printableName, in double quotes so names
    // in messages stand out from the text around them.
    return "\"" + datapack_internal::printableName(text) + "\"";
}

// Why path cannot be read as a regular file, for a message.
std::string unreadableReason(const std::string& path) {
    // The error code matters only for the "not a regular file" verdict. A not_found type counts as
    // missing on its own. Any other failure, or a regular file that openRegularFile still refused,
    // falls through to "cannot be read".
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return "no such file";
    if (!error && status.type() != fs::file_type::regular) return "not a regular file";
    return "cannot be read";
}

bool openArchive(const char* command, const std::string& path, FileHandle& archive, ArchiveIndex& index) {
    // Damage in the index is not checked here. list and unpack first handle every entry read
    // before the damage, then report it and fail.
    archive = datapack_internal::openRegularFile(path);
    if (!archive) {
        fail(command, path + ": " + unreadableReason(path));
        return false;
    }
    index = datapack_internal::indexArchive(archive.get());
    return true;
}

// [SECTION] pack

struct ListedName {
    // The 1-based line of the list the name came from. checkFiles uses it to point its messages at
    // that line.
    std::string name;
    int line = 0;
};

// Splits the list into names; false (after a message) on a bad line.
bool parseList(const std::string& listPath, const std::vector<unsigned char>& text, std::vector<ListedName>& names) {
    // A repeated name keeps only its first occurrence and that line number, so "a", "b", "a"
    // yields two names.
    std::unordered_set<std::string> seen;
    std::size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        ++line;
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n') ++end;
        std::string name(reinterpret_cast<const char*>(text.data()) + start, end - start);
        start = end + 1;
        // Only one carriage return is dropped, so CRLF lists work. A line holding just "\r"
        // becomes empty and is refused below.
        if (!name.empty() && name.back() == '\r') name.pop_back();
        const std::string where = listPath + ":" + std::to_string(line) + ": ";
        if (name.empty()) {
            fail("pack", where + "empty file name");
            return false;
        }
        if (name.find('\0') != std::string::npos) {
            fail("pack", where + "file name holds a zero byte");
            return false;
        }
        if (name.size() > datapack_internal::kMaxEntryNameLength) {
            fail("pack", where + "file name is " + std::to_string(name.size()) +
                             " bytes long; an entry name holds at most " +
                             std::to_string(datapack_internal::kMaxEntryNameLength));
            return false;
        }
        // The set stores its own copy during insert, so name can be moved into names afterwards.
        if (seen.insert(name).second) names.push_back({std::move(name), line});
    }
    return true;
}

// Every listed file must be there, readable and small enough for its length field.
bool checkFiles(const std::string& listPath, const std::vector<ListedName>& names) {
    // Runs before anything is written, so a missing or oversized file stops pack before a partial
    // archive exists. It stops at the first file that fails.
    for (const ListedName& listed : names) {
        const std::string where = listPath + ":" + std::to_string(listed.line) + ": " + inQuotes(listed.name) + ": ";
        FileHandle file = datapack_internal::openRegularFile(listed.name);
        if (!file) {
            fail("pack", where + unreadableReason(listed.name));
            return false;
        }
        struct stat info {};
        // fstat on the open handle sizes the file that was actually opened, not whatever the path
        // names a moment later.
        if (::fstat(::fileno(file.get()), &info) != 0) {
            fail("pack", where + "cannot be read");
            return false;
        }
        // Entry lengths are stored in a 32-bit field, so anything past kMaxEntryLength would not
        // fit.
        if (static_cast<std::uint64_t>(info.st_size) > datapack_internal::kMaxEntryLength) {
            fail("pack", where + "larger than the 4 GiB - 1 bytes an entry can hold");
            return false;
        }
    }
    return true;
}

bool writeEntry(std::FILE* out, const std::string& name, const std::vector<unsigned char>& data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    // Entry layout: the name and its terminating zero, a four-byte little-endian length, then the
    // data. Example: length 0x01020304 is written as bytes 04 03 02 01.
    const unsigned char field[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                    static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    // name.size() + 1 also writes the zero that c_str() guarantees, which ends the name in the
    // archive.
    return std::fwrite(name.c_str(), 1, name.size() + 1, out) == name.size() + 1 &&
           std::fwrite(field, 1, sizeof field, out) == sizeof field &&
           std::fwrite(data.data(), 1, data.size(), out) == data.size();
}

// Writes the entries in order to path; false after a message.
bool writeArchive(const std::string& path, const std::vector<std::string>& order, std::vector<std::uint64_t>& lengths,
                  std::uint64_t& totalBytes) {
    // Every return below closes out first. data is one buffer reused for each entry in turn.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        fail("pack", path + ": cannot be created: " + std::strerror(errno));
        return false;
    }
    std::vector<unsigned char> data;
    for (const std::string& name : order) {
        FileHandle file = datapack_internal::openRegularFile(name);
        if (!file || !datapack_internal::readToEnd(file.get(), data)) {
            fail("pack", inQuotes(name) + ": cannot be read");
            std::fclose(out);
            return false;
        }
        // The file is read again here, so its size is checked again. A file that grew since
        // checkFiles would otherwise be cut down by the uint32_t cast in writeEntry.
        if (data.size() > datapack_internal::kMaxEntryLength) {
            fail("pack", inQuotes(name) + ": larger than the 4 GiB - 1 bytes an entry can hold");
            std::fclose(out);
            return false;
        }
        if (!writeEntry(out, name, data)) {
            fail("pack", path + ": write failed: " + std::strerror(errno));
            std::fclose(out);
            return false;
        }
        // One length per entry, in write order, so verifyArchive can compare each position.
        lengths.push_back(data.size());
        totalBytes += data.size();
    }
    // Buffered bytes may only reach the disk at close, so a failing fclose counts as a failed
    // write.
    if (std::fclose(out) != 0) {
        fail("pack", path + ": write failed: " + std::strerror(errno));
        return false;
    }
    return true;
}

// Reads the written archive back and checks each name finds its own entry
// through the lookup the player uses.
bool verifyArchive(const std::string& path, const std::vector<std::string>& order,
                   const std::vector<std::uint64_t>& lengths) {
    FileHandle archive = datapack_internal::openRegularFile(path);
    if (!archive) {
        fail("pack", path + ": cannot be read back");
        return false;
    }
    const ArchiveIndex index = datapack_internal::indexArchive(archive.get());
    if (index.damage != ArchiveDamage::None) {
        fail("pack", "check failed: " + datapack_internal::describeDamage(index, path));
        return false;
    }
    // A count mismatch means the index stopped early or found extra entries, so positions cannot
    // be compared.
    if (index.entries.size() != order.size()) {
        fail("pack", path + ": check failed: " + std::to_string(index.entries.size()) + " entries read back, " +
                         std::to_string(order.size()) + " written");
        return false;
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ArchiveEntry& entry = index.entries[i];
        // The entry at position i must carry exactly the name and length that were written i-th.
        if (entry.name != order[i] || entry.length != lengths[i]) {
            fail("pack",
                 path + ": check failed: entry " + std::to_string(i) + " reads back as " + inQuotes(entry.name));
            return false;
        }
        // findEntry is the player's lookup. If it answered order[i] with another position, the
        // player would read that entry's bytes for this name. packOrder's ordering exists so this
        // holds for substring matches.
        const std::size_t found = datapack_internal::findEntry(index, order[i]);
        if (found != i) {
            fail("pack", path + ": check failed: " + inQuotes(order[i]) + " would be answered by " +
                             inQuotes(index.entries[found].name));
            return false;
        }
    }
    return true;
}

// [SECTION] unpack

// The path below the output directory an entry name stands for; empty (with
// why set) when the name would leave it or names no file.
fs::path safeRelativePath(const std::string& name, std::string& why) {
    // A name without a slash at the front is split on '/'. ".." refuses it outright, while empty
    // parts (from "a//b") and "." are dropped. Examples: "./x" gives "x", "a/../b" is refused,
    // "a/" is refused below because its last part is empty.
    if (name.empty()) {
        why = "empty name";
        return {};
    }
    if (name.front() == '/') {
        why = "absolute path";
        return {};
    }
    fs::path relative;
    std::string_view rest = name;
    std::string_view component;
    for (;;) {
        const std::size_t slash = rest.find('/');
        component = rest.substr(0, slash);
        if (component == "..") {
            why = "\"..\" component";
            return {};
        }
        if (!component.empty() && component != ".") relative /= fs::path(std::string(component));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // After the loop, component holds the last part of the name, which must be a real file name.
    if (component.empty() || component == ".") {
        why = "names a directory, not a file";
        return {};
    }
    return relative;
}

// Creates the directories of relative below root, one at a time, so a
// symbolic link on the way is found before anything is made through it.
bool makeParents(const fs::path& root, const fs::path& relative, std::string& why) {
    // symlink_status does not follow links, so a link among the parents is seen as a link rather
    // than as its target.
    fs::path current = root;
    for (const fs::path& component : relative.parent_path()) {
        current /= component;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(current, error);
        if (fs::is_symlink(status)) {
            why = current.string() + " is a symbolic link";
            return false;
        }
        if (status.type() == fs::file_type::not_found) {
            // create_directory returns false with no error when the directory already exists, and
            // that case is accepted.
            if (!fs::create_directory(current, error) && error) {
                why = current.string() + ": cannot create directory: " + error.message();
                return false;
            }
        } else if (!fs::is_directory(status)) {
            why = current.string() + " exists and is not a directory";
            return false;
        }
    }
    return true;
}

bool writeFile(const fs::path& target, const std::vector<unsigned char>& data, std::string& why) {
    std::error_code error;
    // The target itself is checked for a link too, so an existing link cannot redirect the write.
    // An existing regular file is truncated and overwritten by "wb".
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::is_symlink(status)) {
        why = target.string() + " is a symbolic link";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = target.string() + " exists and is not a regular file";
        return false;
    }
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) {
        why = target.string() + ": cannot be created: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    // fclose runs even when fwrite came up short, so the handle is released on both paths.
    if (std::fclose(out) != 0 || !written) {
        why = target.string() + ": write failed";
        return false;
    }
    return true;
}

}  // namespace

// [SECTION] Commands

std::vector<std::string> packOrder(const std::vector<std::string>& names) {
    std::vector<std::string> order;
    std::vector<bool> placed(names.size(), false);
    // Depth-first: before a name, the listed names it contains (themselves
    // after the names they contain). Containment of distinct names only goes
    // to shorter names, so this cannot loop.
    auto place = [&](auto& self, std::size_t i) -> void {
        // placed is set before the inner loop, so each name is appended exactly once. Example:
        // ["ab", "a", "b"] gives "a", then "b", then "ab". The outer loop then skips the two
        // already placed.
        placed[i] = true;
        for (std::size_t j = 0; j < names.size(); ++j)
            if (!placed[j] && names[j].size() < names[i].size() && names[i].find(names[j]) != std::string::npos)
                self(self, j);
        order.push_back(names[i]);
    };
    // Names with no containment between them keep their listed order, because the outer loop walks
    // the list in order.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!placed[i]) place(place, i);
    return order;
}

int runPackCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        fail("pack", "usage: demotool pack LIST ARCHIVE");
        return 1;
    }
    const std::string& listPath = args[0];
    const std::string& archivePath = args[1];

    std::vector<unsigned char> listText;
    FileHandle list = datapack_internal::openRegularFile(listPath);
    if (!list) {
        fail("pack", listPath + ": " + unreadableReason(listPath));
        return 1;
    }
    if (!datapack_internal::readToEnd(list.get(), listText)) {
        fail("pack", listPath + ": cannot be read");
        return 1;
    }
    // Closes the list before any listed file or the archive is opened.
    list.reset();

    std::vector<ListedName> listed;
    if (!parseList(listPath, listText, listed) || !checkFiles(listPath, listed)) return 1;
    std::vector<std::string> names;
    for (const ListedName& entry : listed) names.push_back(entry.name);
    const std::vector<std::string> order = packOrder(names);

    // Written beside the archive and renamed over it only when whole and checked.
    const std::string partialPath = archivePath + ".partial";
    std::vector<std::uint64_t> lengths;
    std::uint64_t totalBytes = 0;
    std::error_code ignored;
    // Verification runs only after a complete write. On either failure the partial file is
    // removed, and an existing ARCHIVE is never touched.
    if (!writeArchive(partialPath, order, lengths, totalBytes) || !verifyArchive(partialPath, order, lengths)) {
        fs::remove(partialPath, ignored);
        return 1;
    }
    // Only now is ARCHIVE replaced, by renaming the checked partial file. On POSIX systems rename
    // replaces an existing file in one step.
    if (std::rename(partialPath.c_str(), archivePath.c_str()) != 0) {
        fail("pack", archivePath + ": cannot be written: " + std::strerror(errno));
        fs::remove(partialPath, ignored);
        return 1;
    }
    std::printf("%s: %zu entries, %llu data bytes\n", archivePath.c_str(), order.size(),
                static_cast<unsigned long long>(totalBytes));
    return 0;
}

int runUnpackCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        fail("unpack", "usage: demotool unpack ARCHIVE DIR");
        return 1;
    }
    const std::string& archivePath = args[0];
    const fs::path root = args[1];
    FileHandle archive;
    ArchiveIndex index;
    if (!openArchive("unpack", archivePath, archive, index)) return 1;

    // Every name is checked before anything is written. Of names for the same
    // file ("x", "./x", "x" again) the first is written: the player's lookup
    // reaches it first.
    std::vector<std::pair<const ArchiveEntry*, fs::path>> work;
    std::unordered_set<std::string> seen;
    // Every entry name is checked before anything is created. The first bad name refuses the whole
    // archive, naming its offset.
    for (const ArchiveEntry& entry : index.entries) {
        std::string why;
        fs::path relative = safeRelativePath(entry.name, why);
        if (relative.empty()) {
            fail("unpack", archivePath + ": entry " + inQuotes(entry.name) + " at offset " +
                               std::to_string(entry.offset) + ": refused (" + why + "); nothing written");
            return 1;
        }
        // Duplicates are keyed on the cleaned relative path, so "x" and "./x" collide and only the
        // first is kept.
        if (seen.insert(relative.string()).second) work.emplace_back(&entry, std::move(relative));
    }

    std::error_code error;
    // Errors from create_directories are ignored. The is_directory check that follows decides
    // whether to go on.
    fs::create_directories(root, error);
    if (!fs::is_directory(root, error)) {
        fail("unpack", root.string() + ": cannot create directory");
        return 1;
    }
    std::vector<unsigned char> data;
    // Stops at the first entry that fails. Files written before it stay on disk.
    for (const auto& [entry, relative] : work) {
        std::string why;
        bool written = makeParents(root, relative, why);
        // The entry is read only after its parent directories exist. A short read of a damaged
        // entry is not a failure here.
        if (written && !datapack_internal::readEntry(archive.get(), *entry, data)) {
            why = archivePath + ": read failed";
            written = false;
        }
        if (!written || !writeFile(root / relative, data, why)) {
            fail("unpack", "entry " + inQuotes(entry->name) + ": " + why);
            return 1;
        }
    }
    // Damage is reported after writing everything the index holds, so a damaged archive leaves its
    // readable entries on disk and still exits with 1.
    if (index.damage != ArchiveDamage::None) {
        fail("unpack", datapack_internal::describeDamage(index, archivePath));
        return 1;
    }
    std::printf("%s: %zu entries written to %s\n", archivePath.c_str(), work.size(), root.c_str());
    return 0;
}

int runListCommand(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        fail("list", "usage: demotool list ARCHIVE");
        return 1;
    }
    FileHandle archive;
    ArchiveIndex index;
    if (!openArchive("list", args[0], archive, index)) return 1;
    for (const ArchiveEntry& entry : index.entries) {
        // The length field is printed in decimal.
        std::printf("%u ", static_cast<unsigned>(entry.length));
        // The name is written as stored, raw bytes and all, not through printableName.
        std::fwrite(entry.name.data(), 1, entry.name.size(), stdout);
        std::fputc('\n', stdout);
    }
    // Flushing before the damage report keeps the listing ahead of the stderr message when both go
    // to one terminal.
    std::fflush(stdout);
    if (index.damage != ArchiveDamage::None) {
        fail("list", datapack_internal::describeDamage(index, args[0]));
        return 1;
    }
    return 0;
}
