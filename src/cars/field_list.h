// The field list step: the division's field list read from the CARS directory and its car
// file names taken into the session. The format: format/field_list_format.h.
#pragma once

#include "format/field_list_format.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

void readFieldList(Host& host, SessionState& state);

}  // namespace gridlog
