// A journal that a dead run left (the input is gridlog.jnl) through the next start's undo, in
// the sample game directory. A journal is a file like any other, so whatever it holds: one
// that is refused changes nothing at all; one that is taken changes nothing but the game files
// a run could have changed (the track text, the race CFG file and their backups, the car
// files, the package's temporary file), creates no file, and leaves no journal when it says
// that everything is back. The directory is laid afresh for the next input.
#include <filesystem>

#include "driver/earlier_run.h"
#include "fuzz_targets.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"
#include "util/run_end.h"

namespace gridlog::fuzz::earlier_journal {
namespace {

namespace fs = std::filesystem;

const testing::TempDir& gameDir() {
  static const testing::TempDir dir(testing::TempDir::enteredPerInput);
  return dir;
}

bool mayChange(const std::string& name) {
  return name == "TRACKS/OVAL/OVAL.TXT" || name == "race.cfg" || name.starts_with("CARS/car") || name == "gridlog.jnl";
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const testing::TempDir& dir = gameDir();
  for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  testing::sampleGameWithLateModels().lay(dir.path());
  dir.write("gridlog.jnl", std::vector<std::uint8_t>(data, data + size));
  const testing::Tree before = dir.snapshot();
  testing::TestHost t;
  const std::string& screen = t.console.transcript();
  {
    testing::TempDir::Inside inside(dir);
    SessionState state = testing::sampleSession();
    try {
      undoEarlierRun(t.host, state);
    } catch (const RunEnd&) {
      // A refusal, or a file that could not be put back.
    }
  }
  const testing::Tree after = dir.snapshot();
  if (screen.find("cannot be read") != std::string::npos || screen.find("still running") != std::string::npos) {
    std::string difference = testing::treeDifference(before, after);
    if (!difference.empty()) brokenPromise("a refused journal changed the directory:\n" + difference, size);
    return 0;
  }
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    if (it == before.end()) brokenPromise("the undo created " + name + "\n" + screen, size);
    if (it->second != bytes && !mayChange(name)) brokenPromise("the undo changed " + name + "\n" + screen, size);
  }
  for (const auto& [name, bytes] : before) {
    if (!after.count(name) && !mayChange(name)) brokenPromise("the undo deleted " + name + "\n" + screen, size);
  }
  if (screen.find("Every game file is back as it was.") != std::string::npos && after.count("gridlog.jnl")) {
    brokenPromise("the journal is left although everything is back", size);
  }
  return 0;
}

}  // namespace gridlog::fuzz::earlier_journal
