// The parameters file "lapbook.ini": the six answers kept between runs.
//
// Six text lines (CR LF; CR LF or a bare LF when read), no header, no keys:
//   1 exeName (14)  2 runParameters (19)  3 initials (5)
//   4 tracksDir (65)  5 carsDir (65)  6 cfgName (12)
// Line k always fills field k; a longer line is cut to the field's capacity and the rest of
// that line is passed over; missing lines leave their fields empty; nothing after line 6 is
// read.
#pragma once

#include <string>
#include <vector>

#include "format/game_names.h"
#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

constexpr const char* parametersFileName = game_names::parametersFileName;
// The save is written to game_names::parametersTemporaryName() first and renamed over
// lapbook.ini when complete; the next save replaces one that a crash left behind.

// The six fields from the file's lines, cut as above.
void fillParameters(Parameters& parameters, const std::vector<std::string>& lines);
std::vector<std::string> parameterLines(const Parameters& parameters);

void offerParametersFile(Host& host, SessionState& state);
void saveParametersFile(Host& host, SessionState& state);

}  // namespace gridlog
