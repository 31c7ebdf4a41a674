#include "cars/car_file_io.h"

#include "format/game.h"

namespace gridlog {

std::optional<ByteSpan> readCarHead(files::File& file, std::span<std::uint8_t> block) {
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
