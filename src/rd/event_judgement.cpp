/*
 * Checks a package against an event and returns one readable sentence for each difference found,
 * or an empty list. judgeAgainstEvent compares the track name, the car count and the length of the
 * race CFG copy itself, then passes the settings to compareSettings. Those are compared as bytes:
 * Comparison applies the event's patch to a copy of the package's bytes, and a setting differs
 * where the patch changed something.
 */
#include "rd/event_judgement.h"

#include <algorithm>

#include "format/briefing_text.h"
#include "format/game.h"
#include "format/game_names.h"
#include "format/race_cfg_patch.h"
#include "rd/latin1.h"
#include "util/fixed_text.h"
#include "util/format_text.h"

namespace gridlog::rd {
namespace {

// Where the patch table puts each race setting in the race CFG file.
constexpr std::size_t valueWidth = 4;
constexpr std::size_t racePercentAt = 4;
constexpr std::size_t fieldListAt = 12;
constexpr std::size_t fieldListRoom = 9;  // offsets 12 to 20: eight characters and the zero
constexpr std::size_t temperatureAt = 45;
constexpr std::size_t windSpeedAt = 52;
constexpr std::size_t windDirectionAt = 53;
// The order counts twice: compareSettings pairs each entry with the event's value at the same
// index, and reports index 0 before the race length, index 1 before the field list and the rest
// after it, so that differences come in file order.
constexpr std::size_t valuesByOffset[] = {0, 8, 21, 25, 33, 37};

// Each difference from the event, in the briefing's units.
constexpr Message valueDiffers{"value at offset %zu is %u, the event's is %u"};
constexpr Message raceLengthDiffers{"race length is %u percent, the event's is %u percent"};
constexpr Message fieldListDiffers{"field list is \"%s\", the event's is \"%s\""};
constexpr Message temperatureDiffers{"temperature is %d degrees (%u tenths), the event's is %d degrees (%u tenths)"};
constexpr Message windSpeedDiffers{
    "wind speed bytes 0, 2 and 3 are %u, %u, %u; the event's %d mph (%u tenths) gives %u, %u, %u "
    "(byte 1 lies under the wind direction, byte 53)"};
constexpr Message windDirectionDiffers{"wind direction is %s (%u), the event's is %s (%u)"};
constexpr Message trackDiffers{"track is \"%s\", the event's is \"%s\""};
constexpr Message carCountDiffers{"car count is %d, the event has %d"};
constexpr Message raceCfgTooShort{"race CFG copy has %zu bytes, fewer than the %zu that the event's patch writes"};

// Holds the start of the race CFG copy twice, as found and as the event's patch would leave it. It
// keeps a reference to the event's settings, so it must not outlive the event.
class Comparison {
 public:
  // Every byte the patch writes lies in the first 56: only those are compared, so a copy
  // holding just them (decodeFacts) is judged the same as a whole one.
  Comparison(const package_format::Package& package, const event_format::EventConfig& event)
      : cfg_(package.raceCfg.begin(), package.raceCfg.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                    package.raceCfg.size(), patchedBytes))),
        expected_(cfg_),
        settings_(event.raceSettings) {
    // A copy too short for the patch is still compared where it has bytes.
    expected_.resize(patchedBytes);
    // Because the patch is laid over the found bytes, those it does not write are equal on both
    // sides and cannot show up as differences.
    patchRaceCfgBytes(expected_, settings_);
  }

  // Whether any of these bytes differs (bytes beyond the copy are not compared here).
  bool differs(std::initializer_list<std::size_t> offsets) const {
    return std::any_of(offsets.begin(), offsets.end(),
                       [&](std::size_t o) { return o < cfg_.size() && cfg_[o] != expected_[o]; });
  }
  bool differsIn(std::size_t at, std::size_t count) const {
    for (std::size_t o = at; o < at + count; ++o) {
      if (o < cfg_.size() && cfg_[o] != expected_[o]) return true;
    }
    return false;
  }
  // Asked before value() and byte(): differsIn passes over bytes the copy lacks, so it can be true
  // for a value that is there only in part.
  bool holds(std::size_t at, std::size_t count) const { return at + count <= cfg_.size(); }
  // Asked only where holds(at, 4).
  std::uint32_t value(std::size_t at) const { return le32At(cfg_, at).value_or(0); }
  // Does no bounds check of its own; the offset must have passed holds().
  std::uint8_t byte(std::size_t at) const { return cfg_[at]; }
  const RaceSettings& settings() const { return settings_; }
  const Bytes& cfg() const { return cfg_; }

 private:
  static constexpr std::size_t patchedBytes = game::raceCfgMinimumLength;
  // Must stay declared before expected_, which is initialised from it: members are initialised in
  // the order of their declaration.
  Bytes cfg_;
  Bytes expected_;
  const RaceSettings& settings_;
};

