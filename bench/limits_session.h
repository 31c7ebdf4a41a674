// LimitsSession: one driver's session at the format's limits, and the file operations that
// such a session cannot avoid, made with plain POSIX calls.
//
// The game directory (a TempDir, made the current directory) holds a field of 40 cars, an event
// with a 32,768-byte track text and a 65,000-byte race CFG file; the game saves 32,768 bytes of
// results. The tool's run is the whole session through runSession: the dialogue answered by the
// test console, no waits, the launch seam playing the game. The floor makes the same reads,
// writes, renames, deletes and existence tests, in the same order, on exact host names, with no
// name lookup, no checks and no formatting: what any program doing this session must pay.
#pragma once

#include <cstddef>
#include <string>

#include <map>
#include <vector>

#include "format/event_config_format.h"
#include "testing/temp_dir.h"
#include "testing/test_console.h"

namespace gridlog::bench {

constexpr int fieldCars = 40;
constexpr std::size_t trackTextLength = 32768;
constexpr std::size_t resultsLength = 32768;
constexpr std::size_t raceCfgLength = 65000;
constexpr std::size_t largestFile = raceCfgLength;

// How the game's car files are named on the host. A DOS game copied to Linux often keeps its
// upper-case names; the field list names them in lower case, so every car then needs a
// directory scan to be found.
enum class CarNames { lowerCase, upperCase };

class LimitsSession {
 public:
  explicit LimitsSession(CarNames names);

  // One whole session of the tool; the exit status. `transcript_B`, when given, receives what
  // the test console's transcript holds at the end (the bench's own heap, not the tool's).
  int runTool(std::size_t* transcript_B = nullptr);
  // The floor's file operations for the same session.
  void runFloor();
  // Removes what one session leaves behind (the results file and the package), so that the
  // next starts from the same directory.
  void clearSessionOutput() const;
  // Whether the directory is as it was before the first session (the results file and the
  // package aside), and the package as long as it must be.
  bool directoryPutBack() const;
  bool packageComplete() const;

  const std::string& directory() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
  event_format::EventConfig event_;
  std::vector<std::string> carNames_;
  std::map<std::string, std::vector<std::uint8_t>> before_;
};

// What a new driver types: no parameters file, the manual entry, no save, race 7, Grand
// National, race.
void typeNewDriver(testing::TestConsole& console);

// The game's part: saves the results under the announced name, in capitals as a DOS game does.
void saveResultsAsTheGame();

}  // namespace gridlog::bench
