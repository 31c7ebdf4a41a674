// Fault injection over a whole session: the k-th file operation of the run fails, for every k
// the run makes. Whatever fails, the driver's game directory must still hold every original:
// each game file's bytes from before the run are present under its own name or under its
// backup name, a file that is not back under its own name is named on the screen (and the run
// ends with status 1), and nothing is created beside the game files but their backups and the
// run's own files (the results file the game saved and the results package).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/fault_injection.h"
#include "platform/heap_block.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"
#include "util/fixed_text.h"

namespace gridlog::testing {
namespace {

// The run's own files: the game saves the results file, the tool writes the package. Neither
// is a game file, and the package may be left half-written when a write fails.
const std::set<std::string> runOwnFiles = {"ABCR07G5.STN", "abcr07g5.res"};

// A game file and the name its backup takes (none for the car files: only their setup values
// are kept, in memory), and the name the driver's file takes beside a backup that was there.
struct GameFile {
  std::string path;
  std::string backup = {};
  std::string old = {};
};

const std::vector<GameFile> gameFiles = {
    {"game.exe"},
    {"race.cfg", "race.bak", "race.old"},
    {"TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.old"},
    {"CARS/GN.LST"},
    {"CARS/car0.car"},
    {"CARS/car1.car"},
    {"CARS/car2.car"},
    {"cfg.dat"},
};

struct Scenario {
  const char* name;
  // Backups an earlier run left behind: they are the originals of their files.
  bool staleBackups = false;
  // The driver saves the results in the game (otherwise the run ends without a package).
  bool savesResults = true;
  // The event names a field list the game does not have (the wrong division's end).
  bool missingFieldList = false;
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

struct Outcome {
  int status = 0;
  long operations = 0;  // the file operations the run made
  std::string transcript;
  std::size_t launches = 0;  // how often the game was started
  TreeSnapshot before;
  TreeSnapshot after;
};

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// True when the screen names the file in quotes right after `opening` ("...put back
// 'CARS\car0.car': ..."), as the tool's own messages do; the driver's echoed answers carry no
// quotes. The tool names a file by the DOS path it built, in whatever letters it has.
bool namedAfter(const std::string& transcript, const std::string& opening, const std::string& path) {
  const std::string screen = lowerAscii(transcript);
  const std::string name = lowerAscii(baseName(path)) + "'";
  for (auto at = screen.find(opening); at != std::string::npos; at = screen.find(opening, at + 1)) {
    auto end = screen.find('\'', at + opening.size());
    if (end == std::string::npos) break;
    std::string quoted = screen.substr(at + opening.size(), end + 1 - at - opening.size());
    if (quoted.size() >= name.size() && quoted.compare(quoted.size() - name.size(), name.size(), name) == 0)
      return true;
  }
  return false;
}

bool namedOnScreen(const std::string& transcript, const std::string& path) { return namedAfter(transcript, "'", path); }

// One whole session with operation `failAt` failing (0: none). Returns how the run ended and
// the directory before and after it.
Outcome runFaulted(const Scenario& scenario, long failAt) {
  Outcome outcome;
  GameDir g;
  g.write();
  if (scenario.staleBackups) {
    g.dir.write("TRACKS/OVAL/OVAL.bak", std::string("An earlier run's oval\r\nLAPS 300\r\n"));
    g.dir.write("race.bak", GameDir::sampleRaceCfg(90));
  }
  if (scenario.missingFieldList) {
    g.event.raceSettings.setFieldListName("LM.LST");
    g.writeEventConfig();
  }
  TestHost t;
  GameDir::typeNewDriver(t.console);
  if (scenario.savesResults) {
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("1 abc 200 laps\r\n"));
    });
  }
  outcome.before = g.dir.snapshot();
  fault_injection::arm(failAt);
  try {
    outcome.status = runSessionToEnd(t);
  } catch (const std::logic_error& e) {
    // The test console ends a run that reads on and on after the end of its input.
    ADD_FAILURE() << "operation " << failAt << ": the run did not end: " << e.what();
  }
  outcome.operations = fault_injection::operationCount();
  fault_injection::arm(0);
  outcome.transcript = t.console.transcript();
  outcome.launches = t.launcher.launches.size();
  outcome.after = g.dir.snapshot();
  return outcome;
}

