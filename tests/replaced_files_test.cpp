// The files a run replaces as a whole (the event's track text and race CFG file, the results
// package) in game directories that a careless or hostile driver, or the game, left odd: a
// name twice in other letter case, a directory or a link where a backup should be, a backup
// gone during the game, a car file cut short, a link at the package's name. Each whole session
// ends with the game directory, and any file outside it, byte for byte as the case expects,
// and no temporary file left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "driver/session_driver.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* closing = "\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors";

std::string notPutBack(const std::string& name, const std::string& fault) {
  return "\nI could not put back '" + name + "': " + fault + ".\nPlease check that file.\n";
}

// The run's own files: the results, the package, and the journal (which stays only for a file
// that could not be put back, checked on its own).
TreeSnapshot withoutResults(TreeSnapshot tree) {
  tree.erase("ABCR07G5.STN");
  tree.erase("abcr07g5.res");
  tree.erase("gridlog.jnl");
  return tree;
}

struct Hostile {
  const char* what;
  std::function<void(GameDir&)> setup;   // before the run
  std::function<void(GameDir&)> inGame;  // while the game runs, after it saved the results
  int status;
  std::string shown;  // on the screen ("": no file is named as not put back)
  // The game directory after the run, from the one before it and the one the game left.
  std::function<TreeSnapshot(const TreeSnapshot& before, const TreeSnapshot& game)> expected;
};

TreeSnapshot asBefore(const TreeSnapshot& before, const TreeSnapshot&) { return before; }

// Everything back as before, but for the named files: those stay as the game left them.
auto asBeforeBut(std::vector<std::string> names) {
  return [names](const TreeSnapshot& before, const TreeSnapshot& game) {
    TreeSnapshot expected = before;
    for (const auto& name : names) {
      expected.erase(name);
      if (game.count(name) != 0) expected[name] = game.at(name);
    }
    return expected;
  };
}

void write(GameDir& g, const std::string& name, const std::string& text) { g.dir.write(name, text); }
void rename(GameDir& g, const std::string& from, const std::string& to) {
  fs::rename(g.dir.path() + "/" + from, g.dir.path() + "/" + to);
}
void link(GameDir& g, const std::string& target, const std::string& name) {
  makeSymbolicLink(target, g.dir.path() + "/" + name);
}

void runEach(const std::vector<Hostile>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.write();
    if (c.setup) c.setup(g);
    auto before = g.dir.snapshot();
    TreeSnapshot game;
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("results table"));
      if (c.inGame) c.inGame(g);
      game = g.dir.snapshot();
    });
    EXPECT_EQ(c.status, runSessionToEnd(t)) << t.console.transcript();
    const std::string& screen = t.console.transcript();
    if (c.shown.empty()) {
      EXPECT_EQ(std::string::npos, screen.find("I could not")) << screen;
    } else {
      EXPECT_NE(std::string::npos, screen.find(c.shown)) << screen;
    }
    auto after = g.dir.snapshot();
    // A file given up for good is written down in gridlog.lost, and the screen says so.
    EXPECT_EQ(screen.find("written down in 'gridlog.lost'") != std::string::npos, after.erase("gridlog.lost") == 1)
        << screen;
    EXPECT_EQ(withoutResults(c.expected(before, withoutResults(game))), withoutResults(after));
    EXPECT_EQ(screen.find("GRIDLOG tries again at its next start") != std::string::npos,
              after.count("gridlog.jnl") != 0);
    if (before.count("abcr07g5.res") != 0 && c.status != 0) {
      EXPECT_EQ(before.at("abcr07g5.res"), after.at("abcr07g5.res"));
    }
    for (const auto& [name, bytes] : after) {
      EXPECT_TRUE(name.find(".new") == std::string::npos || before.count(name) != 0) << name;
    }
    if (c.status == 0) {
      EXPECT_NE(std::string::npos, screen.find(closing)) << screen;
    }
  }
}

