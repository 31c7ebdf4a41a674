#include "format/event_config_format.h"

#include "format/scramble.h"

namespace gridlog::event_format {

std::optional<Header> parseHeader(ByteSpan bytes) {
  ByteReader r(bytes);
  auto textLength = r.u32();
  auto carCount = r.u16();
  auto nameLength = r.u8();
  if (!textLength || !carCount || !nameLength) return std::nullopt;
  return Header{*textLength, static_cast<std::int16_t>(*carCount), *nameLength};
}

std::vector<std::uint8_t> encode(const EventConfig& event) {
  Bytes out;
  appendLe32(out, static_cast<std::uint32_t>(event.trackText.size()));
  appendLe16(out, static_cast<std::uint16_t>(event.carCount));
  out.push_back(static_cast<std::uint8_t>(event.trackName.size()));
  out.insert(out.end(), event.trackName.begin(), event.trackName.end());
  std::size_t textAt = out.size();
  out.insert(out.end(), event.trackText.begin(), event.trackText.end());
  addScrambleOffset(std::span(out).subspan(textAt));
  for (const auto& set : event.mandated) {
    for (auto v : set) appendLe16(out, v);
  }
  std::size_t settingsAt = out.size();
  out.insert(out.end(), event.raceSettings.bytes.begin(), event.raceSettings.bytes.end());
  addScrambleOffset(std::span(out).subspan(settingsAt));
  return out;
}

std::optional<EventConfig> decode(ByteSpan bytes) {
  auto header = parseHeader(bytes);
  if (!header) return std::nullopt;
  ByteReader r(bytes);
  r.skip(headerFixedSize);
  EventConfig event;
  event.carCount = header->carCount;
  auto name = r.take(header->trackNameLength);
  if (!name) return std::nullopt;
  event.trackName = textOf(*name);
  auto text = r.take(header->textLength);
  if (!text) return std::nullopt;
  event.trackText.assign(text->begin(), text->end());
  applyScrambleOffset(event.trackText);
  for (std::size_t i = 0; i < usedCars(header->carCount); ++i) {
    MandatedSet set{};
    for (auto& v : set) {
      auto value = r.u16();
      if (!value) return std::nullopt;
      v = *value;
    }
    event.mandated.push_back(set);
  }
  auto settings = r.take(RaceSettings::size);
  if (!settings) return std::nullopt;
  std::copy(settings->begin(), settings->end(), event.raceSettings.bytes.begin());
  applyScrambleOffset(event.raceSettings.bytes);
  return event;
}

}  // namespace gridlog::event_format
