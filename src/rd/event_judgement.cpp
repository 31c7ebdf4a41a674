#include "rd/event_judgement.h"

#include <algorithm>

#include "format/briefing_text.h"
#include "format/game.h"
#include "format/game_names.h"
#include "format/race_cfg_patch.h"
#include "rd/latin1.h"
#include "util/fixed_text.h"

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
constexpr std::size_t valuesByOffset[] = {0, 8, 21, 25, 33, 37};

// Built in one string: g++ 12 at -O3 sees an overlap in "\"" + text that is not there.
std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  out += printableBytes(bytes);
  out += '"';
  return out;
}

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
  bool holds(std::size_t at, std::size_t count) const { return at + count <= cfg_.size(); }
  // Asked only where holds(at, 4).
  std::uint32_t value(std::size_t at) const { return le32At(cfg_, at).value_or(0); }
  std::uint8_t byte(std::size_t at) const { return cfg_[at]; }
  const RaceSettings& settings() const { return settings_; }
  const Bytes& cfg() const { return cfg_; }

 private:
  static constexpr std::size_t patchedBytes = game::raceCfgMinimumLength;
  Bytes cfg_;
  Bytes expected_;
  const RaceSettings& settings_;
};

std::string degrees(std::uint32_t tenths) {
  return std::to_string(briefingTenths(tenths)) + " degrees (" + std::to_string(tenths) + " tenths)";
}

std::string compass(std::uint8_t direction) {
  return std::string(windDirectionName(direction)) + " (" + std::to_string(direction) + ")";
}

std::string windBytes(std::uint8_t b0, std::uint8_t b2, std::uint8_t b3) {
  return std::to_string(b0) + ", " + std::to_string(b2) + ", " + std::to_string(b3);
}

// The field list's base name as the race CFG copy holds it: up to its zero within its room.
std::string fieldListIn(const Bytes& cfg) {
  std::string name;
  for (std::size_t o = fieldListAt; o < fieldListAt + fieldListRoom && o < cfg.size() && cfg[o] != 0; ++o) {
    name.push_back(static_cast<char>(cfg[o]));
  }
  return name;
}

void compareSettings(const Comparison& c, std::vector<std::string>& out) {
  const RaceSettings& s = c.settings();
  std::uint32_t eventValues[] = {s.cfgValueAt0(),  s.cfgValueAt8(),  s.cfgValueAt21(),
                                 s.cfgValueAt25(), s.cfgValueAt33(), s.cfgValueAt37()};
  auto byOffset = [&](std::size_t index) {
    std::size_t at = valuesByOffset[index];
    if (!c.holds(at, valueWidth) || !c.differsIn(at, valueWidth)) return;
    out.push_back("value at offset " + std::to_string(at) + " is " + std::to_string(c.value(at)) + ", the event's is " +
                  std::to_string(eventValues[index]));
  };
  byOffset(0);
  if (c.holds(racePercentAt, valueWidth) && c.differsIn(racePercentAt, valueWidth)) {
    out.push_back("race length is " + std::to_string(c.value(racePercentAt)) + " percent, the event's is " +
                  std::to_string(s.racePercent()) + " percent");
  }
  byOffset(1);
  std::string eventList = game_names::fieldListBaseName(s.fieldListName());
  if (c.differsIn(fieldListAt, std::min(eventList.size() + 1, fieldListRoom))) {
    out.push_back("field list is " + quoted(fieldListIn(c.cfg())) + ", the event's is " + quoted(eventList));
  }
  for (std::size_t i = 2; i < std::size(valuesByOffset); ++i) byOffset(i);
  if (c.holds(temperatureAt, valueWidth) && c.differsIn(temperatureAt, valueWidth)) {
    out.push_back("temperature is " + degrees(c.value(temperatureAt)) + ", the event's is " + degrees(s.temperature()));
  }
  constexpr std::size_t windSpeedEnd = windSpeedAt + valueWidth;
  if (c.holds(windSpeedAt, valueWidth) && c.differs({windSpeedAt, windSpeedAt + 2, windSpeedAt + 3})) {
    std::uint8_t speed[valueWidth];
    storeLe32(speed, s.windSpeed());
    out.push_back("wind speed bytes 0, 2 and 3 are " +
                  windBytes(c.byte(windSpeedAt), c.byte(windSpeedAt + 2), c.byte(windSpeedEnd - 1)) + "; the event's " +
                  std::to_string(briefingTenths(s.windSpeed())) + " mph (" + std::to_string(s.windSpeed()) +
                  " tenths) gives " + windBytes(speed[0], speed[2], speed[3]) +
                  " (byte 1 lies under the wind direction, byte 53)");
  }
  if (c.holds(windDirectionAt, 1) && c.differs({windDirectionAt})) {
    out.push_back("wind direction is " + compass(c.byte(windDirectionAt)) + ", the event's is " +
                  compass(s.windDirection()));
  }
}

}  // namespace

std::vector<std::string> judgeAgainstEvent(const package_format::Package& package,
                                           const event_format::EventConfig& event) {
  std::vector<std::string> mismatches;
  if (upperAscii(package.head.trackName) != upperAscii(event.trackName)) {
    mismatches.push_back("track is " + quoted(package.head.trackName) + ", the event's is " + quoted(event.trackName));
  }
  if (package.head.carCount != event.carCount) {
    mismatches.push_back("car count is " + std::to_string(package.head.carCount) + ", the event has " +
                         std::to_string(event.carCount));
  }
  if (package.raceCfg.size() < game::raceCfgMinimumLength) {
    mismatches.push_back("race CFG copy has " + std::to_string(package.raceCfg.size()) + " bytes, fewer than the " +
                         std::to_string(game::raceCfgMinimumLength) + " that the event's patch writes");
  }
  compareSettings(Comparison(package, event), mismatches);
  return mismatches;
}

}  // namespace gridlog::rd
