// The event config file's format, shared by the tool's reader and the Race Directors' writer.
//
// The file is read from its first byte, strictly forward, with no gaps (little-endian):
//
//   event-config  = header track-text mandated-sets race-settings trailing
//   header        = textLength:u32  carCount:s16  trackNameLength:u8  trackName:N bytes
//   track-text    = T bytes, scrambled                     (T = textLength, at most 32,768)
//   mandated-sets = C x ( 8 x value:u16 ), plain           (C = carCount, 0 when 0 or less)
//   race-settings = 50 bytes, scrambled                    (the RaceSettings block)
//   trailing      = any bytes, never read
//
// Header and mandated values are plain; the two scrambled blocks store plain + 42 (see
// scramble.h). Limits the tool accepts: carCount at most 40, trackNameLength at most 14,
// textLength at most 32,768, a fieldListName holding ".lst" and a zero within its 13 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "format/race_settings.h"
#include "util/byte_reader.h"

namespace gridlog::event_format {

constexpr std::size_t headerFixedSize = 7;  // textLength, carCount, trackNameLength
constexpr std::size_t mandatedSetSize = 16;
constexpr std::size_t maxTrackNameLength = 14;
constexpr std::uint32_t maxTextLength = 32768;
constexpr int maxCarCount = 40;

using MandatedSet = std::array<std::uint16_t, 8>;

// A whole event, as the Race Directors describe it (plain bytes everywhere).
struct EventConfig {
  std::string trackName;
  std::vector<std::uint8_t> trackText;
  std::int16_t carCount = 0;  // as stored; may differ from mandated.size() in a damaged file
  std::vector<MandatedSet> mandated;
  RaceSettings raceSettings;
};

struct Header {
  std::uint32_t textLength = 0;
  std::int16_t carCount = 0;
  std::uint8_t trackNameLength = 0;
};

constexpr std::size_t usedCars(std::int16_t carCount) { return carCount > 0 ? static_cast<std::size_t>(carCount) : 0; }

// The fixed header fields from the file's first 7 bytes.
std::optional<Header> parseHeader(ByteSpan bytes);

// Where the race settings block starts, and the length a complete file needs.
constexpr std::uint64_t raceSettingsOffset(const Header& h) {
  return headerFixedSize + h.trackNameLength + static_cast<std::uint64_t>(h.textLength) +
         mandatedSetSize * usedCars(h.carCount);
}
constexpr std::uint64_t completeLength(const Header& h) { return raceSettingsOffset(h) + RaceSettings::size; }
// The longest complete file the header can announce: nothing past it is ever read.
constexpr std::uint64_t maxCompleteLength =
    completeLength(Header{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::int16_t>::max(),
                          std::numeric_limits<std::uint8_t>::max()});

// The file's bytes for an event (the track text and race settings scrambled).
std::vector<std::uint8_t> encode(const EventConfig& event);
// The event from a file's bytes (descrambled), or nothing when the file ends early.
std::optional<EventConfig> decode(ByteSpan bytes);

}  // namespace gridlog::event_format
