// Crash points: a whole session of the real program (gridlog-crashpoints: the product's code
// with the k-th file operation ending the process at once, as kill -9 would), for every k the
// session makes, then a second run in the same directory that stops at its first question.
// Whatever k was, the second run must leave every game file byte for byte as it was before the
// first run, under its own host name, with no journal, backup or event's copy left behind.
// Then the same with a second crash at every k of the second run's undo, and a third run.
// Under CTest each sweep is sharded (testing/sweep_shard.h): a run tries the k of its shard.
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <tuple>

#include "format/event_config_format.h"
#include "format/journal_format.h"
#include "platform/fault_injection.h"
#include "testing/game_dir.h"
#include "testing/snapshot.h"
#include "testing/sweep_shard.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

struct Variant {
  const char* name;
  bool earlierBackups = false;  // backups an earlier run left behind: taken as the originals
  bool savesResults = true;
  bool capitals = false;  // the driver's files named in capitals (RACE.CFG, CARS/CAR0.CAR)
  // The race CFG file, the track's directory and a car file links to a league's shared files
  // outside the game directory (sharedOf(game)); every single-bit flip of each journal left
  // is tried too.
  bool linked = false;
};

std::string sharedOf(const std::string& game) { return game + ".shared"; }

void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

// The run's own files: neither is a game file. The package stands only once it is complete.
const std::set<std::string> runOwnFiles = {"ABCR07G5.STN", "abcr07g5.res"};
constexpr const char* earlierTrackBackup = "TRACKS/OVAL/OVAL.bak";
constexpr const char* earlierCfgBackup = "race.bak";

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A game directory as a driver's would be, with the stand-in game behind game.exe: a link to
// it, which the tool starts as it would the game itself (a script that execs the stand-in
// would add a shell to each of the sweep's thousands of runs).
void layGame(const std::string& game, const Variant& v) {
  SampleGame sample;
  sample.raceCfgLength = 256;
  if (v.capitals) {
    sample.raceCfgName = "RACE.CFG";
    sample.carFileNames = {"CAR0.CAR", "CAR1.CAR", "CAR2.CAR"};
  }
  sample.event = sampleEvent();
  sample.lay(game);
  fs::remove(game + "/game.exe");
  fs::create_symlink(GRIDLOG_STANDIN, game + "/game.exe");
  if (v.earlierBackups) {
    writeFile(game + "/" + earlierTrackBackup, std::string("An earlier run's oval\r\nLAPS 300\r\n"));
    writeFile(game + "/" + earlierCfgBackup, sampleRaceCfg(90));
  }
  if (v.linked) {
    const std::string shared = sharedOf(game);
    fs::remove_all(shared);
    fs::create_directories(shared);
    for (const char* name : {"race.cfg", "TRACKS/OVAL", "CARS/car1.car"}) {
      const std::string away = shared + "/" + fs::path(name).filename().string();
      fs::rename(game + "/" + name, away);
      fs::create_symlink(away, game + "/" + name);
    }
  }
}

// Every single-bit flip of a journal: each must read back with the very records of the
// journal as it was (its damaged copy passed over), or be refused; never fewer records.
struct Flips {
  long tried = 0;
  long refused = 0;
  long wrong = 0;  // read with other records: a record dropped or changed
};

Flips flipEveryBit(const std::vector<std::uint8_t>& journal) {
  Flips flips;
  auto whole = journal_format::decode(journal);
  if (!std::holds_alternative<journal_format::Journal>(whole)) return flips;
  const auto& expected = std::get<journal_format::Journal>(whole);
  std::vector<std::uint8_t> bytes = journal;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      bytes[at] ^= static_cast<std::uint8_t>(1U << bit);
      auto decoded = journal_format::decode(bytes);
      bytes[at] ^= static_cast<std::uint8_t>(1U << bit);
      ++flips.tried;
      if (std::holds_alternative<journal_format::Unreadable>(decoded)) {
        ++flips.refused;
        continue;
      }
      const auto& j = std::get<journal_format::Journal>(decoded);
      if (j.header != expected.header || j.records != expected.records) ++flips.wrong;
    }
  }
  return flips;
}

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal
  std::string output;
  long operations = 0;  // the file operations of a run that ended by itself
};