TEST(ReplacedFiles, HostileGameDirectoriesLoseNothing) {
  const std::string eventText = "Oval speedway\r\nLAPS 200\r\nLENGTH 1.5\r\n";
  const std::vector<Hostile> cases = {
      {"no track text and a directory at its backup name",
       [](GameDir& g) {
         fs::remove(g.dir.path() + "/TRACKS/OVAL/OVAL.TXT");
         write(g, "TRACKS/OVAL/OVAL.bak/inside", "not a backup");
       },
       [&](GameDir& g) { EXPECT_EQ(eventText, textOf(g.dir.read("TRACKS/OVAL/OVAL.txt"))); }, 0, "", asBefore},
      // Temporary files that a run left when it was cut off and its journal was moved away:
      // never touched, and never in the way of this run, which takes the next free name.
      {"a leftover file at the race CFG copy's temporary name",
       [](GameDir& g) { write(g, "race.cfg.new", "a run's leftover"); },
       {},
       0,
       "",
       asBefore},
      {"leftover files at the track text copy's first two temporary names",
       [](GameDir& g) {
         write(g, "TRACKS/OVAL/OVAL.TXT.new", "a run's leftover");
         write(g, "TRACKS/OVAL/OVAL.TXT.new1", "another run's leftover");
       },
       [&](GameDir& g) { EXPECT_EQ(eventText, textOf(g.dir.read("TRACKS/OVAL/OVAL.TXT"))); }, 0, "", asBefore},
      {"a leftover file at the package's temporary name",
       [](GameDir& g) { write(g, "abcr07g5.res.new", "a run's leftover"); },
       {},
       0,
       "",
       asBefore},
      {"the race CFG backup deleted during the game",
       {},
       [](GameDir& g) { fs::remove(g.dir.path() + "/race.bak"); },
       1,
       notPutBack("race.cfg", "its backup is missing"),
       asBeforeBut({"race.cfg"})},
      {"a directory at the race CFG backup's name during the game",
       {},
       [](GameDir& g) {
         rename(g, "race.bak", "held.bak");
         g.dir.makeDir("race.bak");
       },
       1,
       notPutBack("race.cfg", "its backup is not a file"),
       asBeforeBut({"race.cfg", "race.bak", "race.bak/", "held.bak"})},
      {"a car file the game cut short",
       {},
       [](GameDir& g) { fs::resize_file(g.dir.path() + "/CARS/car1.car", 40); },
       1,
       notPutBack("CARS\\car1.car", "the game left it too short to hold its setup values"),
       asBeforeBut({"CARS/car1.car"})},
      {"an earlier package, and a race CFG file the game made read-only",
       [](GameDir& g) { write(g, "abcr07g5.res", "last week's package"); },
       [](GameDir& g) { g.dir.makeReadOnly("race.cfg"); }, 1,
       "\nI could not read the race CFG file 'race.cfg' for the results package.\n",
       [](const TreeSnapshot& before, const TreeSnapshot&) {
         TreeSnapshot expected = before;
         expected.erase("abcr07g5.res");  // checked below: the earlier package, whole
         return expected;
       }},
      {"a directory at the package's name",
       [](GameDir& g) { g.dir.makeDir("abcr07g5.res"); },
       {},
       1,
       "\nThe results package 'abcr07g5.res' of an earlier run cannot be replaced (it is not a regular file).\n",
       asBefore},
  };
  runEach(cases);
}

// Names twice in other letter case, which DOS never saw: the file under the DOS name is the
// one replaced and put back, the twin is never touched.
TEST(ReplacedFiles, HostileCaseTwinsLoseNothing) {
  if (!caseTwinsUnavailable().empty()) GTEST_SKIP() << caseTwinsUnavailable();
  const std::string eventText = "Oval speedway\r\nLAPS 200\r\nLENGTH 1.5\r\n";
  const std::vector<Hostile> cases = {
      {"a case twin of the track text", [](GameDir& g) { write(g, "TRACKS/OVAL/oval.txt", "a twin DOS never saw"); },
       [&](GameDir& g) {
         EXPECT_EQ("a twin DOS never saw", textOf(g.dir.read("TRACKS/OVAL/oval.txt")));
         EXPECT_EQ(eventText, textOf(g.dir.read("TRACKS/OVAL/OVAL.TXT")));
       },
       0, "", asBefore},
      {"a case twin of the race CFG file", [](GameDir& g) { write(g, "RACE.CFG", "a twin DOS never saw"); },
       [](GameDir& g) { EXPECT_EQ("a twin DOS never saw", textOf(g.dir.read("RACE.CFG"))); }, 0, "", asBefore},
      {"a case twin made during the game",
       {},
       [](GameDir& g) { write(g, "TRACKS/OVAL/oval.txt", "the game's own file"); },
       0,
       "",
       [](const TreeSnapshot& before, const TreeSnapshot& game) {
         TreeSnapshot expected = before;
         expected["TRACKS/OVAL/oval.txt"] = game.at("TRACKS/OVAL/oval.txt");
         return expected;
       }},
  };
  runEach(cases);
}