// The original bytes of a game file: with an earlier run's backup present, that backup.
const std::vector<std::uint8_t>* originalOf(const TreeSnapshot& before, const GameFile& file) {
  if (!file.backup.empty() && before.count(file.backup)) return &before.at(file.backup);
  auto it = before.find(file.path);
  return it == before.end() ? nullptr : &it->second;
}

// Every broken promise of one faulted run, one line each; empty when the run kept them all.
std::string brokenPromises(const Outcome& o) {
  std::string faults;
  bool anyNotBack = false;
  for (const auto& file : gameFiles) {
    const auto* original = originalOf(o.before, file);
    if (original == nullptr) continue;
    auto own = o.after.find(file.path);
    // Back: the original under its own name, or the file untouched (a run that ended before
    // the intake leaves an earlier run's backup where it was).
    bool back = own != o.after.end() &&
                (own->second == *original || (o.before.count(file.path) && own->second == o.before.at(file.path)));
    auto kept = file.backup.empty() ? o.after.end() : o.after.find(file.backup);
    bool underBackup = kept != o.after.end() && kept->second == *original;
    if (!back && !underBackup) faults += "the original of " + file.path + " is lost\n";
    // A backup that could not be made stops the run before the file is overwritten.
    if (namedAfter(o.transcript, "could not keep a backup of '", file.path) &&
        (own == o.after.end() || own->second != o.before.at(file.path))) {
      faults += file.path + " was written after its backup failed\n";
    }
    // Beside a backup that was there, the file under the name is the driver's too: under its
    // name still, or kept as ".old" and said so.
    if (!file.old.empty() && o.before.count(file.backup) && o.before.count(file.path)) {
      auto old = o.after.find(file.old);
      bool keptOld = old != o.after.end() && old->second == o.before.at(file.path);
      bool stillThere = own != o.after.end() && own->second == o.before.at(file.path);
      if (!keptOld && !stillThere) faults += "the driver's " + file.path + " is lost\n";
      if (keptOld &&
          o.transcript.find("as it stood before this run is kept as '" + file.old + "'.\n") == std::string::npos) {
        faults += file.old + " was kept without a word\n";
      }
    }
    if (!back) {
      anyNotBack = true;
      if (!namedOnScreen(o.transcript, file.path)) faults += file.path + " is not back and not named on the screen\n";
    }
  }
  if (anyNotBack && o.status == 0) faults += "a game file is not back, yet the run ended with status 0\n";
  for (const auto& entry : o.after) {
    const std::string& path = entry.first;
    if (o.before.count(path) || runOwnFiles.count(path)) continue;
    // The journal stays only for what could not be put back, and the screen then says so.
    if (path == "gridlog.jnl") {
      if (o.transcript.find("gridlog.jnl") == std::string::npos) faults += "the journal was left without a word\n";
      continue;
    }
    // The event's copy under the game file's own name in other letters (OVAL.txt for OVAL.TXT)
    // is that game file, not back: already counted above.
    bool sameDosName = std::any_of(gameFiles.begin(), gameFiles.end(),
                                   [&](const GameFile& f) { return lowerAscii(f.path) == lowerAscii(path); });
    if (sameDosName) continue;
    if (std::any_of(gameFiles.begin(), gameFiles.end(), [&](const GameFile& f) { return f.old == path; })) continue;
    auto owner = std::find_if(gameFiles.begin(), gameFiles.end(), [&](const GameFile& f) { return f.backup == path; });
    if (owner == gameFiles.end()) {
      faults += "the run created " + path + "\n";
    } else if (!namedOnScreen(o.transcript, owner->path)) {
      // A backup is left over only when its file could not be put back, and that file is named.
      faults += "the backup " + path + " was left without a word\n";
    }
  }
  for (const auto& [path, bytes] : o.before) {
    if (!o.after.count(path) && path.back() == '/') faults += "the directory " + path + " is gone\n";
  }
  return faults;
}

