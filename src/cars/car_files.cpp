#include "cars/car_files.h"

#include "format/game.h"
#include "platform/files.h"
#include "platform/heap_block.h"

namespace gridlog {

bool writeSetupValues(files::File& file, const SetupValues& values) {
  if (!file.seek(game::carSetupValuesOffset)) return false;
  // The eight values in one write: a field of 40 cars is written twice per session.
  return file.write(setupValuesBytes(values));
}

void prepareCarFiles(SessionState& state) {
  for (int i = 0; i < state.usedCars(); ++i) {
    auto car = static_cast<std::size_t>(i);
    std::string path = files::joinDosPath(state.parameters.carsDir.view(), state.foundCars[car].carFileName.view());
    state.workPath = path;
    auto file = files::File::openReadWrite(path);
    if (!file) continue;
    auto length = file->length();
    if (!length || *length < game::carFileMinimumLength) continue;
    HeapBlock fixedPart(game::carFixedPartSize);
    if (!file->seek(game::carByteAt28Offset)) continue;
    auto got = file->read(fixedPart.span());
    constexpr std::size_t valuesInBlock = game::carSetupValuesOffset - game::carByteAt28Offset;
    if (!got || *got < valuesInBlock + game::carSetupValuesSize) continue;
    state.foundCars[car].setupValues =
        setupValuesFrom(std::span<const std::uint8_t, 32>(fixedPart.data() + valuesInBlock, 32));
    // From the first write on, the restore must put this car's values back.
    state.changes.carPrepared[car] = true;
    writeSetupValues(*file, state.racedCars[car].setupValues);
  }
}

}  // namespace gridlog
