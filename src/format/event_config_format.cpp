/*
 * Writes and reads the event config format and tests its limits. encode appends the parts to one
 * buffer; decode pulls them back through an EventReader, which works alike on a file and on bytes
 * in memory because it sees only a ByteSource. The scrambled blocks are changed on the way out and
 * made plain on the way in, so callers handle plain bytes. decode reports only missing bytes; the
 * limits are left to firstBrokenLimit.
 */
#include "format/event_config_format.h"

#include <algorithm>

#include "format/game_names.h"
#include "format/plain_name.h"
#include "format/scramble.h"
#include "util/fixed_text.h"

namespace gridlog::event_format {

std::optional<Header> parseHeader(ByteSpan bytes) {
  ByteReader r(bytes);
  auto textLength = r.u32();
  auto carCount = r.u16();
  auto nameLength = r.u8();
  if (!textLength || !carCount || !nameLength) return std::nullopt;
  // The 16 bits are taken as signed: 0xFFFF becomes -1, which usedCars counts as no cars.
  return Header{*textLength, static_cast<std::int16_t>(*carCount), *nameLength};
}

std::vector<std::uint8_t> encode(const EventConfig& event) {
  Bytes out;
  // The casts keep only the low bits of each size, so an event must be within the limits of
  // firstBrokenLimit before it is encoded.
  appendLe32(out, static_cast<std::uint32_t>(event.trackText.size()));
  appendLe16(out, static_cast<std::uint16_t>(event.carCount));
  out.push_back(static_cast<std::uint8_t>(event.trackName.size()));
  out.insert(out.end(), event.trackName.begin(), event.trackName.end());
  // Kept as an index rather than a pointer, since the vector may move its bytes while it grows.
  std::size_t textAt = out.size();
  out.insert(out.end(), event.trackText.begin(), event.trackText.end());
  // Done before the mandated values are appended, because those must stay plain.
  addScrambleOffset(std::span(out).subspan(textAt));
  for (const auto& set : event.mandated) {
    for (auto v : set) appendLe16(out, v);
  }
  std::size_t settingsAt = out.size();
  out.insert(out.end(), event.raceSettings.bytes.begin(), event.raceSettings.bytes.end());
  addScrambleOffset(std::span(out).subspan(settingsAt));
  return out;
}

bool SpanSource::read(std::span<std::uint8_t> into) {
  auto bytes = reader_.take(into.size());
  if (!bytes) return false;
  std::copy(bytes->begin(), bytes->end(), into.begin());
  return true;
}

// The 64-bit count is compared with what remains first, so reader_ is never asked to skip more
// than it holds.
bool SpanSource::skip(std::uint64_t count) { return count <= reader_.remaining() && reader_.skip(count); }

std::optional<Header> EventReader::header() {
  std::array<std::uint8_t, headerFixedSize> fixed{};
  if (!source_.read(fixed)) return std::nullopt;
  return parseHeader(fixed);
}

std::optional<std::string> EventReader::trackName(const Header& h) {
  std::string name(h.trackNameLength, '\0');
  if (!source_.read(std::span(reinterpret_cast<std::uint8_t*>(name.data()), name.size()))) return std::nullopt;
  return name;
}

// Each byte is shifted by the same amount, so the text may also be fetched in several calls, as
// decode does.
bool EventReader::trackText(std::span<std::uint8_t> into) {
  if (!source_.read(into)) return false;
  applyScrambleOffset(into);
  return true;
}

std::optional<MandatedSet> EventReader::mandatedSet() {
  std::array<std::uint8_t, mandatedSetSize> bytes{};
  if (!source_.read(bytes)) return std::nullopt;
  ByteReader r(bytes);
  MandatedSet set{};
  // Sixteen bytes hold exactly eight values, so each u16 has a result to dereference.
  for (auto& v : set) v = *r.u16();
  return set;
}

bool EventReader::raceSettings(std::span<std::uint8_t, RaceSettings::size> into) {
  if (!source_.read(into)) return false;
  applyScrambleOffset(into);
  return true;
}

std::optional<Limit> firstBrokenLimit(const EventParts& parts) {
  const Header& h = parts.header;
  // A negative count passes, since usedCars treats it as zero.
  if (h.carCount > maxCarCount) return Limit::carCount;
  if (h.trackNameLength > maxTrackNameLength) return Limit::trackNameLength;
  if (h.textLength > maxTextLength) return Limit::textLength;
  // Only a file that is too short breaks this limit; extra bytes at the end are part of the
  // format.
  if (parts.length && *parts.length < completeLength(h)) return Limit::shorterThanHeader;
  if (parts.trackName && !isPlainFileName(*parts.trackName)) return Limit::trackNamePlain;
  if (parts.raceSettings == nullptr) return std::nullopt;
  // The ending zero is settled before the name itself is examined.
  if (!parts.raceSettings->fieldListNameTerminated()) return Limit::fieldListNameEnd;
  std::string_view listName = parts.raceSettings->fieldListName();
  if (!game_names::isFieldListName(listName)) return Limit::fieldListNameLst;
  if (!isPlainFileName(listName)) return Limit::fieldListNamePlain;
  return std::nullopt;
}

std::optional<Limit> firstBrokenLimit(const EventConfig& event) {
  // Lengths beyond what the header can hold stay beyond the limit.
  constexpr std::size_t nameMax = std::numeric_limits<std::uint8_t>::max();
  constexpr std::size_t textMax = std::numeric_limits<std::uint32_t>::max();
  EventParts parts;
  // A 260-character name is entered as 255, still above 14; a plain cast would make it 4 and let
  // it pass. The parts' length stays empty, so shorterThanHeader is not tested here.
  parts.header = Header{static_cast<std::uint32_t>(std::min(event.trackText.size(), textMax)), event.carCount,
                        static_cast<std::uint8_t>(std::min(event.trackName.size(), nameMax))};
  parts.trackName = event.trackName;
  parts.raceSettings = &event.raceSettings;
  return firstBrokenLimit(parts);
}

std::optional<EventConfig> decode(ByteSource& source) {
  EventReader reader(source);
  auto header = reader.header();
  if (!header) return std::nullopt;
  EventConfig event;
  event.carCount = header->carCount;
  auto name = reader.trackName(*header);
  if (!name) return std::nullopt;
  event.trackName = std::move(*name);
  // In pieces: a damaged header may announce 4 GB of text in a file of a hundred bytes.
  constexpr std::size_t piece = 64 * 1024;
  // 150,000 bytes come as 65,536 + 65,536 + 18,928. The buffer grows by one piece at a time, and a
  // source that runs out stops the loop at that piece.
  for (std::size_t left = header->textLength; left > 0;) {
    std::size_t n = std::min(left, piece);
    std::size_t at = event.trackText.size();
    event.trackText.resize(at + n);
    if (!reader.trackText(std::span(event.trackText).subspan(at))) return std::nullopt;
    left -= n;
  }
  for (std::size_t i = 0; i < usedCars(header->carCount); ++i) {
    auto set = reader.mandatedSet();
    if (!set) return std::nullopt;
    event.mandated.push_back(*set);
  }
  if (!reader.raceSettings(event.raceSettings.bytes)) return std::nullopt;
  // Whatever follows the race settings stays unread in the source.
  return event;
}

std::optional<EventConfig> decode(ByteSpan bytes) {
  SpanSource source(bytes);
  return decode(source);
}

}  // namespace gridlog::event_format
