/*
 * Converts between raw bytes and UTF-8 by treating each byte as the code point of the same number,
 * and escapes bytes for reports.
 */
#include "rd/latin1.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace gridlog::rd {

std::string utf8FromLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // The top two bits go into the lead byte, the low six into the next: 0xE9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::optional<std::string> latin1FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      out.push_back(text[i]);
      continue;
    }
    // Only the two-byte forms of U+0080..U+00FF (lead byte C2 or C3) name a single byte.
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    auto next = static_cast<std::uint8_t>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Puts the two parts together again: C3 A9 gives 0xC0 | 0x29, which is 0xE9.
    out.push_back(static_cast<char>(((b & 0x03) << 6) | (next & 0x3F)));
    ++i;
  }
  return out;
}

std::string printableBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    // Doubled so that a backslash in the data cannot be taken for the start of an escape.
    if (c == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      std::array<char, 8> text{};
      std::snprintf(text.data(), text.size(), "\\x%02X", static_cast<unsigned>(b));
      out += text.data();
    }
  }
  return out;
}

}  // namespace gridlog::rd
