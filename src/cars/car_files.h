// Car file preparation: every car of the field carries the event's mandated setup values for
// the session, and its own values are kept in the change ledger for the restore. Layout:
// format/game.h. The whole field is read before the first car is written.
//
// Only the 32 bytes of setup values (offsets 31 to 62) are ever written. A car file that cannot
// be opened, or is too short to hold its setup values, is passed over: nothing is written to
// it, and the restore never writes values into it that were never read from it.
#pragma once

#include <string>
#include <vector>

#include "cars/car_file_io.h"
#include "platform/files.h"
#include "platform/host.h"
#include "session/session_state.h"
#include "util/message.h"

namespace gridlog {

// A file of this session that is written with its results: the results file the game saves
// and the package made of it, by the DOS names the run gives them.
struct ResultsFileName {
  std::string dosName;
  // The field list's refusal when a car file is this file: "the car file '%s' is the
  // results file '%s'", say.
  Message carIsThisFile;
};

// A car that is one of `resultsFiles` (where it exists already), the track text, the race CFG
// file, or another car of the field refuses the field list before any car file is touched.
void prepareCarFiles(Host& host, SessionState& state, files::KeptListings& kept,
                     const std::vector<ResultsFileName>& resultsFiles);

}  // namespace gridlog