// Links a driver or the game leaves: a temporary name, the race CFG file, the backup.
TEST(ReplacedFiles, HostileLinksInTheGameDirectoryLoseNothing) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  const std::vector<Hostile> cases = {
      {"a directory and a link out of the directory at the package's temporary names",
       [](GameDir& g) {
         g.dir.makeDir("abcr07g5.res.new");
         write(g, "outside/victim", "not the tool's");
         link(g, "outside/victim", "abcr07g5.res.new1");
       },
       {},
       0,
       "",
       asBefore},
      {"the race CFG file a link to the league's shared file",
       [](GameDir& g) {
         write(g, "league/race.cfg", std::string(120, 'L'));
         fs::remove(g.dir.path() + "/race.cfg");
         link(g, "league/race.cfg", "race.cfg");
       },
       [](GameDir& g) {
         EXPECT_FALSE(fs::is_symlink(g.dir.path() + "/race.cfg"));
         EXPECT_EQ(std::string(120, 'L'), textOf(g.dir.read("league/race.cfg")));
       },
       0, "", asBefore},
      {"a link at the race CFG backup's name during the game",
       {},
       [](GameDir& g) {
         rename(g, "race.bak", "held.bak");
         link(g, "held.bak", "race.bak");
       },
       1,
       notPutBack("race.cfg", "its backup is not a file"),
       asBeforeBut({"race.cfg", "race.bak", "race.bak@", "held.bak"})},
  };
  runEach(cases);
}

// What the restore could not put back stays in the ledger (a journal keeps it for a later
// run), and what it named is never undone a second time.
TEST(ReplacedFiles, WhatWasNotPutBackStaysInTheLedger) {
  GameDir g;
  g.write();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
    g.dir.write("ABCR07G5.STN", std::string("results table"));
    fs::resize_file(g.dir.path() + "/CARS/car1.car", 40);
  });
  auto ownValues = [] {
    Bytes car = GameDir::sampleCarFile(1);
    return Bytes(car.begin() + 31, car.begin() + 63);
  }();
  SessionState state = stateForArguments({"gridlog"});
  EXPECT_EQ(1, runSession(t.host, state));
  ASSERT_EQ(1u, state.changes.notPutBack().size());
  const auto& car = std::get<PreparedCar>(state.changes.notPutBack().front());
  EXPECT_EQ("CARS/car1.car", car.hostName);
  EXPECT_EQ(ownValues, Bytes(car.ownValues.begin(), car.ownValues.end()));
  EXPECT_TRUE(state.changes.empty());
  EXPECT_EQ(40u, g.dir.read("CARS/car1.car").size());  // not written into
}

// `ln -s ../victim abcr07g5.res`: the package replaces the link, and the file it pointed to,
// outside the game directory, is never written.
TEST(ReplacedFiles, APackageIsNeverWrittenThroughALink) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  for (bool earlierPackageThere : {false, true}) {
    SCOPED_TRACE(earlierPackageThere);
    TempDir outside;
    outside.write("victim", std::string("a file outside the game directory"));
    GameDir g;
    g.write();
    link(g, outside.path() + "/victim", "abcr07g5.res");
    if (earlierPackageThere) write(g, "ABCR07G5.RES", "last week's package");
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&g](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("results table"));
    });
    EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
    EXPECT_EQ("a file outside the game directory", textOf(outside.read("victim")));
    // The announced name is looked up as every DOS name is: the link, being the exact match.
    EXPECT_FALSE(fs::is_symlink(g.dir.path() + "/abcr07g5.res"));
    Bytes package = g.dir.read("abcr07g5.res");
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(7, package[0]);  // the race number: the head of this run's package
    EXPECT_NE(std::string::npos, t.console.transcript().find(closing));
  }
}

