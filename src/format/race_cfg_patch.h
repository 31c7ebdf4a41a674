// The race CFG patch: where the event's race settings go in the game's race CFG file, and the
// names the patch derives. Pure bytes, shared by the tool's patch step and the Race Directors'
// tool, which checks a package's race CFG copy against its event.
//
// Cfg patch table, applied in this order (offsets into the race CFG file; 32-bit values copied
// little-endian as RaceSettings holds them):
//   step  offset  bytes         source
//    0    12      name + zero   fieldListName, lower-cased, cut at ".lst"
//    1     0      4             cfgValueAt0
//    2    21      4             cfgValueAt21
//    3     4      4             racePercent
//    4    25      4             cfgValueAt25
//    5    33      4             cfgValueAt33
//    6     8      4             cfgValueAt8
//    7    37      4             cfgValueAt37
//    8    45      4             temperature
//    9    52      4             windSpeed
//   10    53      1             windDirection (over byte 1 of step 9)
// Bytes no step writes keep their values; the file keeps its length (56 to 65,534 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/race_settings.h"

namespace gridlog {

// Applies the patch table to a race CFG file's bytes (at least 56 of them).
void patchRaceCfgBytes(std::span<std::uint8_t> cfg, const RaceSettings& settings);
// The offsets the patch table writes for these settings, in increasing order.
std::vector<std::size_t> patchedRaceCfgOffsets(const RaceSettings& settings);
// The race setting that the patch table writes at this offset ("racePercent"), or an empty
// name for a byte that no step writes.
std::string_view patchedRaceCfgField(const RaceSettings& settings, std::size_t offset);

}  // namespace gridlog
