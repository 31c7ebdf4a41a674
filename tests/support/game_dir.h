// GameDir: a sample game directory in a TempDir, as a driver's would look before a run.
//
//   game.exe                 the game executable (empty; the test launcher plays the game)
//   race.cfg                 the race CFG file (120 bytes, byte i = i)
//   TRACKS/OVAL/OVAL.TXT     the game's own track text
//   CARS/GN.LST              the Grand National field list: car0.car, car1.car, car2.car
//   CARS/car<i>.car          car files of 100 bytes with a first text "driver <i>"
//   cfg.dat                  the event config file for track OVAL, 3 cars, field list GN.LST
//
// Every piece can be changed before `write()` lays the directory out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event/event_config_format.h"
#include "support/temp_dir.h"
#include "support/test_console.h"

namespace gridlog::testing {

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
};

}  // namespace gridlog::testing
