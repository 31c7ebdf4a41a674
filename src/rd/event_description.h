// The event description: the readable JSON from which the Race Directors make an event config
// file, and which `event show` gives back for one.
//
//   {
//     "trackName":       "OVAL",             1..14 characters, a plain file name
//     "trackText":       "oval.txt",         the track text file, relative to the JSON file
//     (or "trackTextInline": "...LAPS 200...")   at most 32,768 bytes either way
//     "fieldListName":   "GN.LST",           a plain file name of at most 12 characters with ".lst"
//     "racePercent": 50, "temperature": 855, "windDirection": 64, "windSpeed": 150,
//     "cfgValueAt0": 0, "cfgValueAt21": 0, "cfgValueAt25": 0, "cfgValueAt33": 0,
//     "cfgValueAt8": 0, "cfgValueAt37": 0,   whole numbers 0..4294967295 (windDirection 0..255)
//     "cars": [ { "setupValues": [8 whole numbers 0..65535] }, ... ]   at most 40 cars
//   }
//
// Every field is required, and a field the description does not know is refused: a misspelt
// race setting must not silently become 0 in every driver's race CFG file. Texts are bytes,
// written in the JSON as Latin-1 characters (latin1.h).
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "format/event_config_format.h"

namespace gridlog::rd {

using Json = nlohmann::ordered_json;

// Why a description (or an event config file) is refused: the JSON field and its limit.
struct DescriptionError {
  std::string field;  // "cars[3].setupValues[2]"
  std::string limit;  // "a whole number 0..65535, not 70000"
  std::string message() const { return field + ": " + limit; }
};

// The event a description gives; "trackText" is read relative to baseDir.
// Throws DescriptionError for the first field that breaks a limit.
event_format::EventConfig eventFromDescription(const Json& description, const std::filesystem::path& baseDir);

// The first limit of the format that the event breaks, named by its description field: what
// the driver's tool would refuse, or what could not stand in the file at all.
std::optional<DescriptionError> checkEventLimits(const event_format::EventConfig& event);

// The description of an event: its track text inline, or as the given path (already written
// there by the caller).
Json descriptionOfEvent(const event_format::EventConfig& event, const std::optional<std::string>& trackTextPath);

}  // namespace gridlog::rd
