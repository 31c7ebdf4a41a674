#include "cars/car_file_io.h"

#include <algorithm>

#include "format/game.h"

namespace gridlog {

std::optional<ByteSpan> readCarHead(files::File& file, std::span<std::uint8_t> block) {
  // No more than the file holds past offset 28 (the open's check knows its length): a read
  // asking for more would take a second read to find the end.
  if (auto length = file.length()) {
    const std::uint64_t past28 = *length > carHeadOffset ? *length - carHeadOffset : 0;
    block = block.first(static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), past28)));
  }
  if (!file.seek(carHeadOffset)) return std::nullopt;
  auto got = file.read(block);
  if (!got) return std::nullopt;
  return ByteSpan(block).first(*got);
}

bool writeSetupValues(files::File& file, const SetupValues& values) {
  if (!file.seek(game::carSetupValuesOffset)) return false;
  // The eight values in one write: a field of 40 cars is written twice per session.
  return file.write(setupValuesBytes(values));
}

}  // namespace gridlog