// A car file that the game turns into another name of the package (a link to the package's
// name, made before the package is): the restore never writes the car's own values into the
// package the driver sends. The car is named as not put back, and no journal keeps it, since
// a later run could only write into the package again.
TEST(ReplacedFiles, TheCarRestoreNeverWritesIntoThePackage) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  // The package of a run whose car2.car the game deleted is the one to expect: the car check
  // finds car2.car missing in both (the link leads to no file until the package has its name).
  auto play = [](bool linkToThePackage) {
    GameDir g;
    g.write();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      g.dir.write("ABCR07G5.STN", std::string("results table"));
      fs::remove(g.dir.path() + "/CARS/car2.car");
      if (linkToThePackage) link(g, "../abcr07g5.res", "CARS/car2.car");
    });
    const int status = runSessionToEnd(t);
    return std::tuple{status, t.console.transcript(), g.dir.read("abcr07g5.res"), g.dir.exists("gridlog.jnl")};
  };
  const auto [deletedStatus, deletedScreen, expectedPackage, deletedJournal] = play(false);
  ASSERT_EQ(1, deletedStatus) << deletedScreen;
  const auto [status, screen, package, journal] = play(true);
  EXPECT_EQ(1, status);
  EXPECT_EQ(expectedPackage, package) << "the car's own values written into the package";
  EXPECT_NE(std::string::npos, screen.find(closing)) << screen;
  EXPECT_NE(std::string::npos, screen.find(notPutBack("CARS\\car2.car", "it is now the results package this run made")))
      << screen;
  EXPECT_EQ(std::string::npos, screen.find("GRIDLOG tries again")) << screen;
  EXPECT_FALSE(journal);
}

// A backup that cannot be kept stops the run before the file it keeps is overwritten, for each
// file the event replaces: the message names the file and its backup, and every game file is
// back as it was (for the race CFG file, the track text already installed before it too).
TEST(ReplacedFiles, AFailedBackupStopsTheRunBeforeTheFileIsOverwritten) {
  struct Case {
    const char* file;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"the track text",
       "\nI could not keep a backup of 'TRACKS\\OVAL\\OVAL.txt' as 'TRACKS\\OVAL\\OVAL.bak'.\n"
       "The file is left as it was; the game files are put back.\n"},
      {"the race CFG file",
       "\nI could not keep a backup of 'race.cfg' as 'race.bak'.\n"
       "The file is left as it was; the game files are put back.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    FaultedRun run = firstFaultedRunShowing(c.message);
    ASSERT_NE(0, run.failedOperation);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(run.before, run.after);
    ASSERT_GE(run.transcript.size(), c.message.size());
    EXPECT_EQ(c.message, run.transcript.substr(run.transcript.size() - c.message.size()));
  }
}

