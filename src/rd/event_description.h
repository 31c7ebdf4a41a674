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

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/event_config_format.h"
#include "util/message.h"

namespace gridlog::rd {

// What a field of a description must be, for the event's and the season's alike.
inline constexpr Message notThis{"%s, not %s"};
inline constexpr Message textNotThis{"a text, not %s"};
inline constexpr Message objectNotThis{"a JSON object, not %s"};

using Json = nlohmann::ordered_json;

// Why a description (or an event config file) is refused: the JSON field and its limit.
struct DescriptionError {
  std::string field;  // "cars[3].setupValues[2]"
  std::string limit;  // "a whole number 0..65535, not 70000"
  std::string message() const { return field + ": " + limit; }
};

// The longest description read: the largest event written out, its 32,768 bytes of track text
// all as \u00XX escapes and forty cars, is about 200 KB. A file beyond this is no description
// and is refused before it is read.
constexpr std::uint64_t maxDescriptionLength = 16 * 1024 * 1024;

// How deep a description may nest. An event nests four levels (the event, its cars, a car, its
// setup values); the bound leaves room for a mistaken value to be shown in its refusal, and
// keeps every refusal's wording shallow (a text nested 100,000 deep would overflow the stack).
constexpr std::size_t maxDescriptionDepth = 32;

// A description's JSON from its text. Throws DescriptionError, naming the field where it
// stands, for a value nested deeper than maxDescriptionDepth or a number too large to be read
// (1e400); a text that is no JSON throws the JSON library's parse_error.
Json parseDescription(std::string_view text);

// The track text file that a description names ("trackText" read relative to baseDir), when
// it names one.
std::optional<std::string> trackTextFileOf(const Json& description, const std::string& baseDir);

// The event a description gives; "trackText" is read relative to baseDir. Nothing when the
// description has problems: then every one of them, each field in the description's order, is
// added to problems, so that a Race Director fixes the whole file at once.
std::optional<event_format::EventConfig> eventFromDescription(const Json& description, const std::string& baseDir,
                                                              std::vector<DescriptionError>& problems);
// The same, throwing the first problem as a DescriptionError.
event_format::EventConfig eventFromDescription(const Json& description, const std::string& baseDir);

// The first limit of the format that the event breaks, named by its description field: what
// the driver's tool would refuse, or what could not stand in the file at all.
std::optional<DescriptionError> checkEventLimits(const event_format::EventConfig& event);
// A broken limit of what is known of a file, in the description's terms (nothing for a file cut
// short of its announced length, which its reader names as damaged).
std::optional<DescriptionError> limitProblem(event_format::Limit broken, const event_format::EventParts& parts);
// A file that cannot be decoded, named by the first limit it breaks in file order, as the
// driver's tool checks it: the header's fields, then the file's length, then the track name.
// So the same cut-short file with 45 cars is "45 cars" to both programs. Nothing when the file
// breaks none before it ends (its reader names it as damaged).
std::optional<DescriptionError> firstBrokenLimitOfCut(ByteSpan bytes);

// The description of an event: its track text inline, or as the given path (already written
// there by the caller).
Json descriptionOfEvent(const event_format::EventConfig& event, const std::optional<std::string>& trackTextPath);

}  // namespace gridlog::rd
