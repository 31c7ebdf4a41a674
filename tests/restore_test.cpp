// Restoring the game files: after a run the game directory is back byte for byte, names
// included, also with a league's own TRACKS directory and with backups an earlier run left
// behind; a file that cannot be put back is named on the screen and the run ends with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cars/car_files.h"
#include "cars/restore.h"
#include "event/event_config.h"
#include "event/race_cfg.h"
#include "event/track_text.h"
#include "format/journal_format.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* closing = "\n\nEverything went ok, so now send 'abcr07g5.res' file to the Race Directors";
constexpr const char* farewell = "\n\nSee you !\n";
constexpr const char* triedAgain =
    "GRIDLOG tries again at its next start; move gridlog.jnl away to give up these values.\n";

// The records of the journal a run kept for what it could not put back; the journal is taken
// out of the tree.
std::vector<journal_format::Record> keptRecords(TreeSnapshot& tree) {
  auto it = tree.find("gridlog.jnl");
  if (it == tree.end()) {
    ADD_FAILURE() << "no journal was kept";
    return {};
  }
  auto decoded = journal_format::decode(it->second);
  tree.erase(it);
  if (!std::holds_alternative<journal_format::Journal>(decoded)) {
    ADD_FAILURE() << "the kept journal cannot be read";
    return {};
  }
  return std::get<journal_format::Journal>(decoded).records;
}

