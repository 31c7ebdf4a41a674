// The questions GRIDLOG asks the driver: yes/no, the manual entry of the parameters, the race
// number, the event config file, the division and the session.
//
// Each writes its fixed text (on its fixed row where it has one), reads a typed line or one
// unechoed key, and asks again until the answer passes its test. The end of the input ends
// the run.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

// A typed line or a key; the end of the input ends the run (RunEnd::inputEnded).
std::string readLineOrEnd(Console& console);
int readKeyOrEnd(Console& console);

void askYesNo(Host& host, SessionState& state, std::string_view question);
bool answeredYes(const SessionState& state);

void enterParameters(Host& host, SessionState& state);
void lowerInitials(SessionState& state);
// The initials are the start of the results file's name (as many of the first three as there
// are): each must be printable ASCII that DOS and the host both take in a file name, so no
// "\", "/", ":", blank or control character. Typed initials that fail are asked again with a
// message on row 8.
bool initialsCanStandInName(std::string_view initials);
// Initials from the parameters file that fail lead to the manual entry, as rejected values do:
// the refusal is shown for a moment, `answerKey` becomes 'n' and the result is true.
bool refuseInitialsFromFile(Host& host, SessionState& state);
void askRaceNumber(Host& host, SessionState& state);
void chooseEventConfig(Host& host, SessionState& state);
void askDivision(Host& host, SessionState& state);
void askSession(Host& host, SessionState& state);

}  // namespace gridlog
