// Hostile game directories, as a careless or malicious user would leave them: links and hard
// links between car files, FIFOs where a file must be, an earlier package that cannot be
// replaced, a parameters file that is a link out of the directory. Each whole session runs
// in-process with the game directory, and a directory outside it, compared byte for byte
// before and after: no case may lose a file, write outside the game directory or hang.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/snapshot.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

const std::string carsOneFile =
    "\nThe field list 'CARS\\GN.LST' cannot be used: the car files 'car0.car' and "
    "'car2.car' are one file.\nNo car file was touched.\n";
const std::string sampleIni = "game.exe\r\n\r\nabc\r\nTRACKS\r\nCARS\r\nrace.cfg\r\n";

std::string earlierPackage(const std::string& reason) {
  return "\nThe results package 'abcr07g5.res' of an earlier run cannot be replaced (" + reason +
         ").\nGRIDLOG stops here; nothing was changed.\n";
}

void link(const TempDir& dir, const std::string& target, const std::string& name) {
  makeSymbolicLink(target, dir.path() + "/" + name);
}

void fifo(const TempDir& dir, const std::string& name) {
  removeEntry(dir.path() + "/" + name);
  makeFifo(dir.path() + "/" + name);
}

// The field list names car0, car1 and car2, where car2 is another name of car0.
void fieldWithTwoNamesOfOneFile(GameDir& g, bool hardLink) {
  removeEntry(g.dir.path() + "/CARS/car2.car");
  if (hardLink) {
    makeHardLink(g.dir.path() + "/CARS/car0.car", g.dir.path() + "/CARS/car2.car");
  } else {
    link(g.dir, "car0.car", "CARS/car2.car");
  }
}

// car2.car another name of an earlier results file or package that holds a car file's bytes.
void carThatIsAResultsFile(GameDir& g, const std::string& name, bool hardLink) {
  g.dir.write(name, GameDir::sampleCarFile(9));
  removeEntry(g.dir.path() + "/CARS/car2.car");
  if (hardLink) {
    makeHardLink(g.dir.path() + "/" + name, g.dir.path() + "/CARS/car2.car");
  } else {
    link(g.dir, "../" + name, "CARS/car2.car");
  }
}

std::string carIsAResultsFile(const std::string& file) {
  return "\nThe field list 'CARS\\GN.LST' cannot be used: the car file 'car2.car' is " + file +
         ".\nNo car file was touched.\n";
}

struct Hostile {
  const char* what;
  std::function<void(GameDir&, const TempDir& outside)> change;
  std::function<void(TestConsole&)> type;  // what the driver types
  int status;
  std::string shown;  // a text the run writes
  // Names in the game directory that a completed run leaves changed or new (the package, the
  // results file the game saved, a lapbook.ini saved anew); everything else stays as it was.
  std::set<std::string> leftByTheRun = {};
};

void typeNewDriver(TestConsole& c) { GameDir::typeNewDriver(c); }
// lapbook.ini used as it is and saved again, then race 7, G, r.
void acceptAndSaveTheFile(TestConsole& c) { c.keys("yyy").line("7").keys("Gr"); }
// lapbook.ini offered but unreadable: the manual entry follows.
void offerThenTypeNewDriver(TestConsole& c) {
  c.key('y');
  GameDir::typeNewDriver(c);
}

const std::set<std::string> package = {"abcr07g5.res", "ABCR07G5.STN"};

void runEach(const std::vector<Hostile>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir outside;
    outside.write("victim", std::string("a file outside the game directory\n"));
    GameDir g;  // the current directory from here on
    g.write();
    c.change(g, outside);
    auto before = g.dir.snapshot();
    auto outsideBefore = outside.snapshot();
    TestHost t;
    c.type(t.console);
    t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("results table"));
    });

    EXPECT_EQ(c.status, runSessionToEnd(t));
    const std::string& out = t.console.transcript();
    EXPECT_NE(std::string::npos, out.find(c.shown)) << out;
    auto after = g.dir.snapshot();
    for (const auto& name : c.leftByTheRun) {
      EXPECT_EQ(1u, after.erase(name)) << name << " is left by the run";
      for (const char* kind : {"", "@", "|", "/"}) before.erase(name + kind);  // what stood there
    }
    EXPECT_EQ(before, after);
    EXPECT_EQ(outsideBefore, outside.snapshot());
    if (c.status != 0) {
      EXPECT_TRUE(t.launcher.launches.empty()) << "refused before the game";
    }
    if (c.leftByTheRun.count("lapbook.ini") != 0) {
      // Saved as a file of its own: the link is gone, the file it pointed to is untouched.
      EXPECT_EQ(EntryKind::file, entryFacts(g.dir.path() + "/lapbook.ini").kind);
      EXPECT_EQ("game.exe\r\n\r\nabc\r\nTRACKS\r\nCARS\r\nRACE.CFG\r\n", [&] {
        auto bytes = g.dir.read("lapbook.ini");
        return std::string(bytes.begin(), bytes.end());
      }());
    }
  }
}