void playTheSession(GameDir& g, TestHost& t, std::function<void()> during = {}) {
  t.launcher.play([&g, during](const std::string&, const std::vector<std::string>&) {
    if (during) during();
    g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
}

TreeSnapshot withoutResults(TreeSnapshot tree) {
  tree.erase("abcr07g5.res");
  tree.erase("ABCR07G5.STN");
  return tree;
}

// The intake and the car preparation as the session driver runs them, without the dialogue.
SessionState preparedRun(TestHost& t) {
  SessionState state;
  state.parameters.tracksDir = "TRACKS";
  state.parameters.carsDir = "CARS";
  state.parameters.cfgName = "race.cfg";
  state.eventConfigName = "cfg.dat";
  openEventConfig(t.host, state, FreshListings());
  installTrackText(t.host, state, FreshListings());
  readMandatedValues(t.host, state);
  readRaceSettings(t.host, state);
  patchRaceCfg(t.host, state, FreshListings());
  for (std::size_t i = 0; i < 3; ++i) state.foundCars[i].carFileName = "car" + std::to_string(i) + ".car";
  prepareCarFiles(t.host, state, FreshListings(), {});
  return state;
}

TEST(Restore, TheUndoPutsEverythingBackOnceAndASecondFindsNothingToDo) {
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  SessionState state = preparedRun(t);
  EXPECT_NE(before, g.dir.snapshot());

  undoRun(t.host, state);
  EXPECT_EQ(before, g.dir.snapshot());
  EXPECT_TRUE(state.changes.empty());

  // What changes after the undo (the driver's next setup) is his: nothing is put back twice.
  g.dir.write("CARS/car0.car", std::string(70, 'x'));
  g.dir.write("race.cfg", std::string(60, 'y'));
  auto later = g.dir.snapshot();
  undoRun(t.host, state);
  EXPECT_EQ(later, g.dir.snapshot());
  EXPECT_EQ(0, state.filesNotPutBack);
  EXPECT_EQ("", t.console.transcript());
}

TEST(Restore, CompleteRunGivesTheDirectoryBackNamesIncluded) {
  struct Case {
    const char* tracksDir;
    const char* trackDir;  // on the host
    const char* trackFile;
  };
  const Case cases[] = {
      {"TRACKS", "TRACKS/OVAL", "OVAL.TXT"},
      {"ZEPHATR", "ZEPHATR/OVAL", "OVAL.TXT"},
      {"zephatr", "ZEPHATR/Oval", "oval.txt"},
      {"GAMES.TXT\\TRACKS", "GAMES.TXT/TRACKS/OVAL", "Oval.Txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tracksDir);
    GameDir g;
    g.write();
    if (std::string(c.trackDir) != "TRACKS/OVAL") {
      // The league's own tracks directory; the game's default one must not be touched.
      g.dir.write(std::string(c.trackDir) + "/" + c.trackFile, std::string("the league's oval\r\nLAPS 300\r\n"));
    } else {
      fs::rename(g.dir.path() + "/TRACKS/OVAL/OVAL.TXT", g.dir.path() + "/TRACKS/OVAL/" + c.trackFile);
    }
    auto before = g.dir.snapshot();
    TestHost t;
    playTheSession(g, t, [&] {
      std::string event(g.event.trackText.begin(), g.event.trackText.end());
      // The event's copy stands under the exact host name of the driver's file.
      EXPECT_EQ(event, textOf(g.dir.read(std::string(c.trackDir) + "/" + c.trackFile)));
      if (std::string(c.trackDir) != "TRACKS/OVAL") {
        EXPECT_EQ(before.at("TRACKS/OVAL/OVAL.TXT"), g.dir.read("TRACKS/OVAL/OVAL.TXT"));
      }
    });
    DriverAnswers answers;
    answers.tracksDir = c.tracksDir;
    GameDir::typeDriver(t.console, answers);

    EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
    EXPECT_EQ(before, withoutResults(g.dir.snapshot()));
  }
}

// The backups are taken as the originals; the files under the originals' names were the
// driver's, and are kept as ".old", told between the closing message and the farewell.
TEST(Restore, BackupsFromAnEarlierRunComeBackAndNoneRemains) {
  GameDir g;
  g.write();
  g.dir.write("TRACKS/OVAL/OVAL.BAK", std::string("the oval before the earlier run"));
  g.dir.write("race.bak", std::string("the race CFG before the earlier run, kept as the driver's copy"));
  auto before = g.dir.snapshot();
  TestHost t;
  playTheSession(g, t, [&] {
    // Neither older backup was overwritten by this run.
    EXPECT_EQ(before.at("TRACKS/OVAL/OVAL.BAK"), g.dir.read("TRACKS/OVAL/OVAL.BAK"));
    EXPECT_EQ(before.at("race.bak"), g.dir.read("race.bak"));
  });
  GameDir::typeNewDriver(t.console);

  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  auto after = withoutResults(g.dir.snapshot());
  TreeSnapshot expected = before;
  expected["TRACKS/OVAL/OVAL.TXT"] = before.at("TRACKS/OVAL/OVAL.BAK");
  expected["race.cfg"] = before.at("race.bak");
  expected["TRACKS/OVAL/OVAL.old"] = before.at("TRACKS/OVAL/OVAL.TXT");
  expected["race.old"] = before.at("race.cfg");
  expected.erase("TRACKS/OVAL/OVAL.BAK");
  expected.erase("race.bak");
  EXPECT_EQ(expected, after);
  const std::string& out = t.console.transcript();
  const std::string told =
      "'TRACKS/OVAL/OVAL.TXT' as it stood before this run is kept as 'TRACKS/OVAL/OVAL.old'.\n"
      "'race.cfg' as it stood before this run is kept as 'race.old'.\n";
  auto at = out.find(told);
  ASSERT_NE(std::string::npos, at) << out;
  EXPECT_LT(out.find("Everything went ok"), at);
  EXPECT_EQ(out.size() - std::string("\n\nSee you !\n").size(), at + told.size()) << out;
}

TEST(Restore, CarFileMadeReadOnlyDuringTheGameIsNamed) {
  GameDir g;
  g.write();
  auto before = g.dir.snapshot();
  TestHost t;
  playTheSession(g, t, [&] { g.dir.makeReadOnly("CARS/car1.car"); });
  GameDir::typeNewDriver(t.console);

  EXPECT_EQ(1, runSessionToEnd(t));
  const std::string named =
      "\nI could not put back 'CARS\\car1.car': its setup values could not be written back.\nPlease check that file.\n";
  EXPECT_EQ(std::string(closing) + named + triedAgain + farewell,
            t.console.transcript().substr(t.console.transcript().rfind(closing)));
  // The other files are back all the same; the journal keeps the car's own values, and only
  // them, for the next start.
  auto after = withoutResults(g.dir.snapshot());
  EXPECT_NE(before.at("CARS/car1.car"), after.at("CARS/car1.car"));
  after["CARS/car1.car"] = before.at("CARS/car1.car");
  auto kept = keptRecords(after);
  ASSERT_EQ(1u, kept.size());
  const auto& car = std::get<journal_format::Car>(kept[0]);
  EXPECT_EQ("CARS/car1.car", car.host);
  EXPECT_EQ(std::vector<std::uint8_t>(before.at("CARS/car1.car").begin() + 31, before.at("CARS/car1.car").begin() + 63),
            std::vector<std::uint8_t>(car.setupValues.begin(), car.setupValues.end()));
  EXPECT_EQ(before, after);
}

TEST(Restore, BackupThatCannotBeRenamedBackIsNamed) {
  const std::string named =
      "\nI could not put back 'tracks\\oval\\oval.txt': its backup could not be renamed back.\nPlease check that "
      "file.\n";
  // The run in which the rename itself fails: the event's copy is already deleted.
  FaultedRun run = firstFaultedRun(
      [&](const FaultedRun& r) {
        return r.transcript.find(named) != std::string::npos && r.after.count("TRACKS/OVAL/OVAL.txt") == 0;
      },
      [](GameDir& g, TestHost& t) { playTheSession(g, t); });
  ASSERT_NE(0, run.failedOperation);
  EXPECT_EQ(1, run.status);
  auto at = run.transcript.rfind(closing);
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(std::string(closing) + named + triedAgain + farewell, run.transcript.substr(at));

  // The driver's text is still there under its backup name; everything else is back, and the
  // journal holds the track text alone.
  auto after = withoutResults(run.after);
  auto kept = keptRecords(after);
  // The track text's record, and that of the event's copy that took its name.
  ASSERT_EQ(2u, kept.size());
  EXPECT_EQ("TRACKS/OVAL/OVAL.bak", std::get<journal_format::ReplacedFile>(kept.at(0)).backup);
  EXPECT_EQ("TRACKS/OVAL/OVAL.TXT", std::get<journal_format::CopyMade>(kept.at(1)).host);
  EXPECT_EQ(run.before.at("TRACKS/OVAL/OVAL.TXT"), after.at("TRACKS/OVAL/OVAL.bak"));
  after.erase("TRACKS/OVAL/OVAL.bak");
  TreeSnapshot expected = run.before;
  expected.erase("TRACKS/OVAL/OVAL.TXT");
  EXPECT_EQ(expected, after);
}

// Names that differ only in case cannot stand side by side under DOS, but they can on the
// host: the restore puts back the files the run replaced, never their lower-case twins.
TEST(Restore, TwinNamesInOtherLetterCaseAreLeftAlone) {
  GameDir g;
  g.write();
  g.dir.write("tracks/oval/oval.txt", std::string("a twin the run never touches"));
  auto before = g.dir.snapshot();
  TestHost t;
  GameDir::typeNewDriver(t.console);
  playTheSession(g, t);
  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  EXPECT_EQ(before, withoutResults(g.dir.snapshot()));
}

}  // namespace
}  // namespace gridlog::testing
