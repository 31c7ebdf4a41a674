// The car file's bytes (layout: format/game.h): the setup values, byte 28 and car 0's first
// text, read through ByteReader from a car file's head, and the setup values as the bytes that
// are written at offset 31. The one reader of the layout: the preparation, the check after the
// session and the restore all go through it (their file I/O is in cars/car_file_io.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "format/game.h"
#include "util/byte_reader.h"

namespace gridlog {

constexpr int setupValueCount = 8;
using SetupValues = std::array<std::uint32_t, setupValueCount>;
using SetupValueBytes = std::array<std::uint8_t, game::carSetupValuesSize>;

// The room for car 0's first text in the results package: a longer L1 is read as 40 bytes.
constexpr std::size_t carFirstTextCapacity = 40;

// A car file's head: its bytes from offset 28 (byteAt28) up to the first text's 40th byte, as
// far as the file goes. The preparation needs no more than the fixed part (offsets 28 to 66).
constexpr std::uint64_t carHeadOffset = game::carByteAt28Offset;
constexpr std::size_t carHeadSize = game::carFixedPartSize + carFirstTextCapacity;

// The eight values from the 32 bytes that hold them, value 0 first.
inline SetupValues setupValuesFrom(std::span<const std::uint8_t, game::carSetupValuesSize> bytes) {
  ByteReader reader{ByteSpan(bytes)};
  SetupValues values{};
  for (auto& value : values) value = reader.u32().value_or(0);  // 32 bytes always hold eight
  return values;
}

inline SetupValueBytes setupValuesBytes(const SetupValues& values) {
  SetupValueBytes bytes{};
  for (std::size_t k = 0; k < values.size(); ++k) storeLe32At(bytes, 4 * k, values[k]);
  return bytes;
}

// The setup values (offsets 31 to 62) from a head; nothing when the file ends before offset 63.
inline std::optional<SetupValues> readSetupValues(ByteSpan head) {
  ByteReader reader(head);
  if (!reader.skip(game::carSetupValuesOffset - carHeadOffset)) return std::nullopt;
  auto bytes = reader.take(game::carSetupValuesSize);
  if (!bytes) return std::nullopt;
  return setupValuesFrom(bytes->first<game::carSetupValuesSize>());
}

// What the results package's trailer takes from a car file: byte 28, and the first text,
// present when its length L1 (offset 63) is. Of L1 the low 16 bits count, at most 40 bytes
// are taken, and only as many as the file holds from offset 67.
struct TrailerFields {
  std::optional<std::uint8_t> byteAt28;
  std::optional<ByteSpan> firstText;
};

inline TrailerFields readTrailerFields(ByteSpan head) {
  TrailerFields fields;
  ByteReader reader(head);
  fields.byteAt28 = reader.u8();
  if (!reader.skip(game::carFirstTextLengthOffset - carHeadOffset - 1)) return fields;
  auto length = reader.u32();
  if (!length) return fields;
  const std::size_t wanted = std::min<std::size_t>(*length & 0xFFFFu, carFirstTextCapacity);
  fields.firstText = reader.take(std::min(wanted, reader.remaining()));
  return fields;
}

}  // namespace gridlog
