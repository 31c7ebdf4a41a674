// The car file's setup values as bytes: the eight 32-bit values at offsets 31 to 62 (layout:
// format/game.h), read and written little-endian, value 0 first.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "format/game.h"
#include "util/byte_reader.h"

namespace gridlog {

constexpr int setupValueCount = 8;
using SetupValues = std::array<std::uint32_t, setupValueCount>;

inline SetupValues setupValuesFrom(std::span<const std::uint8_t, game::carSetupValuesSize> bytes) {
  SetupValues values{};
  for (std::size_t k = 0; k < values.size(); ++k) values[k] = loadLe32(bytes.data() + 4 * k);
  return values;
}

inline std::array<std::uint8_t, game::carSetupValuesSize> setupValuesBytes(const SetupValues& values) {
  std::array<std::uint8_t, game::carSetupValuesSize> bytes{};
  for (std::size_t k = 0; k < values.size(); ++k) storeLe32(bytes.data() + 4 * k, values[k]);
  return bytes;
}

}  // namespace gridlog