// The field list's base name as the race CFG copy holds it: up to its zero within its room.
std::string fieldListIn(const Bytes& cfg) {
  std::string name;
  // Stops at the zero, at the end of the nine bytes when they hold no zero, or at the end of a
  // short copy.
  for (std::size_t o = fieldListAt; o < fieldListAt + fieldListRoom && o < cfg.size() && cfg[o] != 0; ++o) {
    name.push_back(static_cast<char>(cfg[o]));
  }
  return name;
}

void compareSettings(const Comparison& c, std::vector<std::string>& out) {
  const RaceSettings& s = c.settings();
  // In the same order as valuesByOffset, since byOffset uses one index for both.
  std::uint32_t eventValues[] = {s.cfgValueAt0(),  s.cfgValueAt8(),  s.cfgValueAt21(),
                                 s.cfgValueAt25(), s.cfgValueAt33(), s.cfgValueAt37()};
  auto byOffset = [&](std::size_t index) {
    std::size_t at = valuesByOffset[index];
    // A value held only in part cannot be printed and is passed over; judgeAgainstEvent has by
    // then reported the copy as too short.
    if (!c.holds(at, valueWidth) || !c.differsIn(at, valueWidth)) return;
    out.push_back(formatText(valueDiffers, at, unsigned{c.value(at)}, unsigned{eventValues[index]}));
  };
  byOffset(0);
  if (c.holds(racePercentAt, valueWidth) && c.differsIn(racePercentAt, valueWidth)) {
    out.push_back(formatText(raceLengthDiffers, unsigned{c.value(racePercentAt)}, unsigned{s.racePercent()}));
  }
  byOffset(1);
  std::string eventList = game_names::fieldListBaseName(s.fieldListName());
  // Compares the name and its zero, not what follows: a base name of two letters takes 3 bytes,
  // offsets 12 to 14, and one of eight letters all 9. There is no holds() test, so a short copy is
  // judged by the part it has.
  if (c.differsIn(fieldListAt, std::min(eventList.size() + 1, fieldListRoom))) {
    out.push_back(
        formatText(fieldListDiffers, printableBytes(fieldListIn(c.cfg())).c_str(), printableBytes(eventList).c_str()));
  }
  for (std::size_t i = 2; i < std::size(valuesByOffset); ++i) byOffset(i);
  if (c.holds(temperatureAt, valueWidth) && c.differsIn(temperatureAt, valueWidth)) {
    const std::uint32_t found = c.value(temperatureAt);
    // The tenths stand beside the degrees because two settings can differ and still show the same
    // whole degrees.
    out.push_back(formatText(temperatureDiffers, briefingTenths(found), unsigned{found},
                             briefingTenths(s.temperature()), unsigned{s.temperature()}));
  }
  constexpr std::size_t windSpeedEnd = windSpeedAt + valueWidth;
  // Offset 53 is left out because the wind direction is stored there: a wind speed of 300 is the
  // bytes 44, 1, 0, 0, and the 1 gives way to the direction.
  if (c.holds(windSpeedAt, valueWidth) && c.differs({windSpeedAt, windSpeedAt + 2, windSpeedAt + 3})) {
    std::uint8_t speed[valueWidth];
    // Split into little-endian bytes as in the file, to be printed beside those found: 150 gives
    // 150, 0 and 0 for bytes 0, 2 and 3.
    storeLe32(speed, s.windSpeed());
    out.push_back(formatText(windSpeedDiffers, unsigned{c.byte(windSpeedAt)}, unsigned{c.byte(windSpeedAt + 2)},
                             unsigned{c.byte(windSpeedEnd - 1)}, briefingTenths(s.windSpeed()), unsigned{s.windSpeed()},
                             unsigned{speed[0]}, unsigned{speed[2]}, unsigned{speed[3]}));
  }
  if (c.holds(windDirectionAt, 1) && c.differs({windDirectionAt})) {
    const std::uint8_t found = c.byte(windDirectionAt);
    out.push_back(formatText(windDirectionDiffers, windDirectionName(found), unsigned{found},
                             windDirectionName(s.windDirection()), unsigned{s.windDirection()}));
  }
}

}  // namespace

std::vector<std::string> judgeAgainstEvent(const package_format::Package& package,
                                           const event_format::EventConfig& event) {
  std::vector<std::string> mismatches;
  // Letter case is ignored, so "oval" matches "OVAL"; a real difference is shown with both names
  // in their own spelling.
  if (upperAscii(package.head.trackName) != upperAscii(event.trackName)) {
    mismatches.push_back(formatText(trackDiffers, printableBytes(package.head.trackName).c_str(),
                                    printableBytes(event.trackName).c_str()));
  }
  if (package.head.carCount != event.carCount) {
    mismatches.push_back(formatText(carCountDiffers, int{package.head.carCount}, int{event.carCount}));
  }
  // Does not end the judgement: the settings that a short copy still holds are compared below.
  if (package.raceCfg.size() < game::raceCfgMinimumLength) {
    mismatches.push_back(formatText(raceCfgTooShort, package.raceCfg.size(), std::size_t{game::raceCfgMinimumLength}));
  }
  compareSettings(Comparison(package, event), mismatches);
  return mismatches;
}

}  // namespace gridlog::rd
