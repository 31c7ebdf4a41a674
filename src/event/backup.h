// Keeping the game's own file under its backup name before the event's copy replaces it.
//
// The rename never replaces: a backup left by an earlier run stays as it is (and is what the
// restore later puts back), and a file that does not exist has nothing to keep. Any other
// failure stops the run before the file is overwritten: writing the event's copy would destroy
// the only copy of the driver's file.
#pragma once

#include <string>

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// Renames `dosPath` to `backupDosPath` and records the host names involved in `file`, which is
// then marked changed. Abandons the run, with a message, when the file cannot be kept.
void keepBackup(Host& host, const std::string& dosPath, const std::string& backupDosPath, ReplacedFile& file);
// Records the host name of the event's copy, once it is created.
void noteCopy(const std::string& dosPath, ReplacedFile& file);

}  // namespace gridlog
