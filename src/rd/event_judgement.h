// How a results package compares with the event it should have been run with, in the words
// and units of the race briefing: a Race Director reads "temperature is 88 degrees (885
// tenths), the event's is 85 degrees (855 tenths)", not a byte offset and two hex numbers.
#pragma once

#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "format/results_package.h"

namespace gridlog::rd {

// Each way the package differs from the event, one text each, in the order of the race CFG
// file: the head's track name (compared without case: the head carries it upper-cased) and
// car count, then every race setting that the event's patch writes and the package's race
// CFG copy does not hold:
//   the field list ("field list is "xx", the event's is "gn"")
//   the race length in percent, the temperature in the briefing's degrees and in tenths,
//   the wind direction as the briefing's compass point and its 0..255 value,
//   the wind speed's bytes 0, 2 and 3 as the race CFG file holds them (its byte 1 lies under
//   the wind direction, at byte 53),
//   and "value at offset N" for the values the event copies by offset.
std::vector<std::string> judgeAgainstEvent(const package_format::Package& package,
                                           const event_format::EventConfig& event);

}  // namespace gridlog::rd