class FaultInjection : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryFailingFileOperationLeavesEveryOriginal) {
  ASSERT_EQ(0, HeapBlock::liveCount());
  // The clean run: it completes, and counts the file operations a session makes.
  Outcome clean = runFaulted(GetParam(), 0);
  const long operations = clean.operations;
  const bool completes = GetParam().savesResults && !GetParam().missingFieldList;
  ASSERT_EQ(completes ? 0 : 1, clean.status) << clean.transcript;
  ASSERT_EQ("", brokenPromises(clean));
  ASSERT_GT(operations, 10) << "the session made fewer file operations than it must";

  long withLoss = 0;
  for (long k = 1; k <= operations; ++k) {
    SCOPED_TRACE("file operation " + std::to_string(k) + " of " + std::to_string(operations) + " failing");
    Outcome o = runFaulted(GetParam(), k);
    std::string faults = brokenPromises(o);
    if (faults.find("is lost") != std::string::npos) ++withLoss;
    EXPECT_EQ("", faults) << o.transcript;
    EXPECT_EQ(0, HeapBlock::liveCount());
  }
  EXPECT_EQ(0, withLoss);
  std::printf("[ figures  ] %s: %ld fault-injection points tried, %ld left an original missing\n", GetParam().name,
              operations, withLoss);
}

// A car file that does not take the mandated values (the open of its writing handle, its
// seek, write, sync or close fails: an I/O error, a full disk) stops the run before the game: the driver must not race
// on his own setup. The message names the car and the fault; every file is put back.
TEST(FaultInjection, ACarThatDoesNotTakeTheMandatedValuesStopsTheRunBeforeTheGame) {
  const Scenario fresh{"FreshDirectory"};
  const long operations = runFaulted(fresh, 0).operations;
  const std::string opening = "\nGRIDLOG cannot go on: the mandated setup values could not be written into '";
  std::map<std::string, int> stopsPerCar;
  for (long k = 1; k <= operations; ++k) {
    Outcome o = runFaulted(fresh, k);
    auto at = o.transcript.find(opening);
    if (at == std::string::npos) continue;
    SCOPED_TRACE("file operation " + std::to_string(k));
    auto end = o.transcript.find('\'', at + opening.size());
    ASSERT_NE(std::string::npos, end);
    const std::string car = o.transcript.substr(at + opening.size(), end - at - opening.size());
    ++stopsPerCar[car];
    const std::string rest = "' (Input/output error).\nThe game files are put back.\n";
    EXPECT_EQ(rest, o.transcript.substr(end, rest.size()));
    EXPECT_EQ(1, o.status);
    EXPECT_EQ(0U, o.launches);
    EXPECT_EQ("", brokenPromises(o)) << o.transcript;
    EXPECT_EQ(o.before, o.after);
  }
  // Each car's open, seek, write, sync and close.
  EXPECT_EQ((std::map<std::string, int>{{"CARS\\car0.car", 5}, {"CARS\\car1.car", 5}, {"CARS\\car2.car", 5}}),
            stopsPerCar);
}

INSTANTIATE_TEST_SUITE_P(Sessions, FaultInjection,
                         ::testing::Values(Scenario{"FreshDirectory"}, Scenario{"StaleBackups", true},
                                           Scenario{"NoResultsSaved", false, false},
                                           Scenario{"NoFieldList", false, true, true}),
                         [](const ::testing::TestParamInfo<Scenario>& s) { return std::string(s.param.name); });

}  // namespace
}  // namespace gridlog::testing
