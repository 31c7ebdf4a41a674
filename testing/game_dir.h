// GameDir: the sample game directory (testing/sample_game.h) in a TempDir of a test's own, as a
// driver's would look before a run, with the event config file of `event`:
//
//   game.exe, race.cfg, TRACKS/OVAL/OVAL.TXT, CARS/GN.LST (`carNames`), CARS/<car>, cfg.dat
//
// Every piece can be changed before `write()` lays the directory out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "format/event_config_format.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/test_console.h"
#include "testing/test_host.h"

namespace gridlog::testing {

// What a new driver types in the manual entry; the defaults are the sample directory's.
struct DriverAnswers {
  std::string tracksDir = "TRACKS";
  std::string carsDir = "CARS";
  std::string cfgName = "race.cfg";
  std::string divisionAndSession = "Gr";
};

struct GameDir {
  TempDir dir;
  event_format::EventConfig event;
  std::vector<std::string> carNames{"car0.car", "car1.car", "car2.car"};

  GameDir();

  // The event's default settings: 50 percent, 85.5 degrees, wind 15 mph from the North.
  static event_format::EventConfig sampleEvent();
  static std::vector<std::uint8_t> sampleCarFile(int index);
  static std::vector<std::uint8_t> sampleRaceCfg(std::size_t length = 120);
  static std::vector<std::uint8_t> fieldList(const std::vector<std::string>& names);

  // Writes every file of the sample directory.
  void write() const;
  void writeEventConfig() const;

  // Types a new driver's answers: no parameters file, the manual entry (game.exe, no run
  // parameters, initials abc, TRACKS, CARS, race.cfg), no save, race 7, division G, race.
  static void typeNewDriver(TestConsole& console, const std::string& divisionAndSession = "Gr");
  // The same dialogue with other directories or another race CFG name.
  static void typeDriver(TestConsole& console, const DriverAnswers& answers);
};

// Runs one whole session in-process and returns its exit status, whichever way it ends.
int runSessionToEnd(TestHost& t, const std::vector<std::string>& arguments = {"gridlog"});
int runSessionToEnd(Host& host, const std::vector<std::string>& arguments = {"gridlog"});

using TreeSnapshot = Tree;

// One session run with one failing file operation.
struct FaultedRun {
  long failedOperation = 0;  // 0: no run showed the text
  int status = 0;
  std::string transcript;
  TreeSnapshot before;  // the game directory before the run (after `prepare`)
  TreeSnapshot after;
};

using GameSetup = std::function<void(GameDir&, TestHost&)>;

// Runs a new driver's session (typeNewDriver) in a fresh sample game directory once for each
// k = 1, 2, ... with the k-th file operation failing, and returns the first run that `wanted`
// picks. `prepare` changes the directory or sets the game up before each run.
FaultedRun firstFaultedRun(const std::function<bool(const FaultedRun&)>& wanted, const GameSetup& prepare = {});
// The first such run whose transcript holds `text`.
FaultedRun firstFaultedRunShowing(const std::string& text, const GameSetup& prepare = {});

}  // namespace gridlog::testing
