// Writing the results package around the check of the car files (format: results_package.h).
//
// startResultsPackage takes the saved results file in, creates the package and writes its
// head and the two scrambled copies; finishResultsPackage writes the verification trailer,
// closes the package, and closes the run: the closing message, the restore, the farewell.
// A package that the driver is told to send must be complete: when it cannot be written, the
// unfinished file is deleted and the run ends with status 1.
#pragma once

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// "abcr07g5.stn" gives "abcr07g5.res".
std::string packageNameFor(std::string_view resultsFileName);

void startResultsPackage(Host& host, SessionState& state);
// On a way out between the two: deletes the package this run created (naming it when it
// cannot be deleted). A package of an earlier run that this run never created stays.
void discardUnfinishedPackage(Host& host, SessionState& state);
void finishResultsPackage(Host& host, SessionState& state);

}  // namespace gridlog
