#include "event/event_config.h"

#include "format/event_config_format.h"
#include "format/scramble.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr const char* cannotOpen = "\nThe event config file '%s' cannot be opened.\n";
constexpr const char* endsEarly =
    "\nThe event config file '%s' could not be read to its end.\nThe game files are put back.\n";

bool readExactly(files::File& file, std::span<std::uint8_t> into) {
  auto got = file.read(into);
  return got && *got == into.size();
}

}  // namespace

void abandonUnreadableEventConfig(Host& host, const SessionState& state) {
  host.console.write(formatText(endsEarly, state.eventConfigName.c_str()));
  throw RunEnd::abandonedRun();
}

void openEventConfig(Host& host, SessionState& state, files::KeptListings& kept) {
  state.eventConfigHandle = files::File::openReadOnly(state.eventConfigName.view(), kept);
  if (!state.eventConfigHandle) {
    host.console.write(formatText(cannotOpen, state.eventConfigName.c_str()));
    throw RunEnd::finishedWith(1);
  }
  std::array<std::uint8_t, event_format::headerFixedSize> fixed{};
  if (!readExactly(*state.eventConfigHandle, fixed)) abandonUnreadableEventConfig(host, state);
  auto header = event_format::parseHeader(fixed);
  state.header.textLength = header->textLength;
  state.header.carCount = header->carCount;
  state.header.trackNameLength = header->trackNameLength;
  std::array<std::uint8_t, event_format::maxTrackNameLength> name{};
  std::size_t nameLength = std::min<std::size_t>(header->trackNameLength, name.size());
  if (!readExactly(*state.eventConfigHandle, std::span(name).first(nameLength))) {
    abandonUnreadableEventConfig(host, state);
  }
  state.header.trackName = std::string_view(reinterpret_cast<const char*>(name.data()), nameLength);
}

std::unique_ptr<HeapBlock> readTrackTextBlock(SessionState& state) {
  auto block = std::make_unique<HeapBlock>(state.header.textLength);
  if (!state.eventConfigHandle || !readExactly(*state.eventConfigHandle, block->span())) return nullptr;
  applyScrambleOffset(block->span());
  return block;
}

void readMandatedValues(Host& host, SessionState& state) {
  for (int i = 0; i < state.usedCars(); ++i) {
    std::array<std::uint8_t, event_format::mandatedSetSize> set{};
    if (!readExactly(*state.eventConfigHandle, set)) abandonUnreadableEventConfig(host, state);
    auto& values = state.racedCars[static_cast<std::size_t>(i)].setupValues;
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = loadLe16(set.data() + 2 * k);
  }
}

void readRaceSettings(Host& host, SessionState& state) {
  HeapBlock block(RaceSettings::size);
  if (!readExactly(*state.eventConfigHandle, block.span())) abandonUnreadableEventConfig(host, state);
  applyScrambleOffset(block.span());
  std::copy_n(block.data(), RaceSettings::size, state.raceSettings.bytes.begin());
}

void closeEventConfig(SessionState& state) { state.eventConfigHandle.reset(); }

}  // namespace gridlog