// A backup that no journal names (one the driver made himself, or an earlier run's whose
// journal is gone) is taken as the original; the file under the original's name is the
// driver's: kept under the backup's name with ".old" for ".bak" (the first free of ".old",
// ".old1", ...), never renamed back or deleted, and told right after the restore's own lines
// on every way out.
TEST(ReplacedFiles, TheDriversFileBesideAnUnexplainedBackupIsKeptAsOld) {
  struct Kept {
    std::string file;
    std::string backup;
    std::string old;
  };
  const Kept text{"TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.old"};
  const Kept cfg{"race.cfg", "race.bak", "race.old"};
  const std::string textTold =
      "'TRACKS/OVAL/OVAL.TXT' as it stood before this run is kept as 'TRACKS/OVAL/OVAL.old'.\n";
  const std::string cfgTold = "'race.cfg' as it stood before this run is kept as 'race.old'.\n";
  struct Case {
    const char* what;
    std::vector<Kept> kept;
    std::function<void(GameDir&)> setup;   // after the backups are laid
    std::function<void(GameDir&)> inGame;  // after the game saved its results
    int status;
    std::string before;  // the screen's text right before the kept lines
    std::string told;    // the kept lines
    std::string after;   // the screen's text after them, to its end
    bool gameRuns = true;
  };
  // The kept lines stand on lines of their own, after the restore's.
  const std::string closingLine = std::string(closing) + "\n";
  const Case cases[] = {
      {"a completed run", {text, cfg}, {}, {}, 0, closingLine, textTold + cfgTold, "\n\nSee you !\n"},
      {"the first free kept name",
       {{"TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.old2"}},
       [](GameDir& g) {
         write(g, "TRACKS/OVAL/OVAL.old", "the driver's older kept text");
         write(g, "TRACKS/OVAL/OVAL.old1", "and the one before");
       },
       {},
       0,
       closingLine,
       "'TRACKS/OVAL/OVAL.TXT' as it stood before this run is kept as 'TRACKS/OVAL/OVAL.old2'.\n",
       "\n\nSee you !\n"},
      // With the driver's file out of the way, a read-only one no longer stops the run (the
      // event's copy replaced it before; a read-only file is not replaced, as under DOS).
      {"a read-only track text",
       {text},
       [](GameDir& g) { g.dir.makeReadOnly("TRACKS/OVAL/OVAL.TXT"); },
       {},
       0,
       closingLine,
       textTold,
       "\n\nSee you !\n"},
      {"no results file",
       {text, cfg},
       {},
       [](GameDir& g) { fs::remove(g.dir.path() + "/ABCR07G5.STN"); },
       1,
       "the session again !\n",
       textTold + cfgTold,
       ""},
      {"a missing field list",
       {text, cfg},
       [](GameDir& g) { fs::remove(g.dir.path() + "/CARS/GN.LST"); },
       {},
       1,
       "",
       textTold + cfgTold,
       "\nSorry ! You need to use 'GN.LST' LST name with this division\nI can't continue !",
       false},
      // The backup deleted during the game: named, and the driver's file still told.
      {"a backup gone during the game",
       {cfg},
       {},
       [](GameDir& g) { fs::remove(g.dir.path() + "/race.bak"); },
       1,
       // A backup that is gone cannot come back by trying again: no journal keeps it, its
       // record is kept in gridlog.lost.
       notPutBack("race.cfg", "its backup is missing") + "\n",
       cfgTold,
       "What could not be put back is written down in 'gridlog.lost': 'gridlog-rd journal show gridlog.lost' shows "
       "it.\n\n\nSee you !\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir g;
    g.write();
    for (const auto& k : c.kept) write(g, k.backup, "the driver's own " + k.backup);
    if (c.setup) c.setup(g);
    const auto before = g.dir.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      // The event's copies stand under the names, the driver's files beside them.
      for (const auto& k : c.kept) {
        EXPECT_EQ(before.at(k.file), g.dir.read(k.old)) << k.old;
        EXPECT_EQ(before.at(k.backup), g.dir.read(k.backup)) << k.backup;
        EXPECT_NE(before.at(k.file), g.dir.read(k.file)) << k.file;
      }
      g.dir.write("ABCR07G5.STN", std::string("results table"));
      if (c.inGame) c.inGame(g);
    });
    EXPECT_EQ(c.status, runSessionToEnd(t)) << t.console.transcript();
    EXPECT_EQ(c.gameRuns, !t.launcher.launches.empty());

    TreeSnapshot expected = before;
    for (const auto& k : c.kept) {
      expected[k.old] = before.at(k.file);
      if (c.what != std::string("a backup gone during the game")) {
        expected[k.file] = before.at(k.backup);
      } else {
        expected[k.file] = g.dir.read(k.file);  // the event's copy, left for the next start
      }
      expected.erase(k.backup);
    }
    auto after = withoutResults(g.dir.snapshot());
    EXPECT_EQ(c.after.find("gridlog.lost") != std::string::npos, after.erase("gridlog.lost") == 1);
    EXPECT_EQ(expected, after);

    const std::string& screen = t.console.transcript();
    auto at = screen.find(c.told);
    ASSERT_NE(std::string::npos, at) << screen;
    EXPECT_EQ(at, screen.rfind(c.told)) << "told once: " << screen;
    EXPECT_EQ(c.before, screen.substr(at - std::min(at, c.before.size()), c.before.size())) << screen;
    EXPECT_EQ(c.after, screen.substr(at + c.told.size())) << screen;
  }
}
}  // namespace
}  // namespace gridlog::testing
