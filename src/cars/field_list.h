// The field list step: the division's field list read from the CARS directory and its car
// file names taken into the session. The format: format/field_list_format.h.
#pragma once

#include "format/field_list_format.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

void readFieldList(Host& host, SessionState& state, files::KeptListings& kept);

// The field list cannot be used (`fault` says why): what the run changed is put back, and the
// run ends before any car file is touched.
[[noreturn]] void refuseFieldList(Host& host, SessionState& state, files::KeptListings& kept, const std::string& fault);

}  // namespace gridlog
