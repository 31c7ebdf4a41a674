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
#include <span>
#include <string>
#include <string_view>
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
constexpr std::uint64_t nameEnd(const Header& h) { return headerFixedSize + h.trackNameLength; }
constexpr std::uint64_t completeLength(const Header& h) { return raceSettingsOffset(h) + RaceSettings::size; }
// The longest complete file the header can announce: nothing past it is ever read.
constexpr std::uint64_t maxCompleteLength =
    completeLength(Header{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::int16_t>::max(),
                          std::numeric_limits<std::uint8_t>::max()});

// Where an event config's bytes come from: the open file in the driver's tool, the bytes read
// whole in gridlog-rd. Reads and skips go strictly forward from where the last one ended.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ByteSource(ByteSource&&) = delete;
  ByteSource& operator=(ByteSource&&) = delete;
  virtual ~ByteSource() = default;
  // Fills all of `into`, or reports false (the file ended first, or could not be read).
  virtual bool read(std::span<std::uint8_t> into) = 0;
  // Passes over the next `count` bytes without reading them, or reports false.
  virtual bool skip(std::uint64_t count) = 0;
};

// Bytes already in memory.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(ByteSpan bytes) : reader_(bytes) {}
  bool read(std::span<std::uint8_t> into) override;
  bool skip(std::uint64_t count) override;

 private:
  ByteReader reader_;
};

// The one reader of the file's grammar: the caller pulls each part in the file's order (header,
// track name, track text, mandated sets, race settings), reading or passing over it. Every
// part is all there or reported missing; the scrambled blocks come back plain.
class EventReader {
 public:
  explicit EventReader(ByteSource& source) : source_(source) {}

  std::optional<Header> header();
  // The header's trackNameLength bytes.
  std::optional<std::string> trackName(const Header& h);
  // The track text into a block of exactly the header's textLength bytes.
  bool trackText(std::span<std::uint8_t> into);
  // One car's mandated setup values; the header announces usedCars(carCount) of them.
  std::optional<MandatedSet> mandatedSet();
  // Passes over the track text and the mandated sets, from just after the track name.
  bool skipToRaceSettings(const Header& h) { return source_.skip(raceSettingsOffset(h) - nameEnd(h)); }
  bool raceSettings(std::span<std::uint8_t, RaceSettings::size> into);

 private:
  ByteSource& source_;
};

// The limits the driver's tool holds an event config to, in the order it checks them. Each
// program words its own message for the first one broken.
enum class Limit {
  carCount,            // more than maxCarCount cars
  trackNameLength,     // a track name longer than maxTrackNameLength
  textLength,          // a track text longer than maxTextLength
  shorterThanHeader,   // the file ends before the race settings block does
  trackNamePlain,      // the track name is not a plain file name
  fieldListNameEnd,    // no zero within the field list name's 13 bytes
  fieldListNameLst,    // no ".lst" in the field list name, in any letter case
  fieldListNamePlain,  // the field list name is not a plain file name
};

// What is known of an event config so far; a part not yet read is left empty and its limits
// are not looked at.
struct EventParts {
  Header header;
  std::optional<std::uint64_t> length;  // the file's whole length
  std::optional<std::string_view> trackName;
  const RaceSettings* raceSettings = nullptr;  // plain
};

// The first limit that the parts break, or nothing.
std::optional<Limit> firstBrokenLimit(const EventParts& parts);
// The same for a whole event (a decoded file, or one about to be written).
std::optional<Limit> firstBrokenLimit(const EventConfig& event);

// The file's bytes for an event (the track text and race settings scrambled).
std::vector<std::uint8_t> encode(const EventConfig& event);
// The event from a file's bytes (descrambled), or nothing when the file ends early.
std::optional<EventConfig> decode(ByteSource& source);
std::optional<EventConfig> decode(ByteSpan bytes);

}  // namespace gridlog::event_format
