// What in an event the format allows but a driver would stumble on: a briefing of no laps, a
// briefing line wider than the driver's screen, a race percent no race has, a temperature or a
// wind no race could have. `event make` names each on standard error before the file goes to
// the drivers; with --strict they refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/event_config_format.h"

namespace gridlog::rd {

// The bounds beyond which a value is one no race could have, in the description's tenths.
// 1340 tenths: 134 degrees, the hottest air ever measured on Earth.
constexpr std::uint32_t hottestTemperature = 1340;
// 1000 tenths: 100 mph, beyond a hurricane's 74 mph, in which no race is run.
constexpr std::uint32_t strongestWindSpeed = 1000;
constexpr std::uint32_t fullRacePercent = 100;
// The driver's screen: 80 columns.
constexpr std::size_t driverScreenWidth = 80;

// Each warning for the event made from the description of this name, whole, in its order.
std::vector<std::string> eventWarnings(const event_format::EventConfig& event, const std::string& description);

}  // namespace gridlog::rd