TEST(HostileCases, NoneLosesAFileWritesOutsideTheGameDirectoryOrHangs) {
  const std::vector<Hostile> cases = {
      {"two field list entries that are one file through a hard link",
       [](GameDir& g, const TempDir&) { fieldWithTwoNamesOfOneFile(g, true); }, typeNewDriver, 1, carsOneFile},
      {"a car file that is a hard link to the package",
       [](GameDir& g, const TempDir&) { carThatIsAResultsFile(g, "abcr07g5.res", true); }, typeNewDriver, 1,
       carIsAResultsFile("the results package 'abcr07g5.res'")},
      {"a read-only package of an earlier run",
       [](GameDir& g, const TempDir&) {
         g.dir.write("abcr07g5.res", std::string("an earlier package"));
         g.dir.makeReadOnly("abcr07g5.res");
       },
       typeNewDriver, 1, earlierPackage("it is read-only")},
      {"a read-only package of an earlier run in capitals",
       [](GameDir& g, const TempDir&) {
         g.dir.write("ABCR07G5.RES", std::string("an earlier package"));
         g.dir.makeReadOnly("ABCR07G5.RES");
       },
       typeNewDriver, 1, earlierPackage("it is read-only")},
      {"a directory under the package's name", [](GameDir& g, const TempDir&) { g.dir.makeDir("abcr07g5.res"); },
       typeNewDriver, 1, earlierPackage("it is not a regular file")},
  };
  runEach(cases);
}

// The same through symbolic links: a car file, or a parameters file, that is another name.
TEST(HostileCases, NoLinkLosesAFileWritesOutsideTheGameDirectoryOrHangs) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  const std::vector<Hostile> cases = {
      {"two field list entries that are one file through a link",
       [](GameDir& g, const TempDir&) { fieldWithTwoNamesOfOneFile(g, false); }, typeNewDriver, 1, carsOneFile},
      {"a car file that is a link to the race CFG file",
       [](GameDir& g, const TempDir&) {
         removeEntry(g.dir.path() + "/CARS/car1.car");
         link(g.dir, "../race.cfg", "CARS/car1.car");
       },
       typeNewDriver, 1, "the car file 'car1.car' is a file the event replaces"},
      // A car file that is the package or the results file of this session (a link to an
      // earlier one's name) would get its own values written into the results after the game.
      {"a car file that is a link to the package's name",
       [](GameDir& g, const TempDir&) { carThatIsAResultsFile(g, "abcr07g5.res", false); }, typeNewDriver, 1,
       carIsAResultsFile("the results package 'abcr07g5.res'")},
      {"a car file that is a link to the results file in capitals",
       [](GameDir& g, const TempDir&) { carThatIsAResultsFile(g, "ABCR07G5.STN", false); }, typeNewDriver, 1,
       carIsAResultsFile("the results file 'abcr07g5.stn'")},
      {"lapbook.ini a link out of the game directory, saved again",
       [](GameDir& g, const TempDir& outside) {
         outside.write("lapbook.ini", sampleIni);
         link(g.dir, outside.path() + "/lapbook.ini", "lapbook.ini");
       },
       acceptAndSaveTheFile,
       0,
       "Everything went ok",
       {"abcr07g5.res", "ABCR07G5.STN", "lapbook.ini"}},
  };
  runEach(cases);
}

// A FIFO where a file must be: never opened to wait for a writer.
TEST(HostileCases, NoFifoLosesAFileOrHangs) {
  if (!fifosUnavailable().empty()) GTEST_SKIP() << fifosUnavailable();
  const std::vector<Hostile> cases = {
      {"a FIFO under the package's name", [](GameDir& g, const TempDir&) { fifo(g.dir, "abcr07g5.res"); },
       typeNewDriver, 1, earlierPackage("it is not a regular file")},
      {"a FIFO as the event config file", [](GameDir& g, const TempDir&) { fifo(g.dir, "cfg.dat"); }, typeNewDriver, 1,
       "\nThe event config file 'cfg.dat' cannot be opened.\n"},
      {"a FIFO as the race CFG file", [](GameDir& g, const TempDir&) { fifo(g.dir, "race.cfg"); }, typeNewDriver, 1,
       "\nThe race CFG file 'race.cfg' does not exist or cannot be read.\n"},
      {"a FIFO as the field list", [](GameDir& g, const TempDir&) { fifo(g.dir, "CARS/GN.LST"); }, typeNewDriver, 1,
       "\nSorry ! You need to use 'GN.LST' LST name with this division"},
      {"a FIFO as lapbook.ini", [](GameDir& g, const TempDir&) { fifo(g.dir, "lapbook.ini"); }, offerThenTypeNewDriver,
       0, "\nI can't read 'lapbook.ini': its values are not used.\n", package},
  };
  runEach(cases);
}

}  // namespace
}  // namespace gridlog::testing
