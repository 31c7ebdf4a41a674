// The race briefing's lines: what the driver's screen tells him about the event before the
// game runs. A pure function of the event's data, so that the tool's briefing step and the
// Race Directors' `event show --briefing` show the same words, the same numbers and the same
// compass point.
//
//   "\n\nWelcome to '%s' track, where we will compete in a '%d percent' race\n"
//   "of '%d' laps (which means '%3d' laps)\n"
//   "with the weather of '%d' degrees\n"
//   "and winds from the '%s' at '%d' mph\n"
//
// The track name in capitals; laps from the track text's "LAPS" (case-sensitive, also inside
// a longer word, one character after it passed over, then the text-to-long rule of a 32-bit
// long, low 16 bits); effective laps = racePercent x laps / 100, laps taken unsigned, modulo
// 2^32, truncated, low 16 bits; temperature and wind speed in tenths, shown divided by 10;
// every number shown as a signed 16-bit decimal; the wind's name from windDirection / 32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/race_settings.h"
#include "util/byte_reader.h"

namespace gridlog {

// The number after the first "LAPS" of a track text, as the briefing takes it; 0 when none.
std::int16_t findLaps(ByteSpan trackText);
// The wind direction table: windDirection / 32 indexes East, North-East, North, ...
const char* windDirectionName(std::uint8_t windDirection);
// racePercent x laps / 100, laps taken unsigned, modulo 2^32, low 16 bits.
std::int16_t effectiveLapsFor(std::uint32_t racePercent, std::int16_t laps);
// A value as the briefing shows every number: its low 16 bits, signed.
int briefingNumber(std::uint32_t value);
// The degrees and miles per hour the briefing shows for tenths.
int briefingTenths(std::uint32_t tenths);

// The briefing's four lines exactly as the driver's screen shows them, and the effective laps.
struct Briefing {
  std::string text;
  std::int16_t effectiveLaps = 0;
};
Briefing briefingFor(std::string_view trackName, std::int16_t laps, const RaceSettings& settings);

}  // namespace gridlog
