// The race briefing (its lines: format/briefing_text.h), the results file name, the announcement and the launch of the
// game.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "session/session_state.h"

namespace gridlog {

void showBriefing(Host& host, SessionState& state);
void makeResultsFileName(SessionState& state);
// The name makeResultsFileName gives, known as soon as the dialogue is over.
std::string resultsFileNameFor(const SessionState& state);
void announceSession(Host& host, SessionState& state);

// The arguments the game receives: the tool's second to fifth when argCount is 2 or more,
// otherwise runParameters cut at its first blank.
std::vector<std::string> gameArguments(const SessionState& state);
// Runs the game and waits for it; a signal recorded meanwhile unwinds the run afterwards.
void launchGame(Host& host, SessionState& state);

}  // namespace gridlog
