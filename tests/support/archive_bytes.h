// The bytes of a data-pack archive, built by hand so tests can make sound
// archives and damaged ones alike. Each entry is its name, a zero byte, the
// data's length as 32-bit little-endian, then the data.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// The four little-endian bytes of value (an entry's length field).
std::string littleEndian32(std::uint32_t value);

// One entry with the true length of data.
std::string archiveEntry(std::string_view name, std::string_view data);

// One entry whose length field says `declared` whatever data follows (for
// archives that lie about their lengths).
std::string archiveEntryClaiming(std::string_view name, std::uint32_t declared, std::string_view data);

// The entries, in order, as one archive.
std::string archiveBytes(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testing_support
