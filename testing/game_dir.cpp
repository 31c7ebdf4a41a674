/*
 * Lays out a sample game directory and runs whole sessions against it in-process. A test sets up a
 * GameDir, calls write, gives the console the driver's answers, and only then runs the session.
 * The fault search repeats that sequence in a fresh directory for each k, makes the k-th file
 * operation fail, and returns the first run its predicate accepts.
 */
#include "testing/game_dir.h"

#include "driver/session_driver.h"
#include "platform/fault_injection.h"
#include "testing/sample_game.h"
#include "util/byte_reader.h"
#include "util/run_end.h"

namespace gridlog::testing {

GameDir::GameDir() : event(sampleEvent()) {}

// The one sample game directory (testing/sample_game.h), with this one's event and field.
event_format::EventConfig GameDir::sampleEvent() { return testing::sampleEvent(); }

// Without testing:: the name would find this member itself and recurse without end.
std::vector<std::uint8_t> GameDir::sampleCarFile(int index) { return testing::sampleCarFile(index); }

std::vector<std::uint8_t> GameDir::sampleRaceCfg(std::size_t length) { return testing::sampleRaceCfg(length); }

std::vector<std::uint8_t> GameDir::fieldList(const std::vector<std::string>& names) { return fieldListBytes(names); }

void GameDir::write() const {
  SampleGame game;
  game.carNames = carNames;
  game.event = event;
  game.lay(dir.path());
}

void GameDir::writeEventConfig() const { dir.write("cfg.dat", event_format::encode(event)); }

void GameDir::typeNewDriver(TestConsole& console, const std::string& divisionAndSession) {
  DriverAnswers answers;
  answers.divisionAndSession = divisionAndSession;
  typeDriver(console, answers);
}

void GameDir::typeDriver(TestConsole& console, const DriverAnswers& answers) {
  console.line("game.exe").line("").line("abc").line(answers.tracksDir).line(answers.carsDir).line(answers.cfgName);
  console.key('n');
  console.line("7");
  console.keys(answers.divisionAndSession);
}

int runSessionToEnd(TestHost& t, const std::vector<std::string>& arguments) {
  return runSessionToEnd(t.host, arguments);
}

int runSessionToEnd(Host& host, const std::vector<std::string>& arguments) {
  SessionState state = stateForArguments(arguments);
  // Only RunEnd is turned into a status; any other exception passes through to the test.
  try {
    return runSession(host, state);
  } catch (const RunEnd& end) {
    return end.status;
  }
}

FaultedRun firstFaultedRun(const std::function<bool(const FaultedRun&)>& wanted, const GameSetup& prepare) {
  // A clean run first, to know how many file operations a session makes.
  long operations = 0;
  {
    GameDir g;
    g.write();
    TestHost t;
    if (prepare) prepare(g, t);
    GameDir::typeNewDriver(t.console);
    // Armed last, here and with k below, so that both runs number their file operations from the
    // session's start.
    fault_injection::arm(0);
    runSessionToEnd(t);
    operations = fault_injection::operationCount();
  }
  for (long k = 1; k <= operations; ++k) {
    GameDir g;
    g.write();
    TestHost t;
    if (prepare) prepare(g, t);
    GameDir::typeNewDriver(t.console);
    FaultedRun run;
    run.before = g.dir.snapshot();
    fault_injection::arm(k);
    run.status = runSessionToEnd(t);
    // Disarmed before the snapshot and the predicate, so that a fault the run never reached cannot
    // strike there.
    fault_injection::arm(0);
    run.failedOperation = k;
    run.transcript = t.console.transcript();
    run.after = g.dir.snapshot();
    if (wanted(run)) return run;
  }
  // failedOperation stays 0 here; status is 0 too, so it cannot tell this from a run that ended
  // well.
  return {};
}

FaultedRun firstFaultedRunShowing(const std::string& text, const GameSetup& prepare) {
  return firstFaultedRun([&](const FaultedRun& run) { return run.transcript.find(text) != std::string::npos; },
                         prepare);
}

}  // namespace gridlog::testing
