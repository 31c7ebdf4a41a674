/*
 * Takes the event config file apart for the intake, in the file's own order. openEventConfig puts
 * the source into the session state, and each later reader builds a short-lived EventReader on it;
 * the position lives in the source and so carries over between calls. The calls must therefore run
 * openEventConfig, readTrackTextBlock, readMandatedValues, readRaceSettings, with closeEventConfig
 * last. Once the file is open, a short read ends in abandonUnreadableEventConfig, for the track
 * text through the caller.
 */
#include "event/event_config.h"

#include <algorithm>

#include "event/event_source.h"
#include "format/event_config_format.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message endsEarly{
    "\nThe event config file '%s' could not be read to its end.\nThe game files are put back.\n"};

}  // namespace

void abandonUnreadableEventConfig(Host& host, const SessionState& state) {
  host.console.write(formatText(endsEarly, state.eventConfigName.c_str()));
  throw RunEnd::abandonedRun();
}

void openEventConfig(Host& host, SessionState& state, files::KeptListings& kept) {
  auto file = files::File::openReadOnly(state.eventConfigName.view(), kept);
  if (!file) {
    host.console.write(formatText(eventConfigCannotBeOpened, state.eventConfigName.c_str()));
    throw RunEnd::finishedWith(1);
  }
  state.eventConfigSource = std::make_unique<FileSource>(std::move(*file));
  event_format::EventReader reader(*state.eventConfigSource);
  auto header = reader.header();
  if (!header) abandonUnreadableEventConfig(host, state);
  state.header.textLength = header->textLength;
  state.header.carCount = header->carCount;
  state.header.trackNameLength = header->trackNameLength;
  // The check before has held the name to its limit; the field holds no more in any case.
  event_format::Header named = *header;
  named.trackNameLength =
      static_cast<std::uint8_t>(std::min<std::size_t>(named.trackNameLength, event_format::maxTrackNameLength));
  auto name = reader.trackName(named);
  if (!name) abandonUnreadableEventConfig(host, state);
  state.header.trackName = *name;
}

std::unique_ptr<HeapBlock> readTrackTextBlock(SessionState& state) {
  auto block = std::make_unique<HeapBlock>(state.header.textLength);
  // A source that is not open and a file that ends early both give nullptr. The block must be
  // exactly textLength bytes long, or the next part would be read from the wrong place.
  if (!state.eventConfigSource || !event_format::EventReader(*state.eventConfigSource).trackText(block->span())) {
    return nullptr;
  }
  return block;
}

void readMandatedValues(Host& host, SessionState& state) {
  event_format::EventReader reader(*state.eventConfigSource);
  // Each car's set has to be taken, because the race settings start right after the last one.
  for (int i = 0; i < state.usedCars(); ++i) {
    auto set = reader.mandatedSet();
    if (!set) abandonUnreadableEventConfig(host, state);
    auto& values = state.racedCars[static_cast<std::size_t>(i)].setupValues;
    std::copy_n(set->begin(), values.size(), values.begin());
  }
}

void readRaceSettings(Host& host, SessionState& state) {
  HeapBlock block(RaceSettings::size);
  auto into = std::span<std::uint8_t, RaceSettings::size>(block.data(), RaceSettings::size);
  if (!event_format::EventReader(*state.eventConfigSource).raceSettings(into)) {
    abandonUnreadableEventConfig(host, state);
  }
  // Copied only after a complete read, so a failed one leaves the race settings in the state
  // untouched.
  std::copy_n(block.data(), RaceSettings::size, state.raceSettings.bytes.begin());
}

void closeEventConfig(SessionState& state) { state.eventConfigSource.reset(); }

}  // namespace gridlog
