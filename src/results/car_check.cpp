#include "results/car_check.h"

#include "cars/car_files.h"
#include "format/game.h"
#include "platform/files.h"
#include "platform/heap_block.h"

namespace gridlog {
namespace {

// Reads car i and compares it; false at the first difference (or an unreadable file).
bool carHoldsMandatedValues(SessionState& state, std::size_t car, files::KeptListings& kept) {
  std::string path = files::joinDosPath(state.parameters.carsDir.view(), state.foundCars[car].carFileName.view());
  state.workPath = path;
  auto file = files::File::openReadWrite(path, kept);
  if (!file) return false;
  HeapBlock scratch(game::carSetupValuesSize);
  CarRecord& raced = state.racedCars[car];

  std::array<std::uint8_t, 1> byte28{};
  auto got = file->seek(game::carByteAt28Offset) ? file->read(byte28) : std::nullopt;
  if (got && *got == 1) raced.byteAt28 = byte28[0];

  got = file->seek(game::carSetupValuesOffset) ? file->read(scratch.span()) : std::nullopt;
  bool complete = got && *got == scratch.size();

  if (car == 0 && complete) {
    std::array<std::uint8_t, 4> lengthBytes{};
    got = file->seek(game::carFirstTextLengthOffset) ? file->read(lengthBytes) : std::nullopt;
    if (got && *got == lengthBytes.size()) {
      // At most the 40 bytes of firstText are ever read; the length is what arrived.
      std::size_t wanted = std::min<std::size_t>(loadLe32(lengthBytes.data()) & 0xFFFFu, raced.firstText.size());
      auto text = file->read(std::span(raced.firstText).first(wanted));
      raced.firstTextLength = text ? static_cast<std::uint32_t>(*text) : 0;
    }
  }
  if (!complete) return false;
  SetupValues found = setupValuesFrom(std::span<const std::uint8_t, 32>(scratch.data(), 32));
  for (std::size_t k = 0; k < found.size(); ++k) {
    if (found[k] != raced.setupValues[k]) return false;
  }
  return true;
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
