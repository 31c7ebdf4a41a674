/*
 * Writes an event's race settings over the bytes of a race CFG file, and tells which offsets that
 * touches and which setting decides each one. All three functions handle the field list name first
 * and then walk one shared step table, so a changed step reaches the writer and both queries
 * together. Nothing is kept between calls. The name's length sets how many bytes it takes, so the
 * queries describe a patched file only when given the same settings.
 */
#include "format/race_cfg_patch.h"

#include <algorithm>

#include "format/game_names.h"

namespace gridlog {
namespace {

constexpr std::size_t fieldListNameAt = 12;

struct PatchStep {
  std::size_t cfgOffset;
  std::size_t settingsOffset;
  std::size_t width;
  std::string_view field;  // the race setting's name, as the Race Directors' tool reports it
};

// Steps 1 to 10 of the patch table; step 0 (the field list name) is written first.
constexpr PatchStep valueSteps[] = {
    {0, RaceSettings::cfgValueAt0At, 4, "cfgValueAt0"},    {21, RaceSettings::cfgValueAt21At, 4, "cfgValueAt21"},
    {4, RaceSettings::racePercentAt, 4, "racePercent"},    {25, RaceSettings::cfgValueAt25At, 4, "cfgValueAt25"},
    {33, RaceSettings::cfgValueAt33At, 4, "cfgValueAt33"}, {8, RaceSettings::cfgValueAt8At, 4, "cfgValueAt8"},
    {37, RaceSettings::cfgValueAt37At, 4, "cfgValueAt37"}, {45, RaceSettings::temperatureAt, 4, "temperature"},
    {52, RaceSettings::windSpeedAt, 4, "windSpeed"},       {53, RaceSettings::windDirectionAt, 1, "windDirection"},
};

}  // namespace

void patchRaceCfgBytes(std::span<std::uint8_t> cfg, const RaceSettings& settings) {
  std::string base = game_names::fieldListBaseName(settings.fieldListName());
  // Runs one past the name to write its closing zero; older bytes beyond that zero stay. An
  // 8-letter name fills 12 to 19 and its zero 20, just below the value at 21. The values, written
  // later, win over a longer name.
  for (std::size_t i = 0; i <= base.size() && fieldListNameAt + i < cfg.size(); ++i) {
    cfg[fieldListNameAt + i] = i < base.size() ? static_cast<std::uint8_t>(base[i]) : 0;
  }
  for (const auto& step : valueSteps) {
    for (std::size_t b = 0; b < step.width && step.cfgOffset + b < cfg.size(); ++b) {
      cfg[step.cfgOffset + b] = settings.bytes[step.settingsOffset + b];
    }
  }
}

std::vector<std::size_t> patchedRaceCfgOffsets(const RaceSettings& settings) {
  std::vector<std::size_t> offsets;
  std::size_t nameBytes = game_names::fieldListBaseName(settings.fieldListName()).size() + 1;
  for (std::size_t i = 0; i < nameBytes; ++i) offsets.push_back(fieldListNameAt + i);
  for (const auto& step : valueSteps) {
    for (std::size_t b = 0; b < step.width; ++b) offsets.push_back(step.cfgOffset + b);
  }
  std::sort(offsets.begin(), offsets.end());
  // std::unique drops only neighbours, so the sort must come first. Offset 53 arrives from both
  // wind steps and is listed once.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

std::string_view patchedRaceCfgField(const RaceSettings& settings, std::size_t offset) {
  // The last step that writes a byte decides it, as in patchRaceCfgBytes.
  std::string_view field;
  std::size_t nameBytes = game_names::fieldListBaseName(settings.fieldListName()).size() + 1;
  if (offset >= fieldListNameAt && offset < fieldListNameAt + nameBytes) field = "fieldListName";
  // No early exit: offset 53 matches windSpeed (52 to 55) first, then windDirection replaces it.
  for (const auto& step : valueSteps) {
    if (offset >= step.cfgOffset && offset < step.cfgOffset + step.width) field = step.field;
  }
  return field;
}

}  // namespace gridlog
