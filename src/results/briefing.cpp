/*
 * Tells the driver what to race and which file name to save under, then runs the game.
 * SessionState carries the data between the steps: the briefing leaves the effective laps there,
 * and the announcement reads the stored results file name, so makeResultsFileName must run before
 * it. The announcement also clears away an older file of that name before the launch.
 */
#include "results/briefing.h"

#include "format/briefing_text.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "results/banner.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

constexpr Message announcement{
    "\n\nNow: the Nascar 2 will be executed, run you session, and after it\n"
    "save the results according to the naming convention\n"
    "then exit the game, and results will be stored for you\n\n"
    "Remember - your result filename MUST be: '%s' !!!!\n\n"
    "Have a great race !!!\n\n"};
constexpr Message previousResults{"\nI'm sorry but the previous %s file will be deleted !\n"};

constexpr int briefingPause_s = 5;
constexpr int announcementPause_s = 3;
constexpr int previousResultsPause_s = 3;
constexpr std::size_t maxGameArguments = 4;

}  // namespace

void showBriefing(Host& host, SessionState& state) {
  host.console.holdKeysForGame();
  showBanner(host.console);
  // Changed in the state itself, so the package head written after the race carries the upper-case
  // name too.
  state.header.trackName.upperInPlace();
  Briefing briefing = briefingFor(state.header.trackName.view(), state.laps, state.raceSettings);
  state.effectiveLaps = briefing.effectiveLaps;
  host.console.write(briefing.text);
  host.sleeper.sleep(briefingPause_s);
}

// Session kind 0 gives 'q' and any other value 'r'; division 'G' or 'g' gives 'g' and any other
// key 'l'.
std::string resultsFileNameFor(const SessionState& state) {
  // Only three initials fit the 8.3 name, whatever a hand-edited parameters file holds.
  return game_names::resultsFileName(state.parameters.initials.view(), state.sessionKind == 0 ? 'q' : 'r',
                                     state.raceNumberText.view(),
                                     (state.divisionKey == 'G' || state.divisionKey == 'g') ? 'g' : 'l');
}

void makeResultsFileName(SessionState& state) { state.resultsFileName = resultsFileNameFor(state); }

void announceSession(Host& host, SessionState& state) {
  host.console.write(formatText(announcement, state.resultsFileName.c_str()));
  host.sleeper.sleep(announcementPause_s);
  // The briefing belongs to no phase (it waits): each lookup lists afresh.
  if (files::KeptListings afresh; files::exists(state.resultsFileName.view(), afresh)) {
    host.console.write(formatText(previousResults, state.resultsFileName.c_str()));
    host.sleeper.sleep(previousResultsPause_s);
    files::KeptListings afterTheWait;
    files::removeFile(state.resultsFileName.view(), afterTheWait);
  }
}

std::vector<std::string> gameArguments(const SessionState& state) {
  std::vector<std::string> arguments;
  if (state.argCount >= 2) {
    // Indexes 2 to 5 at most are passed on; a shorter list ends the loop earlier.
    for (std::size_t i = 2; i < state.arguments.size() && i < 2 + maxGameArguments; ++i) {
      arguments.push_back(state.arguments[i]);
    }
    return arguments;
  }
  std::string_view run = state.parameters.runParameters.view();
  auto blank = run.find(' ');
  if (blank == std::string_view::npos) {
    // Without a blank the whole text comes first and an empty second argument follows, so this
    // path gives two arguments either way.
    arguments.emplace_back(run);
    arguments.emplace_back();
  } else {
    arguments.emplace_back(run.substr(0, blank));
    // Later blanks stay in the second argument: "a b c" gives "a" and "b c".
    arguments.emplace_back(run.substr(blank + 1));
  }
  return arguments;
}

void launchGame(Host& host, SessionState& state) {
  signals::unwindIfPending();
  host.launcher.onStarted([&state](int pid) { state.journal.gameStarted(static_cast<std::uint32_t>(pid)); });
  // Taken before the game starts, so that a file saved under a wrong name during the session
  // counts as changed since then.
  state.gameLaunchedAt = files::changeStampNow();
  host.launcher.run(state.parameters.exeName.str(), gameArguments(state));
  // The callback holds a reference to state, so it is taken off once the game has ended.
  host.launcher.onStarted({});
  state.journal.checkAfterGame();
  // SIGTERM or SIGHUP while the game ran was passed on to it; the run unwinds now.
  signals::unwindIfPending();
}

}  // namespace gridlog
