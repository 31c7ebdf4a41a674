#include "results/car_check.h"

#include <algorithm>
#include <optional>

#include "cars/car_file_io.h"
#include "format/car_file.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "platform/heap_block.h"

namespace gridlog {
namespace {

// Reads car i and compares it; false at the first difference (or an unreadable file).
bool carHoldsMandatedValues(SessionState& state, std::size_t car, files::KeptListings& kept) {
  std::string path = game_names::carFilePath(state.parameters.carsDir.view(), state.foundCars[car].carFileName.view());
  state.workPath = path;
  auto file = files::File::openReadWrite(path, kept);
  if (!file) return false;
  // One read from byte 28 to the end of the first text's room: byte 28, the values and, for
  // car 0, the text, all taken before any comparison.
  HeapBlock scratch(carHeadSize);
  auto head = readCarHead(*file, scratch.span());
  if (!head) return false;
  CarRecord& raced = state.racedCars[car];
  const TrailerFields trailer = readTrailerFields(*head);
  if (trailer.byteAt28) raced.byteAt28 = *trailer.byteAt28;
  const std::optional<SetupValues> found = readSetupValues(*head);
  if (car == 0 && found && trailer.firstText) {
    std::copy(trailer.firstText->begin(), trailer.firstText->end(), raced.firstText.begin());
    raced.firstTextLength = static_cast<std::uint32_t>(trailer.firstText->size());
  }
  return found && *found == raced.setupValues;
}

}  // namespace

void verifyCarFiles(SessionState& state, files::KeptListings& kept) {
  for (int i = 0; i < state.usedCars(); ++i) {
    if (!carHoldsMandatedValues(state, static_cast<std::size_t>(i), kept)) {
      state.verifyFlag = 1;
      return;
    }
  }
}

}  // namespace gridlog
