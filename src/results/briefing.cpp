#include "results/briefing.h"

#include "format/game.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "results/banner.h"
#include "util/format_text.h"

namespace gridlog {
namespace {

constexpr const char* welcomeLine = "\n\nWelcome to '%s' track, where we will compete in a '%d percent' race\n";
constexpr const char* lapsLine = "of '%d' laps (which means '%3d' laps)\n";
constexpr const char* weatherLine = "with the weather of '%d' degrees\n";
constexpr const char* windLine = "and winds from the '%s' at '%d' mph\n";
constexpr const char* announcement =
    "\n\nNow: the Nascar 2 will be executed, run you session, and after it\n"
    "save the results according to the naming convention\n"
    "then exit the game, and results will be stored for you\n\n"
    "Remember - your result filename MUST be: '%s' !!!!\n\n"
    "Have a great race !!!\n\n";
constexpr const char* previousResults = "\nI'm sorry but the previous %s file will be deleted !\n";

constexpr const char* windNames[8] = {"East", "North-East", "North", "North-West",
                                      "West", "South-West", "South", "South-East"};

constexpr int briefingPause_s = 5;
constexpr int announcementPause_s = 3;
constexpr int previousResultsPause_s = 3;
constexpr std::size_t initialsInName = 3;
constexpr std::size_t maxGameArguments = 4;

// Every number of the briefing is shown as a signed 16-bit decimal.
int as16(std::uint32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu)); }

}  // namespace

const char* windDirectionName(std::uint8_t windDirection) { return windNames[windDirection / 32]; }

std::int16_t effectiveLapsFor(std::uint32_t racePercent, std::int16_t laps) {
  std::uint32_t product = racePercent * static_cast<std::uint32_t>(static_cast<std::uint16_t>(laps));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((product / 100u) & 0xFFFFu));
}

void showBriefing(Host& host, SessionState& state) {
  showBanner(host.console);
  state.header.trackName.upperInPlace();
  const RaceSettings& s = state.raceSettings;
  Console& c = host.console;
  c.write(formatText(welcomeLine, state.header.trackName.c_str(), as16(s.racePercent())));
  state.effectiveLaps = effectiveLapsFor(s.racePercent(), state.laps);
  c.write(formatText(lapsLine, static_cast<int>(state.laps), static_cast<int>(state.effectiveLaps)));
  c.write(formatText(weatherLine, as16(s.temperature() / 10u)));
  c.write(formatText(windLine, windDirectionName(s.windDirection()), as16(s.windSpeed() / 10u)));
  host.sleeper.sleep(briefingPause_s);
}

std::string resultsFileNameFor(const SessionState& state) {
  // Only three initials fit the 8.3 name, whatever a hand-edited parameters file holds.
  std::string name(state.parameters.initials.view().substr(0, initialsInName));
  name += state.sessionKind == 0 ? 'q' : 'r';
  name += state.raceNumberText.view();
  name += (state.divisionKey == 'G' || state.divisionKey == 'g') ? 'g' : 'l';
  name += "5";
  name += game::resultsExtension;
  return name;
}

void makeResultsFileName(SessionState& state) { state.resultsFileName = resultsFileNameFor(state); }

void announceSession(Host& host, SessionState& state) {
  host.console.write(formatText(announcement, state.resultsFileName.c_str()));
  host.sleeper.sleep(announcementPause_s);
  if (files::exists(state.resultsFileName.view())) {
    host.console.write(formatText(previousResults, state.resultsFileName.c_str()));
    host.sleeper.sleep(previousResultsPause_s);
    files::removeFile(state.resultsFileName.view());
  }
}

std::vector<std::string> gameArguments(const SessionState& state) {
  std::vector<std::string> arguments;
  if (state.argCount >= 2) {
    for (std::size_t i = 2; i < state.arguments.size() && i < 2 + maxGameArguments; ++i) {
      arguments.push_back(state.arguments[i]);
    }
    return arguments;
  }
  std::string_view run = state.parameters.runParameters.view();
  auto blank = run.find(' ');
  if (blank == std::string_view::npos) {
    arguments.emplace_back(run);
    arguments.emplace_back();
  } else {
    arguments.emplace_back(run.substr(0, blank));
    arguments.emplace_back(run.substr(blank + 1));
  }
  return arguments;
}

void launchGame(Host& host, SessionState& state) {
  signals::unwindIfPending();
  host.launcher.onStarted([&state](int pid) { state.journal.gameStarted(static_cast<std::uint32_t>(pid)); });
  host.launcher.run(state.parameters.exeName.str(), gameArguments(state));
  host.launcher.onStarted({});
  state.journal.checkAfterGame();
  // SIGTERM or SIGHUP while the game ran was passed on to it; the run unwinds now.
  signals::unwindIfPending();
}

}  // namespace gridlog
