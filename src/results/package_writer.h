// Writing the results package around the check of the car files (format: results_package.h).
//
// startResultsPackage takes the saved results file in, creates the package and writes its
// head and the two scrambled copies; finishResultsPackage writes the verification trailer,
// closes the package and renames it over the announced name, and closes the run: the closing
// message, the restore, the farewell. The package is written to a temporary file beside it
// (an entry of the change ledger): a package that the driver is told to send must be complete,
// so when it cannot be written, the undo deletes the unfinished file and the run ends with 1.
#pragma once

#include "platform/files.h"
#include "platform/host.h"
#include "session/session_state.h"
#include "util/message.h"

namespace gridlog {

// Part of the validation pass, before any game file changes: a package of an earlier run under
// the name this run will announce that cannot be replaced (read-only, or not a regular file: a
// directory, a FIFO) would stay there, unchanged, for the driver to send. The run ends with a
// message, exit 1. A link there is no such package: the new one replaces the link itself.
void refuseUnreplaceablePackage(Host& host, const SessionState& state, files::KeptListings& kept);
// Why a file of an earlier run is refused: the package here, the journal at the start.
inline constexpr Message notRegularFile{"it is not a regular file"};

void startResultsPackage(Host& host, SessionState& state, files::KeptListings& kept);
void finishResultsPackage(Host& host, SessionState& state, files::KeptListings& kept);

}  // namespace gridlog
