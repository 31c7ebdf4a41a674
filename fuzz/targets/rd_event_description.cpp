// The Race Directors' event description (JSON) and `event show`'s way back to it. Byte 0
// chooses the reader: even, the rest is a description; odd, the rest is an event config file
// to be shown as a description. Whatever the bytes, a refusal names a field (no other
// exception escapes, but the parser's own for a text that is no JSON), and an accepted event
// goes file -> description -> file with every byte the driver's tool reads unchanged.
// A description that names its track text by a file ("trackText") is passed over: the fuzzer
// must not read the host's files.
#include <algorithm>

#include "fuzz_targets.h"
#include "rd/event_description.h"

namespace gridlog::fuzz::rd_event_description {
namespace {

namespace fmt = gridlog::event_format;

// The event as far as the driver's tool reads it: the field list name's slot up to its zero
// (the bytes after it are never read, and a description cannot hold them), and a car count of
// 0 or less as the 0 it means.
Bytes meaningOf(fmt::EventConfig event) {
  event.raceSettings.setFieldListName(std::string(event.raceSettings.fieldListName()));
  event.carCount = static_cast<std::int16_t>(event.mandated.size());
  return fmt::encode(event);
}

// The event read back from the description that `event show` writes for it.
void expectRoundTrip(const fmt::EventConfig& event, std::size_t size) {
  rd::Json shown = rd::Json::parse(rd::descriptionOfEvent(event, std::nullopt).dump());
  fmt::EventConfig again;
  try {
    again = rd::eventFromDescription(shown, ".");
  } catch (const rd::DescriptionError& e) {
    brokenPromise("the description of an accepted event is refused: " + e.message(), size);
  }
  if (meaningOf(again) != meaningOf(event)) brokenPromise("the description gives another event", size);
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ByteSpan rest(data + 1, size - 1);
  if (data[0] % 2 == 1) {
    auto event = fmt::decode(rest);
    if (!event || rd::checkEventLimits(*event)) return 0;
    expectRoundTrip(*event, size);
    return 0;
  }
  fmt::EventConfig event;
  try {
    rd::Json description = rd::parseDescription(textOf(rest));
    if (description.is_object() && description.contains("trackText")) return 0;
    event = rd::eventFromDescription(description, ".");
  } catch (const rd::DescriptionError&) {
    return 0;
  } catch (const rd::Json::parse_error&) {
    return 0;  // no JSON at all
  }
  if (rd::checkEventLimits(event)) brokenPromise("an accepted description breaks a limit", size);
  auto decoded = fmt::decode(fmt::encode(event));
  if (!decoded || fmt::encode(*decoded) != fmt::encode(event)) brokenPromise("the event's file reads otherwise", size);
  expectRoundTrip(event, size);
  return 0;
}

}  // namespace gridlog::fuzz::rd_event_description
