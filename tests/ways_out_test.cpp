// Ways out that must never cost the driver a file: a directory where an earlier run's backup
// would stand, a field list that names a file the event replaces, a package that cannot be
// finished, and an earlier run's package that this run never created.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/game_dir.h"
#include "testing/sanitizers.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

TreeSnapshot withoutResultsFile(TreeSnapshot tree) {
  tree.erase("ABCR07G5.STN");
  return tree;
}

void saveResults(GameDir& g, TestHost& t, std::function<void()> alsoDo = {}) {
  t.launcher.play([&g, alsoDo](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
    if (alsoDo) alsoDo();
  });
}

// Only a file can be a backup an earlier run left behind: the restore would otherwise rename
// the directory onto the driver's file, after his file was overwritten.
TEST(WaysOut, ADirectoryAtTheBackupNameStopsTheRunBeforeTheFileIsOverwritten) {
  const char* backups[] = {"TRACKS/OVAL/OVAL.bak/x", "race.bak/x"};
  for (const char* backup : backups) {
    SCOPED_TRACE(backup);
    GameDir g;
    g.write();
    g.dir.write(backup, std::string("not a backup"));
    auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    saveResults(g, t);
    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_EQ(before, g.dir.snapshot());
    EXPECT_TRUE(t.launcher.launches.empty());
    EXPECT_NE(std::string::npos, t.console.transcript().find("\nI could not keep a backup of '"));
  }
}

// With the game's own directory as CARS, a field list can name the race CFG file: its setup
// values would be written back into the restored original.
TEST(WaysOut, AFieldListNamingTheRaceCfgFileIsRefused) {
  GameDir g;
  g.write();
  g.dir.write("GN.LST", GameDir::fieldList({"car0.car", "race.cfg", "car2.car"}));
  g.dir.write("car0.car", GameDir::sampleCarFile(0));
  g.dir.write("car2.car", GameDir::sampleCarFile(2));
  auto before = g.dir.snapshot();
  TestHost t;
  DriverAnswers answers;
  answers.carsDir = ".";
  GameDir::typeDriver(t.console, answers);
  saveResults(g, t);
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_EQ(before, g.dir.snapshot());
  EXPECT_TRUE(t.launcher.launches.empty());
  EXPECT_NE(std::string::npos,
            t.console.transcript().find("cannot be used: the car file 'race.cfg' is a file the event replaces.\n"));
}

// The package exists from its head on; a race CFG file that the game left too big to be held
// ends the run after that, and no half-written package may be left to send.
TEST(WaysOut, AnUnfinishedPackageIsDeletedOnEveryWayOut) {
#ifdef GRIDLOG_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's allocator aborts on a request of this size instead of failing it";
#else
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  saveResults(g, t,
              [&g] { ASSERT_EQ(0, ::truncate((g.dir.path() + "/race.cfg").c_str(), static_cast<off_t>(1) << 40)); });
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_FALSE(g.dir.exists("abcr07g5.res"));
  EXPECT_EQ(before, withoutResultsFile(g.dir.snapshot()));
#endif
}

// A package of an earlier run that turns read-only while the game runs (the validation pass
// refuses one that already is) cannot be replaced: the run says so, and leaves that package as
// it was (it never created it).
TEST(WaysOut, AnEarlierPackageThatCannotBeReplacedIsLeftAlone) {
  GameDir g;
  g.write();
  g.dir.write("abcr07g5.res", std::string("last week's package"));
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  saveResults(g, t, [&g] { g.dir.makeReadOnly("abcr07g5.res"); });
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_EQ(before, withoutResultsFile(g.dir.snapshot()));
  EXPECT_NE(std::string::npos, t.console.transcript().find("\nI could not write the results package 'abcr07g5.res'."));
}

// An earlier run's backup and a read-only track text: the event's copy cannot be written, the
// run stops, and nothing was changed, so nothing is reported as not put back.
TEST(WaysOut, AReadOnlyTrackTextBesideAnEarlierBackupChangesNothing) {
  GameDir g;
  g.write();
  g.dir.write("TRACKS/OVAL/OVAL.bak", std::string("an earlier run's backup"));
  g.dir.makeReadOnly("TRACKS/OVAL/OVAL.TXT");
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  saveResults(g, t);
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_EQ(before, g.dir.snapshot());
  EXPECT_NE(std::string::npos, t.console.transcript().find("\nI could not write the event's track text"));
  EXPECT_EQ(std::string::npos, t.console.transcript().find("I could not put back"));
}

}  // namespace
}  // namespace gridlog::testing
