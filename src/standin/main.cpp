// gridlog-standin: a stand-in for Nascar 2, for the end-to-end tests and the demo.
//
// It lives in the game directory under a short name (game.exe: the tool's exeName holds 14
// characters) and plays the game's part of a session: it shows the race settings it finds in
// the race CFG file (field list, race percent, temperature, wind), the LAPS line of the track
// text and the field from CARS\<field list>.lst, so a person can see that the event's patch
// took effect; then it saves a small results table under the name the driver gives,
// upper-cased as a DOS game does (abcr07g5.stn is written as ABCR07G5.STN).
//
// Its arguments come from the DOS command line that GRIDLOG builds: at most four of them from
// GRIDLOG's own command line, or the 19 characters of the run parameters. `help` below says
// what each option does (`gridlog-standin --help` prints it, `--version` its version line).
// -x makes a driver who tampers with his setup, whom the car check must catch; -r a game (or
// an emulator drawing in the terminal) that ended badly, whose terminal mode the tool must
// put back.
// Without -s or -n it asks "Save results as: " and reads a line; an empty line saves nothing.
// It always ends with status 0: the tool does not look at the game's status.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/whole_files.h"
#include "standin/standin_game.h"

namespace {

using namespace gridlog::standin;

struct Options {
  std::string cfgName = "race.cfg";
  std::optional<std::string> trackName;
  int tamperCar = 0;  // 1-based; 0: no change
  enum class Save { ask, scripted, nothing } save = Save::ask;
  std::string saveName;
  bool leaveTerminalAltered = false;
};

constexpr const char* usage = "usage: game.exe [-c CFG] [-t TRACK] [-x N] [-s NAME | -n] [-r]\n";
constexpr const char* versionLine = "gridlog-standin 1.0\n";

// One line per option, for a person who sets up a session or a test by hand.
constexpr const char* help =
    "The GRIDLOG stand-in for Nascar 2: shows the race settings, track texts and\n"
    "field it finds in the game directory, then saves a results table.\n"
    "  -c CFG    read the race settings from CFG (default race.cfg)\n"
    "  -t TRACK  show the text of TRACK only (default: every track under TRACKS)\n"
    "  -x N      add 1 to setup value 0 of the field's N-th car (1 is the first)\n"
    "  -s NAME   save the results as NAME (upper-cased, as DOS does) without asking\n"
    "  -n        save nothing, as a driver who left without saving\n"
    "  -r        leave the terminal without echo and line editing, as a crashed game\n"
    "  --help    print this text\n"
    "  --version print the version line\n";

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool hasValue = i + 1 < argc;
    if (option == "-n") {
      options.save = Options::Save::nothing;
    } else if (option == "-r") {
      options.leaveTerminalAltered = true;
    } else if (option == "-c" && hasValue) {
      options.cfgName = argv[++i];
    } else if (option == "-t" && hasValue) {
      options.trackName = argv[++i];
    } else if (option == "-s" && hasValue) {
      options.save = Options::Save::scripted;
      options.saveName = argv[++i];
    } else if (option == "-x" && hasValue) {
      std::string number = argv[++i];
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 2) {
        return std::nullopt;
      }
      options.tamperCar = std::stoi(number);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

void showTrack(const std::string& trackName) {
  auto line = trackLapsLine(trackName);
  if (!line) {
    std::printf("Track %s: no track text\n", trackName.c_str());
  } else if (line->empty()) {
    std::printf("Track %s: no LAPS line\n", trackName.c_str());
  } else {
    std::printf("Track %s: %s\n", trackName.c_str(), line->c_str());
  }
}

}  // namespace

int main(int rawCount, char** rawArguments) {
  // Its names (the race CFG file, the track, the save) are UTF-8, as its whole files take them.
  auto given = gridlog::command_line::programArguments(rawCount, rawArguments, gridlog::command_line::PathBytes::utf8);
  if (given.unheld != 0) {
    std::fprintf(stderr, "gridlog-standin: argument %zu is no UTF-16 text\n", given.unheld);
    return 2;
  }
  std::vector<char*> held;
  for (auto& value : given.values) held.push_back(value.data());
  held.push_back(nullptr);
  const int argc = static_cast<int>(given.values.size());
  char** argv = held.data();
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(usage, stdout);
    std::fputs(help, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::fputs(versionLine, stdout);
    return 0;
  }
  auto options = parseOptions(argc, argv);
  if (!options) {
    std::fputs(usage, stderr);
    return 0;
  }

  std::printf("NASCAR 2 (GRIDLOG stand-in)\n");
  RaceCfgView cfg;
  if (auto found = readRaceCfg(options->cfgName)) {
    cfg = *found;
    std::printf("Race CFG %s: field list %s, %u percent, temperature %u, wind %u from %u\n", options->cfgName.c_str(),
                cfg.fieldListBaseName.c_str(), cfg.racePercent, cfg.temperature, unsigned{cfg.windSpeed},
                unsigned{cfg.windDirection});
  } else {
    std::printf("Race CFG %s: not found or too short\n", options->cfgName.c_str());
  }

  if (options->trackName) {
    showTrack(*options->trackName);
  } else {
    for (const auto& name : trackNames()) showTrack(name);
  }

  std::vector<std::string> field;
  if (auto found = readField(cfg.fieldListBaseName)) {
    field = *found;
    std::printf("Field %s.lst:", cfg.fieldListBaseName.c_str());
    for (const auto& car : field) std::printf(" %s", car.c_str());
    std::printf("\n");
  } else {
    std::printf("Field %s.lst: not found\n", cfg.fieldListBaseName.c_str());
  }

  if (options->tamperCar > 0) {
    auto index = static_cast<std::size_t>(options->tamperCar - 1);
    if (index >= field.size()) {
      std::printf("Car %d: not in the field\n", options->tamperCar);
    } else if (auto change = bumpFirstSetupValue(field[index])) {
      std::printf("Car %d (%s): setup value 0 changed from %u to %u\n", options->tamperCar, field[index].c_str(),
                  change->before, change->after);
    } else {
      std::printf("Car %d (%s): could not be changed\n", options->tamperCar, field[index].c_str());
    }
  }

  std::string name;
  switch (options->save) {
    case Options::Save::nothing:
      break;
    case Options::Save::scripted:
      name = options->saveName;
      break;
    case Options::Save::ask:
      std::printf("Save results as: ");
      std::fflush(stdout);
      if (!std::getline(std::cin, name)) name.clear();
      if (!name.empty() && name.back() == '\r') name.pop_back();
      break;
  }
  if (name.empty()) {
    std::printf("No results saved\n");
  } else {
    std::string savedAs;
    if (saveResults(name, resultsTable(field, cfg), savedAs)) {
      std::printf("Results saved as %s\n", savedAs.c_str());
    } else {
      std::printf("Results could not be saved as %s\n", savedAs.c_str());
    }
  }

  if (options->leaveTerminalAltered) {
    std::fflush(stdout);
    // The outcome does not matter to the game.
    if (!gridlog::whole_files::leaveTerminalAltered()) std::printf("The terminal was left as it was\n");
  }
  return 0;
}
