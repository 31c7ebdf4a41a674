// Track text installation: the event's text replaces the game's track text file for the
// session (the game's own kept as ".bak"), and the race distance is read from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "session/session_state.h"
#include "util/byte_reader.h"

namespace gridlog {

// The text's name and its backup's: game_names::trackTextNames.
void installTrackText(Host& host, SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
