// The game as the tool sees it: the layouts of the game's files, as far as the tool reads or
// writes them, and the pieces of the names it hands over.
//
// The tool prepares the game's track text, race CFG file and car files for one session, runs
// the game, and reads what the game and the driver left behind: the results file saved under
// the announced name, the car files, the race CFG file. What the game makes of the bytes is
// its own; the offsets below bind whatever stands in for the game.
//
// Car file (binary, little-endian):
//   offset  width    content
//    0      28       not touched
//   28       1       byteAt28, read after the session
//   29       2       not used
//   31       8 x 4   the eight setup values, value k at 31 + 4k
//   63       4       L1, the length of the first text (unsigned)
//   67       L1      the first text, raw bytes
#pragma once

#include <cstddef>
#include <cstdint>

namespace gridlog::game {

constexpr std::uint64_t carByteAt28Offset = 28;
constexpr std::uint64_t carSetupValuesOffset = 31;
constexpr std::size_t carFixedPartSize = 39;  // offsets 28 to 66
constexpr std::size_t carSetupValuesSize = 32;
constexpr std::uint64_t carFirstTextLengthOffset = 63;
constexpr std::uint64_t carFirstTextOffset = 67;
constexpr std::uint64_t carFileMinimumLength = 63;  // the setup values end at offset 62

// The race CFG file is patched up to offset 55 and read and written in one piece.
constexpr std::uint64_t raceCfgMinimumLength = 56;
constexpr std::uint64_t raceCfgMaximumLength = 65534;

// The names of the game's files and of the tool's files beside them: format/game_names.h.

}  // namespace gridlog::game
