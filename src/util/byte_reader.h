// ByteReader and the little-endian helpers: the one way outside bytes are read.
//
// Every file format of the league (event config, field list, car file, race CFG, results
// package) is little-endian. Parsing goes through this bounds-checked cursor over a byte span,
// so a short or hostile file yields "not enough bytes" instead of a read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gridlog {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Over a pointer, for bytes whose length is already known (tests, fixtures): outside bytes are
// read through ByteReader, le16At or le32At, which know where the bytes end.
inline std::uint16_t loadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t loadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void storeLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The value at `at` of a block of one's own (a race settings block, a race CFG copy).
inline void storeLe32At(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t v) {
  auto four = bytes.subspan(at, 4);
  for (std::size_t i = 0; i < four.size(); ++i) four[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void appendLe16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void appendLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool atEnd() const { return pos_ == bytes_.size(); }

  std::optional<std::uint8_t> u8() {
    if (remaining() < 1) return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<std::uint16_t> u16() {
    auto two = take(2);
    if (!two) return std::nullopt;
    return static_cast<std::uint16_t>((*two)[0] | ((*two)[1] << 8));
  }
  std::optional<std::uint32_t> u32() {
    auto four = take(4);
    if (!four) return std::nullopt;
    return static_cast<std::uint32_t>((*four)[0]) | (static_cast<std::uint32_t>((*four)[1]) << 8) |
           (static_cast<std::uint32_t>((*four)[2]) << 16) | (static_cast<std::uint32_t>((*four)[3]) << 24);
  }
  // The next n bytes, or nothing when fewer remain (the cursor then stays).
  std::optional<ByteSpan> take(std::size_t n) {
    if (remaining() < n) return std::nullopt;
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  bool skip(std::size_t n) { return take(n).has_value(); }

 private:
  ByteSpan bytes_;
  std::size_t pos_ = 0;
};

// The 16-bit or 32-bit value at `at`; nothing when the bytes end before it does.
inline std::optional<std::uint16_t> le16At(ByteSpan bytes, std::size_t at) {
  ByteReader reader(bytes);
  return reader.skip(at) ? reader.u16() : std::nullopt;
}
inline std::optional<std::uint32_t> le32At(ByteSpan bytes, std::size_t at) {
  ByteReader reader(bytes);
  return reader.skip(at) ? reader.u32() : std::nullopt;
}

inline std::string textOf(ByteSpan bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace gridlog
