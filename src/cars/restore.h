// Restoring the game files: the track text, the race CFG file and the car files' setup values
// put back as they were before the run.
//
// Each step runs whatever became of the one before it. Only what the run changed is put back
// (the change ledger of the session), and a file that cannot be put back is named on the
// screen: the driver must know which file to check, and the run then ends with status 1.
// Nothing to put back (a track that had no text file, a car file that was passed over) is no
// failure.
#pragma once

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

void restoreGameFiles(Host& host, SessionState& state, bool withCars);

}  // namespace gridlog
