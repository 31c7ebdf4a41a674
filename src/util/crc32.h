// CRC-32 (the IEEE polynomial, reflected, as zlib and PNG compute it): the checksum of each
// record of the run's journal, so that a record the machine lost half-way is told from one
// that it wrote whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gridlog {

namespace detail {
constexpr std::array<std::uint32_t, 256> crc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
inline constexpr auto crc32Lookup = crc32Table();
}  // namespace detail

constexpr std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = detail::crc32Lookup[(c ^ b) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace gridlog
