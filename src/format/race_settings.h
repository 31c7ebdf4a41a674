// RaceSettings: the event config file's 50-byte race settings block, byte for byte.
//
// The block is the event's one description of the race: the division's field list and the
// values that go into the game's race CFG file. It is kept exactly as it stands (descrambled),
// and read through accessors, so that the patch and the Race Directors' tool see one layout.
//
//   offset  width  field
//    0      13     fieldListName  text, ".lst" included, a zero within the 13 bytes
//   13       4     cfgValueAt0    -> race CFG offset 0
//   17       4     cfgValueAt21   -> race CFG offset 21
//   21       4     racePercent    (unsigned) race length in percent -> race CFG offset 4
//   25       4     cfgValueAt25   -> race CFG offset 25
//   29       4     cfgValueAt33   -> race CFG offset 33
//   33       4     cfgValueAt8    -> race CFG offset 8
//   37       4     cfgValueAt37   -> race CFG offset 37
//   41       4     temperature    (unsigned) tenths of a degree -> race CFG offset 45
//   45       1     windDirection  256ths of a turn from East towards North -> race CFG offset 53
//   46       4     windSpeed      (unsigned) tenths of a mph -> race CFG offset 52
// Every 32-bit value is little-endian.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/byte_reader.h"

namespace gridlog {

struct RaceSettings {
  static constexpr std::size_t size = 50;
  static constexpr std::size_t fieldListNameWidth = 13;

  enum Offset : std::size_t {
    fieldListNameAt = 0,
    cfgValueAt0At = 13,
    cfgValueAt21At = 17,
    racePercentAt = 21,
    cfgValueAt25At = 25,
    cfgValueAt33At = 29,
    cfgValueAt8At = 33,
    cfgValueAt37At = 37,
    temperatureAt = 41,
    windDirectionAt = 45,
    windSpeedAt = 46,
  };

  std::array<std::uint8_t, size> bytes{};

  // Every offset of the block lies four bytes or more before its end.
  std::uint32_t u32At(std::size_t offset) const { return le32At(bytes, offset).value_or(0); }
  void setU32At(std::size_t offset, std::uint32_t v) { storeLe32At(bytes, offset, v); }

  // The name up to its zero, or all 13 bytes when the block holds no zero there.
  std::string_view fieldListName() const {
    auto begin = reinterpret_cast<const char*>(bytes.data());
    auto end = std::find(begin, begin + fieldListNameWidth, '\0');
    return {begin, static_cast<std::size_t>(end - begin)};
  }
  bool fieldListNameTerminated() const { return fieldListName().size() < fieldListNameWidth; }
  void setFieldListName(std::string_view name) {
    std::fill_n(bytes.begin(), fieldListNameWidth, 0);
    std::copy_n(name.begin(), std::min(name.size(), fieldListNameWidth), bytes.begin());
  }

  std::uint32_t cfgValueAt0() const { return u32At(cfgValueAt0At); }
  std::uint32_t cfgValueAt21() const { return u32At(cfgValueAt21At); }
  std::uint32_t racePercent() const { return u32At(racePercentAt); }
  std::uint32_t cfgValueAt25() const { return u32At(cfgValueAt25At); }
  std::uint32_t cfgValueAt33() const { return u32At(cfgValueAt33At); }
  std::uint32_t cfgValueAt8() const { return u32At(cfgValueAt8At); }
  std::uint32_t cfgValueAt37() const { return u32At(cfgValueAt37At); }
  std::uint32_t temperature() const { return u32At(temperatureAt); }
  std::uint8_t windDirection() const { return bytes[windDirectionAt]; }
  std::uint32_t windSpeed() const { return u32At(windSpeedAt); }
  void setWindDirection(std::uint8_t v) { bytes[windDirectionAt] = v; }
};

static_assert(sizeof(RaceSettings) == RaceSettings::size);

}  // namespace gridlog
