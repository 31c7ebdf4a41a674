// Race CFG patching: the event's race settings written into the game's race CFG file for the
// session (the game's own file kept under its backup name). The patch table itself:
// format/race_cfg_patch.h.
#pragma once

#include "format/race_cfg_patch.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

void patchRaceCfg(Host& host, SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
