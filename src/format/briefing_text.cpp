/*
 * Turns an event's lap count and race settings into the briefing text. findLaps gets the lap count
 * out of the track text; briefingFor scales it by the race percent and formats the values. Numbers
 * are cut to 16 bits on the way, so large ones wrap around instead of failing.
 */
#include "format/briefing_text.h"

#include "util/fixed_text.h"
#include "util/format_text.h"
#include "util/number_text.h"

namespace gridlog {
namespace {

constexpr Message welcomeLine{"\n\nWelcome to '%s' track, where we will compete in a '%d percent' race\n"};
constexpr Message lapsLine{"of '%d' laps (which means '%3d' laps)\n"};
constexpr Message weatherLine{"with the weather of '%d' degrees\n"};
constexpr Message windLine{"and winds from the '%s' at '%d' mph\n"};

constexpr const char* windNames[8] = {"East", "North-East", "North", "North-West",
                                      "West", "South-West", "South", "South-East"};
// Eight names of 32 cover all 256 byte values, so the index stays in range: 255 / 32 = 7.
constexpr unsigned windNameSpan = 32;  // 256ths of a turn per name
constexpr std::uint32_t tenthsPerUnit = 10;
constexpr std::uint32_t percent = 100;
constexpr std::string_view lapsWord = "LAPS";

}  // namespace

std::int16_t findLaps(ByteSpan trackText) {
  std::string_view chars(reinterpret_cast<const char*>(trackText.data()), trackText.size());
  auto at = chars.find(lapsWord);
  if (at == std::string_view::npos) return 0;
  // In "LAPS 150" the word ends at index 4, that one character is passed over, and the number is
  // read from index 5. A text that stops there gives 0.
  std::size_t start = at + lapsWord.size() + 1;
  if (start >= chars.size()) return 0;
  return low16(textToLong32(chars.substr(start)));
}

const char* windDirectionName(std::uint8_t windDirection) { return windNames[windDirection / windNameSpan]; }

std::int16_t effectiveLapsFor(std::uint32_t racePercent, std::int16_t laps) {
  // The 16-bit cast prevents sign extension, so -1 counts as 65535. For 50 percent of 201 laps,
  // 10050 / 100 gives 100.
  std::uint32_t product = racePercent * static_cast<std::uint32_t>(static_cast<std::uint16_t>(laps));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((product / percent) & 0xFFFFu));
}

int briefingNumber(std::uint32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

// Divided before the cut to 16 bits: 725 tenths show as 72.
int briefingTenths(std::uint32_t tenths) { return briefingNumber(tenths / tenthsPerUnit); }

Briefing briefingFor(std::string_view trackName, std::int16_t laps, const RaceSettings& s) {
  Briefing b;
  b.effectiveLaps = effectiveLapsFor(s.racePercent(), laps);
  b.text = formatText(welcomeLine, upperAscii(trackName).c_str(), briefingNumber(s.racePercent()));
  b.text += formatText(lapsLine, static_cast<int>(laps), static_cast<int>(b.effectiveLaps));
  b.text += formatText(weatherLine, briefingTenths(s.temperature()));
  b.text += formatText(windLine, windDirectionName(s.windDirection()), briefingTenths(s.windSpeed()));
  return b;
}

}  // namespace gridlog
