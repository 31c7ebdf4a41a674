// Undoing the run: everything the change ledger holds put back, in the restore's order.
//
// The package this run created and never finished is deleted first; then the track text, the
// race CFG file and the car files' setup values go back as they were before the run, in the
// order the run changed them. Each entry runs whatever became of the one before it; only what
// the run changed is put back, and a second call finds nothing to do. A file that cannot be put
// back is named on the screen (the driver must know which file to check) and the run then ends
// with status 1; its entry stays in the ledger as not put back. Nothing to put back (a track
// that had no text file, a car file that was passed over) is no failure.
//
// A file comes back under its name only when it is a regular file, and by a rename that fails
// only when a file of exactly that host name exists: a name that differs only in case is never
// touched. The event's copy is deleted only once its backup is known to be a regular file there
// to be renamed back.
#pragma once

#include "platform/files.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// The run's own undo: the package closed, then undoLedger over the run's ledger; the files
// not put back are counted in filesNotPutBack.
void undoRun(Host& host, SessionState& state);
// The same within a phase of the tool's own work, through its kept listings.
void undoRun(Host& host, SessionState& state, files::KeptListings& kept);
// Undoes every entry of `ledger` in the restore's order and empties it; returns how many
// entries could not be put back (each named on the screen and kept as not put back). Needs
// nothing but the entries, so a ledger read back from disk is undone by the same code. When
// the journal keeps what fails, each such file's message says that the next start tries again.
// Each car put back is synced, and so is each directory in which the undo renamed or deleted;
// `synced`, when given, tells whether all of those syncs succeeded.
int undoLedger(Host& host, ChangeLedger& ledger);
int undoLedger(Host& host, ChangeLedger& ledger, files::KeptListings& kept, bool journalKeepsFailures = false,
               bool* synced = nullptr);

}  // namespace gridlog
