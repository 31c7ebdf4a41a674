// A car file through the preparation, the check after the session and the restore. Bytes 0
// to 15 are the event's mandated values (eight 16-bit values), the rest is car 0's file.
// Only the setup values may ever be written, the check reads no more than the first text's
// 40 bytes, and the restore must leave the file exactly as it was found.
#include "cars/car_files.h"
#include "cars/restore.h"
#include "format/game.h"
#include "fuzz_targets.h"
#include "platform/heap_block.h"
#include "results/car_check.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::fuzz::car_file {
namespace {

constexpr std::size_t mandatedBytes = 16;

const testing::TempDir& carsDir() {
  static const testing::TempDir dir(testing::TempDir::enteredPerInput);
  return dir;
}

std::vector<std::uint8_t> readCar(const testing::TempDir& dir) {
  auto tree = dir.snapshot();
  return tree["CARS/car0.car"];
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < mandatedBytes) return 0;
  const testing::TempDir& dir = carsDir();
  const std::vector<std::uint8_t> original(data + mandatedBytes, data + size);
  dir.write("CARS/car0.car", original);

  testing::TestHost t;
  SessionState state = testing::sampleSession();
  state.header.carCount = 1;
  state.foundCars[0].carFileName = "car0.car";
  for (std::size_t k = 0; k < setupValueCount; ++k) state.racedCars[0].setupValues[k] = loadLe16(data + 2 * k);
  const bool holdsValues = original.size() >= game::carFileMinimumLength;
  {
    testing::TempDir::Inside inside(dir);
    prepareCarFiles(t.host, state, testing::FreshListings(), {});
  }
  std::vector<std::uint8_t> prepared = readCar(dir);
  if (prepared.size() != original.size()) brokenPromise("the preparation changed the file's length", size);
  for (std::size_t b = 0; b < original.size(); ++b) {
    bool setupValue = b >= game::carSetupValuesOffset && b < game::carSetupValuesOffset + game::carSetupValuesSize;
    if (!setupValue && prepared[b] != original[b]) brokenPromise("a byte outside the setup values was written", size);
    if (setupValue && holdsValues) {
      std::size_t at = b - game::carSetupValuesOffset;
      std::uint8_t mandated = at % 4 < 2 ? data[2 * (at / 4) + at % 4] : 0;
      if (prepared[b] != mandated) brokenPromise("a mandated value was not written", size);
    }
    if (setupValue && !holdsValues && prepared[b] != original[b]) brokenPromise("a short car file was written", size);
  }

  {
    testing::TempDir::Inside inside(dir);
    verifyCarFiles(state, testing::FreshListings());
    if (holdsValues != (state.verifyFlag == 0)) brokenPromise("the check disagrees with the prepared file", size);
    if (state.racedCars[0].firstTextLength > state.racedCars[0].firstText.size()) {
      brokenPromise("the first text is longer than its field", size);
    }
    undoRun(t.host, state);
  }
  if (state.filesNotPutBack != 0) brokenPromise("the car file was not put back", size);
  if (readCar(dir) != original) brokenPromise("the restore did not bring the car file back", size);
  if (HeapBlock::liveCount() != 0) brokenPromise("a heap block outlived its step", size);
  return 0;
}

}  // namespace gridlog::fuzz::car_file
