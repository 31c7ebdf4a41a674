// The check, before the first game file is changed, that the event intake can complete.
//
// A damaged or hostile event config file, a track the game does not have, or a race CFG file
// the patch cannot be written into must be refused while the game directory is still as the
// driver left it. This is a pass of its own (open, header, the file's length, the race
// settings block, close) ahead of the intake's one forward pass.
#pragma once

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// Returns when the intake can complete; otherwise writes one message naming the file and the
// fault and ends the run with status 1.
void checkEventIntake(Host& host, SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