// The environment of a run: this process's, with the crash point and the file the run counts
// its file operations into. Only a clean run (crash point 0, before each sweep) is checked for
// leaks. A run killed at a crash point ends without the check anyway, and the runs of a sweep
// that end by themselves are the undo of a dead run, whose leaks the in-process suite and the
// end-to-end runs under the sanitizers look for; in a sweep the check would only add its time
// to thousands of runs.
std::vector<std::string> childEnvironment(long crashAt, const std::string& count, bool leakChecked) {
  std::vector<std::string> env;
  std::string asan;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = entry;
    } else if (entry.rfind("GRIDLOG_CRASH_AT=", 0) != 0 && entry.rfind("GRIDLOG_CRASH_COUNT=", 0) != 0) {
      env.emplace_back(entry);
    }
  }
  env.push_back("GRIDLOG_CRASH_AT=" + std::to_string(crashAt));
  env.push_back("GRIDLOG_CRASH_COUNT=" + count);
  if (!leakChecked) asan = (asan.empty() ? "ASAN_OPTIONS=" : asan + ":") + "detect_leaks=0";
  if (!asan.empty()) env.push_back(asan);
  return env;
}

// One run of gridlog-crashpoints in `game`, the dialogue typed from `input`; crashAt 0: none.
// leakChecked: LeakSanitizer looks for leaks at the run's end (childEnvironment).
ProgramRun runProgram(const std::string& work, const std::string& game, const std::string& input, long crashAt,
                      const Variant& v, bool leakChecked = false) {
  writeFile(work + "/input", input);
  // A file of its own per run: a game that outlives a killed run still writes to its output.
  static int runs = 0;
  const std::string output = work + "/output" + std::to_string(++runs);
  const std::string count = work + "/count";
  ::unlink(count.c_str());
  std::vector<std::string> args = {"gridlog", "game.exe"};
  if (v.savesResults) {
    args.insert(args.end(), {"-s", "abcr07g5.stn"});
  } else {
    args.push_back("-n");
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = childEnvironment(crashAt, count, leakChecked);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn, not fork and exec: glibc starts the child in this process's memory until it
  // execs (as vfork does), where a fork would first copy the page tables of the test's whole
  // address space, with the sanitizers' shadow memory a large part of the time of a sweep.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (work + "/input").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, game.c_str());
  pid_t child = 0;
  const int error = ::posix_spawn(&child, GRIDLOG_CRASHPOINTS, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramRun run;
  if (error != 0) {
    ADD_FAILURE() << "gridlog-crashpoints did not start in " << game << ": " << std::strerror(error);
    return run;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream o(output, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
  ::unlink(output.c_str());
  std::ifstream c(count);
  c >> run.operations;
  return run;
}

// The dialogue of a new driver, the game named on the command line: initials, TRACKS, CARS,
// the race CFG name, no save, race 7, Grand National, race.
const std::string wholeSession = "abc\nTRACKS\nCARS\nrace.cfg\nn7\nGr";

// A run killed while the game ran leaves the game running, as kill -9 of the tool alone does
// (the next run would refuse until it ends: a test of its own). The sweep waits for its end:
// the test is the subreaper of what its runs leave (CrashPoints' constructor), so the orphaned
// game is its child, also when the run died between the game's start and its journal record.
void waitForOrphanedGame() {
  while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

struct Faults {
  bool lost = false;      // an original is changed or gone
  bool leftover = false;  // a journal, a backup or an event's copy is left
  std::string what;
};

// The directory after the runs against the one before the first: every game file as it was,
// or, for a file with an earlier run's backup, that backup back under the file's own name and
// the file that stood there kept under the backup's name with ".old" for ".bak".
Faults judge(const Tree& before, const Tree& after, const Variant& v) {
  Faults f;
  std::set<std::string> backedUp;
  if (v.earlierBackups) {
    for (auto [file, backup, old] : {std::tuple<std::string, std::string, std::string>{
                                         "TRACKS/OVAL/OVAL.TXT", earlierTrackBackup, "TRACKS/OVAL/OVAL.old"},
                                     {"race.cfg", earlierCfgBackup, "race.old"}}) {
      backedUp.insert(file);
      backedUp.insert(backup);
      backedUp.insert(old);
      bool untouched = after.count(file) && after.at(file) == before.at(file) && after.count(backup) &&
                       after.at(backup) == before.at(backup) && !after.count(old);
      bool restored = after.count(file) && after.at(file) == before.at(backup) && !after.count(backup) &&
                      after.count(old) && after.at(old) == before.at(file);
      if (untouched || restored) continue;
      const bool driversFileThere = (after.count(file) && after.at(file) == before.at(file)) ||
                                    (after.count(old) && after.at(old) == before.at(file));
      if (!after.count(file) || (after.at(file) != before.at(file) && after.at(file) != before.at(backup))) {
        f.lost = true;
        f.what += "the original of " + file + " is lost\n";
      } else if (!driversFileThere) {
        f.lost = true;
        f.what += "the file that stood under " + file + " is lost\n";
      } else {
        f.leftover = true;
        f.what += "the backup " + backup + " is left\n";
      }
    }
  }
  for (const auto& [name, bytes] : before) {
    if (backedUp.count(name)) continue;
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) {
      f.lost = true;
      f.what += (it == after.end() ? "missing: " : "changed: ") + name + "\n";
    }
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) || backedUp.count(name) || runOwnFiles.count(name)) continue;
    f.leftover = true;
    f.what += "left: " + name + "\n";
  }
  return f;
}

class CrashPoints : public ::testing::TestWithParam<Variant> {
 protected:
  CrashPoints() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

  TempDir root;
  std::string work = root.path();
  std::string game = root.path() + "/game";

  void freshGame() {
    fs::remove_all(game);
    layGame(game, GetParam());
  }
};

TEST_P(CrashPoints, ARunKilledAtAnyFileOperationLosesNothing) {
  const Variant& v = GetParam();
  freshGame();
  const Tree before = snapshotOf(game);
  ProgramRun clean = runProgram(work, game, wholeSession, 0, v, true);
  ASSERT_EQ(v.savesResults ? 0 : 1, clean.status) << clean.output;
  ASSERT_GT(clean.operations, 20) << clean.output;
  ASSERT_FALSE(judge(before, snapshotOf(game), v).lost);

  const SweepShard shard = sweepShardOfThisRun();
  long tried = 0;
  long lost = 0;
  long leftovers = 0;
  long undone = 0;
  Flips flips;
  std::vector<std::vector<std::size_t>> flippedShapes;
  long flippedJournals = 0;
  const Tree sharedBefore = v.linked ? snapshotOf(sharedOf(game)) : Tree{};
  for (long k = 1; k <= clean.operations; ++k) {
    if (!shard.holds(k)) continue;
    ++tried;
    SCOPED_TRACE("killed before file operation " + std::to_string(k) + " of " + std::to_string(clean.operations));
    freshGame();
    ProgramRun first = runProgram(work, game, wholeSession, k, v);
    ASSERT_EQ(fault_injection::crashStatus, first.status) << first.output;
    waitForOrphanedGame();
    const bool journalLeft = fs::exists(game + "/gridlog.jnl");
    if (journalLeft && v.linked) {
      std::ifstream in(game + "/gridlog.jnl", std::ios::binary);
      const std::vector<std::uint8_t> journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Kill points between two appends leave the same records (their inodes aside): each
      // shape of journal, its records' kinds in order, is flipped once.
      auto decoded = journal_format::decode(journal);
      const auto* j = std::get_if<journal_format::Journal>(&decoded);
      std::vector<std::size_t> shape;
      if (j != nullptr) {
        for (const auto& r : j->records) shape.push_back(r.index());
      }
      if (j != nullptr && std::find(flippedShapes.begin(), flippedShapes.end(), shape) == flippedShapes.end()) {
        flippedShapes.push_back(shape);
        ++flippedJournals;
        Flips these = flipEveryBit(journal);
        flips.tried += these.tried;
        flips.refused += these.refused;
        flips.wrong += these.wrong;
        EXPECT_EQ(0, these.wrong);
      }
    }
    ProgramRun second = runProgram(work, game, "", 0, v);
    // The second run puts back what the journal holds and stops at its first question.
    EXPECT_EQ(1, second.status) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("The input has ended")) << second.output;
    if (journalLeft) {
      ++undone;
      EXPECT_NE(std::string::npos, second.output.find("Every game file is back as it was.")) << second.output;
    }
    Faults f = judge(before, snapshotOf(game), v);
    if (v.linked) {
      // The shared files the links lead to hold their own again, the links are links again.
      const std::string shared = treeDifference(sharedBefore, snapshotOf(sharedOf(game)));
      f.lost = f.lost || !shared.empty();
      f.what += shared;
    }
    lost += f.lost ? 1 : 0;
    leftovers += f.leftover ? 1 : 0;
    EXPECT_EQ("", f.what) << second.output;
  }
  EXPECT_EQ(0, lost);
  EXPECT_EQ(0, leftovers);
  std::printf(
      "[ figures  ] %s, %s: %ld of %ld crash points tried (%ld left a journal), %ld lost an original, %ld left files\n",
      v.name, shard.name().c_str(), tried, clean.operations, undone, lost, leftovers);
  if (v.linked) {
    std::printf(
        "[ figures  ] %s, %s: %ld single-bit flips of %ld journals left (each shape once): %ld refused, %ld "
        "read otherwise\n",
        v.name, shard.name().c_str(), flips.tried, flippedJournals, flips.refused, flips.wrong);
  }
}

TEST_P(CrashPoints, AnUndoKilledAtAnyFileOperationCanSimplyRunAgain) {
  const Variant& v = GetParam();
  // The second crash lays the game directory again from a snapshot: files outside it that
  // links lead to would not be laid with it.
  if (v.linked) GTEST_SKIP() << "the linked originals are swept by the first crash only";
  freshGame();
  const Tree before = snapshotOf(game);
  ProgramRun clean = runProgram(work, game, wholeSession, 0, v, true);
  ASSERT_GT(clean.operations, 20);

  const SweepShard shard = sweepShardOfThisRun();
  long tried = 0;
  long lost = 0;
  long leftovers = 0;
  for (long k = 1; k <= clean.operations; ++k) {
    if (!shard.holds(k)) continue;
    // The undo of the journal that a crash at k leaves: how many file operations it makes.
    freshGame();
    runProgram(work, game, wholeSession, k, v);
    waitForOrphanedGame();
    if (!fs::exists(game + "/gridlog.jnl")) continue;
    const Tree crashed = snapshotOf(game);
    ProgramRun undo = runProgram(work, game, "", 0, v);
    // The directory the journal names stays (its inode is never another's): each copy laid
    // from the snapshot below is a directory the journal was not written in, undone by the
    // content of its files.
    const std::string written = work + "/written";
    fs::remove_all(written);
    fs::rename(game, written);
    for (long j = 1; j <= undo.operations; ++j) {
      SCOPED_TRACE("killed before operation " + std::to_string(k) + ", then before operation " + std::to_string(j) +
                   " of the undo");
      layTree(game, crashed);
      ++tried;
      ProgramRun second = runProgram(work, game, "", j, v);
      ProgramRun third = runProgram(work, game, "", 0, v);
      EXPECT_EQ(1, third.status) << third.output;
      EXPECT_NE(std::string::npos, third.output.find("The input has ended")) << third.output;
      Faults f = judge(before, snapshotOf(game), v);
      lost += f.lost ? 1 : 0;
      leftovers += f.leftover ? 1 : 0;
      EXPECT_EQ("", f.what) << second.output << third.output;
    }
  }
  EXPECT_EQ(0, lost);
  EXPECT_EQ(0, leftovers);
  std::printf(
      "[ figures  ] %s, %s: %ld second crash points tried inside the undo, %ld lost an original, %ld left files\n",
      v.name, shard.name().c_str(), tried, lost, leftovers);
}

INSTANTIATE_TEST_SUITE_P(Sessions, CrashPoints,
                         ::testing::Values(Variant{"Plain"}, Variant{"EarlierBackups", true},
                                           Variant{"NoResultsSaved", false, false},
                                           Variant{"NamesInCapitals", false, true, true},
                                           Variant{"LinkedOriginals", false, true, false, true}),
                         [](const ::testing::TestParamInfo<Variant>& v) { return std::string(v.param.name); });

}  // namespace
}  // namespace gridlog::testing
