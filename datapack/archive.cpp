// Archive reading shared by the data pack and the pack tools; see archive_internal.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "datapack/archive_internal.h"

namespace datapack_internal {

namespace {

// Seeks to an absolute 64-bit offset through fseeko and off_t; a failure makes callers record a
// read error or return false.
bool seekTo(std::FILE* file, std::uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace

// Each byte below 0x20, and 0x7f, becomes \x followed by two lowercase hex digits, so byte 0x1b
// prints as \x1b; every other byte, including those above 0x7f, passes unchanged.
std::string printableName(std::string_view name) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

FileHandle openRegularFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from stalling the open; fstat on the open
    // descriptor then decides, so the file cannot change kind in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FileHandle();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileHandle();
    }
    // The descriptor becomes blocking again only after the regular-file check, so later freads do
    // not stop short; if F_GETFL fails the flag stays set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    // No FILE owns the descriptor yet, so it must be closed here.
    if (!file) {
        ::close(fd);
        return FileHandle();
    }
    return FileHandle(file);
}

bool readToEnd(std::FILE* file, std::vector<unsigned char>& out) {
    out.clear();
    // The size is only a hint: the file may change while it is read, and
    // some files report no size at all.
    struct stat info {};
    // Only the bytes after the current position are reserved: a 10000-byte file read from offset
    // 4000 reserves 6000.
    const off_t position = ftello(file);
    if (::fstat(::fileno(file), &info) == 0 && position >= 0 && info.st_size > position)
        out.reserve(static_cast<std::size_t>(info.st_size - position));
    unsigned char chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        out.insert(out.end(), chunk, chunk + got);
        // A short chunk ends the loop at end of file and on error alike; ferror then tells them
        // apart, and what was read stays in out.
        if (got < sizeof chunk) break;
    }
    return !std::ferror(file);
}

ArchiveIndex indexArchive(std::FILE* archive) {
    ArchiveIndex index;
    struct stat info {};
    if (::fstat(::fileno(archive), &info) != 0 || !seekTo(archive, 0)) {
        index.damage = ArchiveDamage::ReadError;
        return index;
    }
    index.fileSize = static_cast<std::uint64_t>(info.st_size);

    // The position is counted here from the bytes consumed, not asked of the stream, and every
    // offset in the index comes from it.
    std::uint64_t position = 0;
    for (;;) {
        ArchiveEntry entry;
        entry.offset = position;
        int c;
        while ((c = std::getc(archive)) != EOF && c != 0) entry.name += static_cast<char>(c);
        position += entry.name.size();
        // End of file with an empty name means the previous entry ended exactly at the file's end,
        // so damage stays None.
        if (c == EOF) {
            if (std::ferror(archive)) {
                index.damage = ArchiveDamage::ReadError;
                index.damageOffset = entry.offset;
            } else if (!entry.name.empty()) {
                index.damage = ArchiveDamage::UnterminatedName;
                index.damageOffset = entry.offset;
            }
            break;
        }
        // Counts the zero terminator.
        position += 1;

        unsigned char field[4];
        const std::size_t got = std::fread(field, 1, sizeof field, archive);
        position += got;
        entry.dataOffset = position;
        if (got < sizeof field) {
            // The entry stays, with length 0, so a request for it still finds it.
            index.damage = std::ferror(archive) ? ArchiveDamage::ReadError : ArchiveDamage::ShortLengthField;
            index.damageOffset = entry.offset;
            index.entries.push_back(std::move(entry));
            break;
        }
        // Little-endian: bytes 10 00 00 00 give a length of 16.
        entry.length = static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
                       static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
        // A length is cut to what the file holds: with fileSize 100, data starting at 90 and
        // length 4096, presentLength is 10 and the entry is marked ShortData.
        const std::uint64_t remaining = index.fileSize > position ? index.fileSize - position : 0;
        entry.presentLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.length, remaining));
        position += entry.presentLength;
        const bool cutShort = entry.presentLength < entry.length;
        const std::uint64_t entryOffset = entry.offset;
        index.entries.push_back(std::move(entry));
        if (cutShort) {
            index.damage = ArchiveDamage::ShortData;
            index.damageOffset = entryOffset;
            break;
        }
        // The data is skipped, not read; readEntry reads it later from dataOffset.
        if (!seekTo(archive, position)) {
            index.damage = ArchiveDamage::ReadError;
            index.damageOffset = position;
            break;
        }
    }
    return index;
}

// A linear scan in file order with substring matching, so a request for "a.png" is answered by an
// earlier entry "data.png".
std::size_t findEntry(const ArchiveIndex& index, std::string_view name) {
    for (std::size_t i = 0; i < index.entries.size(); ++i)
        if (std::string_view(index.entries[i].name).find(name) != std::string_view::npos) return i;
    return index.entries.size();
}

// Reads presentLength bytes, never length, so a cut-short entry never reads past the file; out
// shrinks to the bytes actually read.
bool readEntry(std::FILE* archive, const ArchiveEntry& entry, std::vector<unsigned char>& out) {
    out.clear();
    if (!seekTo(archive, entry.dataOffset)) return false;
    out.resize(entry.presentLength);
    const std::size_t got = std::fread(out.data(), 1, out.size(), archive);
    out.resize(got);
    return got == entry.presentLength;
}

std::string describeDamage(const ArchiveIndex& index, std::string_view archiveName) {
    const std::string where = std::string(archiveName) + ": ";
    const std::string offset = std::to_string(index.damageOffset);
    // entries.back() is the damaged entry for ShortLengthField and ShortData, because indexArchive
    // pushes that entry before it stops.
    auto entryAt = [&]() -> const ArchiveEntry& { return index.entries.back(); };
    switch (index.damage) {
    case ArchiveDamage::None: return std::string();
    case ArchiveDamage::UnterminatedName:
        // The ignored byte count runs from the start of the unterminated name to the end: a name
        // starting at 90 in a 100-byte file leaves 10 bytes ignored.
        return where + "the archive ends inside an entry name at offset " + offset + "; those " +
               std::to_string(index.fileSize - index.damageOffset) + " bytes are ignored";
    case ArchiveDamage::ShortLengthField:
        return where + "entry \"" + printableName(entryAt().name) + "\" at offset " + offset +
               ": the archive ends inside its length field; it reads as empty";
    case ArchiveDamage::ShortData:
        return where + "entry \"" + printableName(entryAt().name) + "\" at offset " + offset + ": length " +
               std::to_string(entryAt().length) + " runs past the end of the archive; only " +
               std::to_string(entryAt().presentLength) + " bytes are present";
    case ArchiveDamage::ReadError: return where + "read error at offset " + offset + "; later entries are ignored";
    }
    // Reached only for a value outside the enum.
    return std::string();
}

}  // namespace datapack_internal
