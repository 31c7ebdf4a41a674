// The event config reader: the header, the track text block, the mandated values and the
// race settings, read strictly forward in one pass over the open file (see
// event_config_format.h for the layout).
//
// The file is opened for reading only: it is never written, and a read-only copy, as a league
// may hand it out, works.
#pragma once

#include <memory>

#include "platform/heap_block.h"
#include "platform/host.h"
#include "session/session_state.h"
#include "util/message.h"

namespace gridlog {

// The refusal of an event config file that cannot be opened, by the check before the intake
// and by the intake itself.
inline constexpr Message eventConfigCannotBeOpened{"\nThe event config file '%s' cannot be opened.\n"};

void openEventConfig(Host& host, SessionState& state, files::KeptListings& kept);
// The plain track text in a block of textLength bytes, or nothing when the file ends early.
std::unique_ptr<HeapBlock> readTrackTextBlock(SessionState& state);
void readMandatedValues(Host& host, SessionState& state);
void readRaceSettings(Host& host, SessionState& state);
void closeEventConfig(SessionState& state);

// Writes the message for an event config file that could not be read to its end and
// abandons the run (what was changed goes back).
[[noreturn]] void abandonUnreadableEventConfig(Host& host, const SessionState& state);

}  // namespace gridlog
