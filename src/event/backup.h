// The event's copy of a game file (the track text, the race CFG file): the game's own file is
// kept under its backup name, and the copy takes its exact host name.
//
// The backup rename never replaces: a backup that no journal names (an earlier run's, or one the
// driver made) stays as it is and is taken as the original, which the restore later puts back;
// the file under the original's name is then the driver's and is kept, renamed to the backup's
// name with ".old" for ".bak" (the first free of ".old", ".old1", ...), where no restore ever
// touches it. A file that does not exist has nothing to keep. Any other failure stops the run
// before the file is overwritten: writing the event's copy would destroy the only copy of the
// driver's file.
//
// The copy is written to a new file in the same directory and then renamed to the original's
// exact host name, a rename that fails only when a file of exactly that name exists: a name
// that differs only in case (a file DOS never saw) is never touched, the copy never replaces a
// file, and it is never written through a link.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/files.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// Adds the file's entry to the ledger and renames `dosPath` to `backupDosPath`; returns the
// entry. `messageName` is the name the restore's messages give the file. Abandons the run,
// with a message, when the file cannot be kept.
std::size_t keepBackup(Host& host, ChangeLedger& ledger, const std::string& dosPath, const std::string& backupDosPath,
                       const std::string& messageName, files::KeptListings& kept);
// Writes the event's copy and gives it the file's name; false when that fails (the undo then
// deletes what was written, and the caller says so and ends the run).
bool installCopy(ChangeLedger& ledger, std::size_t entry, std::span<const std::uint8_t> bytes,
                 files::KeptListings& kept);

}  // namespace gridlog
