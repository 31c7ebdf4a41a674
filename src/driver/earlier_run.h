// The start of a run in a game directory: the lock that keeps a second run out for this run's
// whole life, and the undo of what an earlier run that died left changed.
//
// Both come right after the banner and the Windows check, before the first question, and so
// before the validation pass: a directory that a dead run left half changed must not refuse
// its next run for the files that run changed (a race CFG file left missing, say).
#pragma once

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// Takes the exclusive lock on the current directory; ends the run, with nothing changed, when
// another run of GRIDLOG holds it. With the lock taken, every gridlog.jnl.new[N] there goes
// (file or link): only the journal's rewrite makes those names, and only under the lock, so
// each is what a run cut off inside a rewrite left.
void lockGameDirectory(Host& host, SessionState& state);

// Deletes every gridlog.jnl.new[N] of the current directory that is no directory.
void removeJournalLeftovers();

// When the journal of an earlier run stands in the directory: refuses while the game that run
// started still runs, refuses a journal that cannot be read, and otherwise puts back what it
// describes. When all is back the run goes on (after a wait and the banner); when a file
// cannot be put back, the run ends with status 1.
void undoEarlierRun(Host& host, SessionState& state);

// The ledger's entries for a journal's records, with how far each change had come read from
// the disk (a change that never began, or was already undone, is passed over by the undo).
// `contentRecorded`: false for a journal of the previous release.
std::vector<LedgerEntry> entriesFromJournal(const std::vector<journal_format::Record>& records,
                                            bool contentRecorded = true);

}  // namespace gridlog
