// The scramble offset: how the league hides the event's track text and race settings, and
// the copies in a results package, from a casual look.
//
// One byte, one constant for the tool and the Race Directors' tool alike. An event config file
// stores each scrambled byte as (plain + 42) mod 256 and the tool reads it back by subtracting;
// the tool writes the package's copies as (plain - 42) mod 256 and the Race Directors add it.
#pragma once

#include <cstdint>
#include <span>

namespace gridlog {

constexpr std::uint8_t scrambleOffset = 0x2A;

// Subtracts the offset from every byte, in place: descrambles an event config block and
// scrambles a package copy.
inline void applyScrambleOffset(std::span<std::uint8_t> block) {
  for (auto& b : block) b = static_cast<std::uint8_t>(b - scrambleOffset);
}

// The other direction, for the Race Directors' side: scrambles an event config block and
// descrambles a package copy.
inline void addScrambleOffset(std::span<std::uint8_t> block) {
  for (auto& b : block) b = static_cast<std::uint8_t>(b + scrambleOffset);
}

}  // namespace gridlog
