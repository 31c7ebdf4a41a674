// The names a journal may hold: only those that the run itself could have built from the
// settings in the journal's header (format/game_names.h builds and checks both).
//
// The next start acts on a journal it finds in the game directory: it deletes files and renames
// others. A journal is a file like any other, and one that a mistake or a hostile hand wrote
// must not make the tool delete or write a file outside the game's own: the track text, its
// backup or the copy's temporary file under tracksDir; the race CFG file, its backup or
// temporary file; a car file directly in carsDir; the package or its temporary file in the
// current directory. The names are compared as the DOS name lookup makes them (component by
// component, letter case aside), and no name may pass through, or end in, a symbolic link the
// run did not make its way through (the track's own directory, the last component).
#pragma once

#include <optional>
#include <string>

#include "format/journal_format.h"

namespace gridlog {

// Why the journal's records cannot be acted on (for the message), or nothing when every name
// in them is one the run could have built. `writtenHere`: the journal's header names this very
// directory, so its recorded inodes guard each file; a link on the way (a league's shared
// track directory, car file or race CFG file) is then followed as the run followed it.
// Otherwise no name may pass through, or end in, a symbolic link.
std::optional<std::string> refusedJournalName(const journal_format::Header& header,
                                              const std::vector<journal_format::Record>& records,
                                              bool writtenHere = false);

// True when the header's settings and every name in the records are relative and stay under
// the current directory (no ".." among their components): all that a journal from elsewhere,
// or one of the previous release, may name.
bool confinedToCurrentDirectory(const journal_format::Header& header,
                                const std::vector<journal_format::Record>& records);

}  // namespace gridlog
