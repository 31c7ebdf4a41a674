// Track text installation: the event's text replaces the game's track text file for the
// session (the game's own kept as ".bak"), and the race distance is read from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "session/session_state.h"
#include "util/byte_reader.h"

namespace gridlog {

// tracksDir\trackName\trackName.txt, no case changed.
std::string trackTextPathFor(std::string_view tracksDir, std::string_view trackName);
// The path with its final ".txt" (the one the tool appended) replaced by ".bak".
std::string trackTextBackupFor(std::string_view trackTextPath);

void installTrackText(Host& host, SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
