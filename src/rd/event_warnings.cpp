/*
 * Builds the texts that warn of values the format can hold but a race should not have. The laps
 * found in the track text feed the briefing, and that same briefing is then checked for its race
 * laps and line widths, so what is measured is the text generated from this event. The plain
 * settings are compared with their bounds last. A failed check adds a text and the rest still run,
 * except that a track without laps hides the warning about race laps.
 */
#include "rd/event_warnings.h"

#include <string_view>

#include "format/briefing_text.h"
#include "rd/latin1.h"
#include "util/format_text.h"
#include "util/message.h"

namespace gridlog::rd {
namespace {

constexpr Message noLaps{
    "gridlog-rd: warning: %s: the briefing gives the track %d laps: the track text needs a line with \"LAPS\" "
    "(in capitals) and a number above 0\n"};
constexpr Message noRaceLaps{"gridlog-rd: warning: %s: the briefing gives a race of %d laps (%u percent of %d)\n"};
constexpr Message wideBriefingLine{
    "gridlog-rd: warning: %s: a briefing line has %zu columns, more than the driver's screen's %zu: %s\n"};
constexpr Message racePercentOff{
    "gridlog-rd: warning: %s: racePercent %u: a race is 1 to %u percent of the track's laps\n"};
constexpr Message temperatureOff{
    "gridlog-rd: warning: %s: temperature %u (%d degrees): more than %u tenths, hotter than any air ever measured\n"};
constexpr Message windSpeedOff{
    "gridlog-rd: warning: %s: windSpeed %u (%d mph): more than %u tenths, a wind no race is run in\n"};

}  // namespace

std::vector<std::string> eventWarnings(const event_format::EventConfig& event, const std::string& description) {
  std::vector<std::string> warnings;
  const char* d = description.c_str();
  const RaceSettings& s = event.raceSettings;
  const std::int16_t laps = findLaps(event.trackText);
  const Briefing briefing = briefingFor(event.trackName, laps, s);
  if (laps <= 0) {
    warnings.push_back(formatText(noLaps, d, static_cast<int>(laps)));
  } else if (briefing.effectiveLaps <= 0) {
    warnings.push_back(formatText(noRaceLaps, d, static_cast<int>(briefing.effectiveLaps),
                                  static_cast<unsigned>(s.racePercent()), static_cast<int>(laps)));
  }
  std::string_view text = briefing.text;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no line end left, end is npos and end + 1 would wrap to 0, giving the same text again
    // and a loop without end; the empty view stops it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // One byte counts as one column, the line end left out: 80 pass, 81 warn. The printed form can
    // be longer than the count, since it escapes some bytes.
    if (line.size() > driverScreenWidth) {
      warnings.push_back(
          formatText(wideBriefingLine, d, line.size(), driverScreenWidth, printableBytes(std::string(line)).c_str()));
    }
  }
  // 0 and 101 warn, 1 and 100 do not.
  if (s.racePercent() == 0 || s.racePercent() > fullRacePercent) {
    warnings.push_back(
        formatText(racePercentOff, d, static_cast<unsigned>(s.racePercent()), static_cast<unsigned>(fullRacePercent)));
  }
  // The bound itself passes: 1340 gives no warning, 1341 does.
  if (s.temperature() > hottestTemperature) {
    warnings.push_back(formatText(temperatureOff, d, static_cast<unsigned>(s.temperature()),
                                  briefingTenths(s.temperature()), static_cast<unsigned>(hottestTemperature)));
  }
  if (s.windSpeed() > strongestWindSpeed) {
    warnings.push_back(formatText(windSpeedOff, d, static_cast<unsigned>(s.windSpeed()), briefingTenths(s.windSpeed()),
                                  static_cast<unsigned>(strongestWindSpeed)));
  }
  return warnings;
}

}  // namespace gridlog::rd
