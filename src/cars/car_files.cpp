#include "cars/car_files.h"

#include <algorithm>
#include <optional>
#include <vector>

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
  // Every car of the field is read first and written after: the ledger then holds all of the
  // field's own values before the first car receives the mandated ones, and a file named twice
  // in the field (by a link) still gives its own values twice.
  struct OpenCar {
    std::size_t car;
    files::File file;
  };
  std::vector<OpenCar> cars;
  std::optional<std::size_t> first;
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
    auto own = std::span<const std::uint8_t, game::carSetupValuesSize>(fixedPart.data() + valuesInBlock,
                                                                       game::carSetupValuesSize);
    state.foundCars[car].setupValues = setupValuesFrom(own);
    PreparedCar prepared;
    prepared.dosName = path;
    prepared.hostName = files::resolveDosPath(path);
    std::copy(own.begin(), own.end(), prepared.ownValues.begin());
    std::size_t entry = state.changes.add(std::move(prepared));
    if (!first) first = entry;
    cars.push_back({car, std::move(*file)});
  }
  if (!first) return;

  const std::size_t count = cars.size();
  state.changes.aboutToChange(*first, count);
  for (std::size_t k = 0; k < cars.size(); ++k) {
    // From the first write on, the restore must put this car's values back.
    state.changes.at<PreparedCar>(*first + k).writeBegun = true;
    writeSetupValues(cars[k].file, state.racedCars[cars[k].car].setupValues);
  }
  cars.clear();  // closes the files
  state.changes.changed(*first, count);
}

}  // namespace gridlog
