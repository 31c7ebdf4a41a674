// The check of the car files after the session: does every car still carry the event's
// mandated setup values? The outcome, one flag, reaches the Race Directors only through the
// results package; the same pass reads car 0's first text and byte 28 for the package.
//
// A car file that cannot be opened or ends before offset 63 counts as a difference: the Race
// Directors must never receive a clean flag for a car that was not checked.
#pragma once

#include "session/session_state.h"

namespace gridlog {

void verifyCarFiles(SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
