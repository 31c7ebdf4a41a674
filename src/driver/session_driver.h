// The session driver: the one fixed sequence of a run, from the banner to the farewell.
//
// It owns the SessionState, calls every step in the order of the run, and makes sure that
// every way out after the game's files were changed puts back exactly what was changed.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "results/banner.h"
#include "session/session_state.h"

namespace gridlog {

// The Windows version word, or 0 under plain DOS; writes the version line itself.
std::uint16_t detectWindows(Host& host);

// The event's part of a run, from the check before any game file changes to the prepared cars:
// the tool's own work, with nothing to wait for, so its directory listings are kept. An early
// end unwinds as RunEnd, leaving the put-back to the caller (the ledger says what changed).
void prepareEvent(Host& host, SessionState& state);

// Runs one session. Returns the exit status of a completed run; every early end unwinds as
// RunEnd, after the driver has put back what the run changed.
int runSession(Host& host, SessionState& state);

// The state for a run started with these arguments (arguments[0] is the program).
SessionState stateForArguments(const std::vector<std::string>& arguments);

}  // namespace gridlog
