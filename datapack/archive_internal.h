// Reading archives in the "datapack.dat" format: entries of name, zero byte,
// 32-bit little-endian length, data; no header, no directory.
//
// Shared by the data pack (datapack.cpp), the demotool pack, unpack and
// list commands (tools/pack.cpp) and `demotool lint` (tools/lint.cpp), so the
// player and the tools read an archive the same way and match names with the
// same code. Nothing else includes it.
//
// Rules: an archive is read once, front to back, into an ArchiveIndex; data
// is read later at the indexed offsets. Nothing read from the file is trusted:
// a length that runs past the end is cut to the bytes present, so no read
// leaves the file and no allocation exceeds what the file holds. Damage can
// only sit at the end of an archive (every kind of it ends the pass), so an
// index carries at most one damage record.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace datapack_internal {

// Longest entry name the format allows, in bytes before the terminator.
inline constexpr std::size_t kMaxEntryNameLength = 255;
// Largest entry the 32-bit length field can describe.
inline constexpr std::uint64_t kMaxEntryLength = 0xFFFFFFFFu;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for binary reading when it names a regular file (following
// symbolic links). Directories, FIFOs and devices give an empty handle, as
// does a missing or unreadable file; opening never blocks.
FileHandle openRegularFile(const std::string& path);

// Reads from the current position to the end of the file into out
// (replacing its contents). False on a read error; out then holds what was read.
bool readToEnd(std::FILE* file, std::vector<unsigned char>& out);

struct ArchiveEntry {
    std::string name;
    std::uint64_t offset = 0;         // where the entry's name starts
    std::uint64_t dataOffset = 0;     // where its data starts
    std::uint32_t length = 0;         // the length field; 0 when the field is cut short
    std::uint32_t presentLength = 0;  // data bytes in the file; below length only when cut short
};

enum class ArchiveDamage {
    None,
    UnterminatedName,  // the file ends inside a name: those bytes are no entry
    ShortLengthField,  // the file ends inside the last entry's length field: it reads as 0
    ShortData,         // the last entry's length runs past the end of the file
    ReadError,         // the file could not be read to its end; the index holds what came before
};

struct ArchiveIndex {
    std::vector<ArchiveEntry> entries;  // in file order
    std::uint64_t fileSize = 0;
    ArchiveDamage damage = ArchiveDamage::None;
    std::uint64_t damageOffset = 0;  // where the damaged entry (or the unreadable part) starts
};

// One pass over the whole archive from its start. Never fails: whatever could
// be read becomes entries, the rest is described by damage.
ArchiveIndex indexArchive(std::FILE* archive);

// The entry a request for name is answered by: the first whose name contains
// name (the empty name matches the first entry). entries.size() when none does.
std::size_t findEntry(const ArchiveIndex& index, std::string_view name);

// Reads the entry's present bytes into out (replacing its contents). False
// when fewer could be read (the file changed or failed); out then holds what was read.
bool readEntry(std::FILE* archive, const ArchiveEntry& entry, std::vector<unsigned char>& out);

// name with control bytes shown as \xNN, for messages: names come from
// untrusted files and must not disturb the terminal they are printed on.
std::string printableName(std::string_view name);

// One line (no newline) naming archiveName, the damaged entry and what is
// wrong, e.g. `datapack.dat: entry "a.png" at offset 12: length 4096 runs past
// the end of the archive; only 88 bytes are present`. Empty when undamaged.
std::string describeDamage(const ArchiveIndex& index, std::string_view archiveName);

}  // namespace datapack_internal
