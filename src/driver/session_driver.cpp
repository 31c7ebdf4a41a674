#include "driver/session_driver.h"

#include <exception>
#include <new>

#include "cars/car_files.h"
#include "cars/field_list.h"
#include "cars/restore.h"
#include "driver/earlier_run.h"
#include "driver/parameters_file.h"
#include "driver/prompts.h"
#include "event/event_check.h"
#include "event/event_config.h"
#include "event/race_cfg.h"
#include "event/track_text.h"
#include "format/game_names.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "results/banner.h"
#include "results/briefing.h"
#include "results/car_check.h"
#include "results/package_writer.h"
#include "util/format_text.h"
#include "util/run_end.h"

namespace gridlog {
namespace {

constexpr Message windowsVersionLine{"\nRunning under Windows %2d.%-2d !!!!"};
constexpr Message windowsRefusal{"\nSorry pal, the util won't work under Windows, please run it in DOS !!!\n"};
constexpr Message inputEndedMessage{"\nThe input has ended before the session could run.\nGRIDLOG stops here.\n"};
constexpr Message interruptedMessage{"\nGRIDLOG was interrupted (%s).\n"};
constexpr Message notEnoughMemory{"there is not enough memory"};
constexpr Message carIsResultsFile{"the car file '%s' is the results file '%s'"};
constexpr Message carIsPackage{"the car file '%s' is the results package '%s'"};
constexpr Message cannotGoOn{"\nGRIDLOG cannot go on: %s.\nThe game files are put back.\n"};

constexpr std::uint16_t windowsQuery = 0x160A;

// An early end: say why where the driver must, and put back whatever the run has changed so
// far. A step whose message and restore come in an order of their own has undone the run
// already; the undo then finds nothing to do.
void finishEarlyEnd(Host& host, SessionState& state, RunEnd& end) {
  if (end.cause == RunEnd::Cause::endOfInput) host.console.write(inputEndedMessage);
  if (end.cause == RunEnd::Cause::interrupted) {
    host.console.write(formatText(interruptedMessage, signals::name(end.signal).c_str()));
  }
  undoRun(host, state);
  if (state.filesNotPutBack > 0) end.status = 1;
}

}  // namespace

std::uint16_t detectWindows(Host& host) {
  MultiplexRegisters r = host.hostQuery.multiplex(windowsQuery);
  if ((r.ax & 0xFF) != 0) return 0;
  host.console.write(formatText(windowsVersionLine, r.bx >> 8, r.bx & 0xFF));
  return r.bx;
}

SessionState stateForArguments(const std::vector<std::string>& arguments) {
  SessionState state;
  state.arguments = arguments;
  state.argCount = static_cast<std::int16_t>(arguments.empty() ? 1 : std::min<std::size_t>(arguments.size(), 0x7FFF));
  return state;
}

void prepareEvent(Host& host, SessionState& state) {
  // From the event intake to the prepared cars only the tool works in the game directory: a
  // directory is listed once (a field of 40 cars named in capitals is not listed 40 times).
  // The listings end before the briefing, which waits for the driver.
  files::KeptListings kept;
  checkEventIntake(host, state, kept);
  refuseUnreplaceablePackage(host, state, kept);
  // From the first change on, each is written down before it begins.
  journal_format::Header settings;
  settings.tracksDir = state.parameters.tracksDir.str();
  settings.carsDir = state.parameters.carsDir.str();
  settings.cfgName = state.parameters.cfgName.str();
  state.journal.prepare(host.console, settings);
  state.journal.chain(state.changes.watcher());
  state.changes.setWatcher(&state.journal);
  openEventConfig(host, state, kept);
  installTrackText(host, state, kept);
  readMandatedValues(host, state);
  readRaceSettings(host, state);
  patchRaceCfg(host, state, kept);

  readFieldList(host, state, kept);
  const std::string resultsFile = resultsFileNameFor(state);
  prepareCarFiles(host, state, kept,
                  {{resultsFile, carIsResultsFile}, {game_names::packageNameFor(resultsFile), carIsPackage}});
}

int runSession(Host& host, SessionState& state) {
  try {
    showBanner(host.console);
    if (detectWindows(host) != 0) {
      host.console.write(windowsRefusal);
      throw RunEnd::finishedWith(1);
    }
    lockGameDirectory(host, state);
    undoEarlierRun(host, state);

    state.answerKey = 'n';
    offerParametersFile(host, state);
    if (!answeredYes(state)) {
      showBanner(host.console);
      enterParameters(host, state);
    }
    lowerInitials(state);
    saveParametersFile(host, state);

    showBanner(host.console);
    askRaceNumber(host, state);
    chooseEventConfig(host, state);
    host.console.write("\n");
    askDivision(host, state);
    askSession(host, state);

    prepareEvent(host, state);

    showBriefing(host, state);
    makeResultsFileName(state);
    announceSession(host, state);
    launchGame(host, state);

    {
      // After the game has ended, the directory is listed afresh for the package, the car
      // check and the restore.
      files::KeptListings kept;
      startResultsPackage(host, state, kept);
      verifyCarFiles(state, kept);
      finishResultsPackage(host, state, kept);
    }
  } catch (RunEnd& end) {
    finishEarlyEnd(host, state, end);
    throw;
  } catch (const std::bad_alloc&) {
    // A file too big for memory (the results file, say) must not leave the game files changed.
    host.console.write(formatText(cannotGoOn, notEnoughMemory.c_str()));
    RunEnd end = RunEnd::abandonedRun();
    finishEarlyEnd(host, state, end);
    throw end;
  } catch (const std::exception& fault) {
    host.console.write(formatText(cannotGoOn, fault.what()));
    RunEnd end = RunEnd::abandonedRun();
    finishEarlyEnd(host, state, end);
    throw end;
  }
  return state.filesNotPutBack > 0 ? 1 : 0;
}

}  // namespace gridlog
