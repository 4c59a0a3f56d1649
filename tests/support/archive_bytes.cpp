/*
 * Builds data-pack archive bytes by plain string concatenation: archiveBytes joins archiveEntry
 * results, and each entry defers to archiveEntryClaiming with the data's real size.
 */
#include "tests/support/archive_bytes.h"

namespace testing_support {

std::string littleEndian32(std::uint32_t value) {
    // Lowest byte first: 0x01020304 gives the bytes 04 03 02 01.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
            static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
}

std::string archiveEntryClaiming(std::string_view name, std::uint32_t declared, std::string_view data) {
    // Appending '\0' as a char keeps the zero byte inside the string. A declared length that
    // differs from data.size() is written as given.
    return std::string(name) + '\0' + littleEndian32(declared) + std::string(data);
}

std::string archiveEntry(std::string_view name, std::string_view data) {
    return archiveEntryClaiming(name, static_cast<std::uint32_t>(data.size()), data);
}

std::string archiveBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string archive;
    for (const auto& [name, data] : entries) archive += archiveEntry(name, data);
    return archive;
}

}  // namespace testing_support
