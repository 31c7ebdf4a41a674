// Car file preparation: every car of the field carries the event's mandated setup values for
// the session, and its own values are kept for the restore. Layout: driver/game.h.
//
// Only the 32 bytes of setup values (offsets 31 to 62) are ever written. A car file that cannot
// be opened, or is too short to hold its setup values, is passed over: nothing is written to
// it, and the restore never writes values into it that were never read from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "driver/session_state.h"

namespace gridlog {

using SetupValues = std::array<std::uint32_t, setupValueCount>;

SetupValues setupValuesFrom(std::span<const std::uint8_t, 32> bytes);
// Writes the eight values at offset 31 with eight writes of 4 bytes, value 0 first.
bool writeSetupValues(files::File& file, const SetupValues& values);

void prepareCarFiles(SessionState& state);

}  // namespace gridlog
