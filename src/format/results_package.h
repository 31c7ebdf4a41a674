// The results package: what the driver sends to the Race Directors after the session.
// One definition, used by the tool that writes it and the Race Directors' tool that reads it.
//
//   package  = head R:u32 results:R bytes raceCfg:C bytes trailer          (little-endian)
//   head     = raceNumber:u8 divisionKey:u8 sessionKind:u8 carCount:s16
//              initials:3 bytes (zero where shorter) n:u8 trackName:n bytes (upper case)
//   results  = the saved results file, each byte stored as (plain - 42) mod 256
//   raceCfg  = the race CFG file after the session, scrambled the same way; C is not stored
//   trailer  = verifyFlag:u8 (0 clean, 1 a car file differed)  100:u16  L:u8
//              firstText:L bytes (car 0's first text, plain)  byteAt28:u8 (car 0's)
// The whole package is 18 + n + R + C + L bytes long. Head, R and trailer are plain.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "format/game.h"
#include "util/byte_reader.h"

namespace gridlog::package_format {

constexpr std::uint16_t trailerMark = 100;
constexpr std::size_t headFixedSize = 9;     // race, division, session, carCount, initials, n
constexpr std::size_t trailerFixedSize = 5;  // flag, 100, L, byteAt28

// The longest package the format can hold: a track name of 255 bytes, 2^32 - 1 bytes of
// results, the longest race CFG file the tool takes, and a car 0 text of 255 bytes.
constexpr std::uint64_t maxPackageLength = headFixedSize + std::numeric_limits<std::uint8_t>::max() + 4 +
                                           std::numeric_limits<std::uint32_t>::max() + game::raceCfgMaximumLength +
                                           trailerFixedSize + std::numeric_limits<std::uint8_t>::max();

struct Head {
  std::uint8_t raceNumber = 0;
  std::uint8_t divisionKey = 0;
  std::uint8_t sessionKind = 0;
  std::int16_t carCount = 0;
  std::array<std::uint8_t, 3> initials{};
  std::string trackName;
};

struct Trailer {
  std::uint8_t verifyFlag = 0;
  std::vector<std::uint8_t> firstText;
  std::uint8_t byteAt28 = 0;
};

struct Package {
  Head head;
  std::vector<std::uint8_t> results;  // plain
  std::vector<std::uint8_t> raceCfg;  // plain
  Trailer trailer;
};

// The head's bytes (without R).
Bytes encodeHead(const Head& head);
Bytes encodeTrailer(const Trailer& trailer);
// A whole package (the copies scrambled), for tests and tools.
Bytes encode(const Package& package);

// The head and R, and where the results copy starts; nothing when the bytes end early.
struct Opening {
  Head head;
  std::uint32_t resultsLength = 0;
  std::size_t resultsAt = 0;
};
std::optional<Opening> decodeOpening(ByteSpan bytes);

// Every race CFG length for which the rest of the package is a well-formed trailer.
std::vector<std::size_t> possibleRaceCfgLengths(ByteSpan bytes);
// The package with the given race CFG length (copies descrambled), or nothing when the bytes
// do not form one.
std::optional<Package> decode(ByteSpan bytes, std::size_t raceCfgLength);

// Only the facts that judging a package needs: the head, the trailer and the first
// raceCfgPrefix bytes of the race CFG copy (all of it when shorter); no results copy. A season
// of a thousand packages is judged without copying 100 KB of each.
std::optional<Package> decodeFacts(ByteSpan bytes, std::size_t raceCfgLength, std::size_t raceCfgPrefix);

}  // namespace gridlog::package_format
