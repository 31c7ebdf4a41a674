// The DOS tool's text-to-number rule, on a 32-bit long.
//
// Race numbers and the lap count are converted as the standard text-to-long function of the
// DOS compiler did: white space skipped, one optional sign, decimal digits up to the first
// other character, no digits giving 0, saturating at the ends of a 32-bit long whatever the
// host's long is. Callers keep the low 16 bits.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace gridlog {

constexpr bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

constexpr std::int32_t textToLong32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate towards the negative end, which holds one value more.
  std::int64_t value = 0;
  constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  bool saturated = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!saturated) {
      value = value * 10 + (text[i] - '0');
      if (value > limit) saturated = true;
    }
  }
  if (negative) {
    if (saturated || value >= limit) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(-value);
  }
  if (saturated || value >= limit) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

constexpr std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

}  // namespace gridlog
