// The next start: the lock that keeps a second run out, and the undo of the journal that a run
// which died left behind, with every message as the driver sees it, the journals a mistake or
// a hostile hand could leave, and the journal that cannot be written.
#include "driver/earlier_run.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "format/journal_format.h"
#include "platform/durable.h"
#include "session/journal_paths.h"
#include "testing/game_dir.h"
#include "testing/test_host.h"
#include "util/crc32.h"
#include "util/format_text.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
using journal_format::Car;
using journal_format::decode;
using journal_format::encodeOpening;
using journal_format::encodeRecord;
using journal_format::Header;
using journal_format::Journal;
using journal_format::Launch;
using journal_format::Record;

constexpr const char* earlierRun =
    "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n";
constexpr const char* everythingBack = "Every game file is back as it was.\n";
constexpr const char* triedAgain =
    "GRIDLOG tries again at its next start; move gridlog.jnl away to give up these values.\n";

// A session that dies as kill -9 would while the game runs: the directory as it stood then,
// with the journal the run had written by that time.
struct DeadRun {
  GameDir g;
  TreeSnapshot before;  // before the run
  TreeSnapshot dead;    // as the dead run left it

  // `absolute`: the driver's TRACKS and CARS directories typed as absolute paths; `lay`: what
  // else stands in the game directory before the run.
  explicit DeadRun(bool absolute = false, const std::function<void(GameDir&)>& lay = {}) {
    g.write();
    if (lay) lay(g);
    before = g.dir.snapshot();
    TestHost t;
    DriverAnswers answers;
    if (absolute) {
      answers.tracksDir = g.dir.path() + "/TRACKS";
      answers.carsDir = g.dir.path() + "/CARS";
    }
    GameDir::typeDriver(t.console, answers);
    t.launcher.play([this](const std::string&, const std::vector<std::string>&) { dead = g.dir.snapshot(); });
    runSessionToEnd(t);
    layTree(g.dir.path(), dead);
  }

  std::vector<Record> records() const { return std::get<Journal>(decode(dead.at("gridlog.jnl"))).records; }
  void writeJournal(const Header& header, const std::vector<Record>& records, std::size_t cut = 0) const {
    Bytes bytes = encodeOpening(header);
    for (const auto& r : records) {
      Bytes frame = encodeRecord(r);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    bytes.resize(bytes.size() - cut);
    g.dir.write("gridlog.jnl", bytes);
  }
};

const Header sampleHeader{"TRACKS", "CARS", "race.cfg"};

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(EarlierRun, ADeadRunsJournalIsUndoneAndTheRunGoesOn) {
  DeadRun d;
  ASSERT_TRUE(d.dead.count("gridlog.jnl"));
  ASSERT_NE(d.before, d.dead);
  TestHost t;
  // The next run puts everything back, then asks its first question, which finds no answer.
  int status = runSessionToEnd(t);
  EXPECT_EQ(1, status);
  const std::string& screen = t.console.transcript();
  auto at = screen.find(earlierRun);
  ASSERT_NE(std::string::npos, at) << screen;
  EXPECT_EQ(at + std::string(earlierRun).size(), screen.find(everythingBack));
  // The message stands three seconds, then the banner comes again.
  ASSERT_FALSE(t.sleeper.pauses_s.empty());
  EXPECT_EQ(3, t.sleeper.pauses_s.front());
  EXPECT_NE(std::string::npos, screen.find("GRIDLOG results 1.0", at)) << screen;
  EXPECT_EQ(d.before, d.g.dir.snapshot());
}

// The records hold the names as the run resolved them: absolute where the settings are.
TEST(EarlierRun, AbsoluteDirectoriesAreUndoneAsWell) {
  DeadRun d(true);
  const auto records = d.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(d.g.dir.path() + "/CARS/car2.car", std::get<Car>(records.back()).host);
  TestHost t;
  runSessionToEnd(t);
  EXPECT_NE(std::string::npos, t.console.transcript().find(everythingBack)) << t.console.transcript();
  EXPECT_EQ(d.before, d.g.dir.snapshot());
}

// Backups that no journal named were taken as the originals; the files that stood under the
// originals' names were the driver's, kept as ".old". The next start brings the backups back,
// says where the driver's files are, and never renames back or deletes them, nor does any start
// after it.
TEST(EarlierRun, TheDriversFilesKeptAsOldStayAtEveryNextStart) {
  DeadRun d(false, [](GameDir& g) {
    g.dir.write("TRACKS/OVAL/OVAL.bak", std::string("the oval the driver kept"));
    g.dir.write("race.bak", GameDir::sampleRaceCfg(90));
  });
  ASSERT_TRUE(d.dead.count("TRACKS/OVAL/OVAL.old"));
  ASSERT_TRUE(d.dead.count("race.old"));
  TreeSnapshot expected = d.before;
  expected["TRACKS/OVAL/OVAL.TXT"] = d.before.at("TRACKS/OVAL/OVAL.bak");
  expected["race.cfg"] = d.before.at("race.bak");
  expected["TRACKS/OVAL/OVAL.old"] = d.before.at("TRACKS/OVAL/OVAL.TXT");
  expected["race.old"] = d.before.at("race.cfg");
  expected.erase("TRACKS/OVAL/OVAL.bak");
  expected.erase("race.bak");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the next start" : "a start after it");
    TestHost t;
    EXPECT_EQ(1, runSessionToEnd(t));
    const std::string& screen = t.console.transcript();
    const std::string told = std::string(earlierRun) + "\n" +
                             "'TRACKS/OVAL/OVAL.TXT' as it stood before this run is kept as 'TRACKS/OVAL/OVAL.old'.\n"
                             "'race.cfg' as it stood before this run is kept as 'race.old'.\n" +
                             everythingBack;
    EXPECT_EQ(start == 0, screen.find(told) != std::string::npos) << screen;
    EXPECT_EQ(start == 0, screen.find("as it stood before this run") != std::string::npos) << screen;
    EXPECT_EQ(expected, d.g.dir.snapshot());
  }
}

TEST(EarlierRun, AfterTheUndoAWholeSessionRunsAsUsual) {
  DeadRun d;
  TestHost t;
  GameDir::typeNewDriver(t.console);
  t.launcher.play([&d](const std::string&, const std::vector<std::string>&) {
    d.g.dir.write("ABCR07G5.STN", std::string("results table"));
  });
  EXPECT_EQ(0, runSessionToEnd(t)) << t.console.transcript();
  EXPECT_NE(std::string::npos, t.console.transcript().find(everythingBack));
  auto after = d.g.dir.snapshot();
  after.erase("ABCR07G5.STN");
  after.erase("abcr07g5.res");
  EXPECT_EQ(d.before, after);
}

// A journal whose undo is complete before it begins: nothing in it but what a run that died
// creating it wrote.
TEST(EarlierRun, AnEmptyOrHeaderlessJournalIsPutAwayWithItsMessages) {
  for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{12}, encodeOpening(sampleHeader).size() - 1}) {
    SCOPED_TRACE(length);
    GameDir g;
    g.write();
    Bytes opening = encodeOpening(sampleHeader);
    g.dir.write("gridlog.jnl", Bytes(opening.begin(), opening.begin() + static_cast<std::ptrdiff_t>(length)));
    auto before = g.dir.snapshot();
    before.erase("gridlog.jnl");
    TestHost t;
    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_NE(std::string::npos, t.console.transcript().find(std::string(earlierRun) + everythingBack));
    EXPECT_EQ(3, t.sleeper.pauses_s.at(0));
    EXPECT_EQ(before, g.dir.snapshot());
  }
}

struct HostileCase {
  std::string reason;  // as the message gives it
  const char* name;
  std::function<void(DeadRun&)> make;
};

// A journal the undo cannot act on is refused whole: the message with its reason, exit status
// 1, no question, and not one file changed (the journal included).
TEST(EarlierRun, HostileJournalsAreRefusedAndNothingIsChanged) {
  auto withCar = [](std::string host) {
    return [host](DeadRun& d) {
      auto records = d.records();
      records.push_back(Car{"CARS\\x.car", host, {}});
      d.writeJournal(sampleHeader, records);
    };
  };
  const HostileCase cases[] = {
      {"it is not a journal of GRIDLOG", "another magic",
       [](DeadRun& d) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         j[0] = 'X';
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"its version 9 is not known", "an unknown version",
       [](DeadRun& d) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         j[8] = 9;
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"a record before its last one fails its checksum", "a bad checksum in the middle",
       [](DeadRun& d) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         j[encodeOpening(sampleHeader).size() + 7] ^= 0x20;
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"it names '/etc/x.car', a file the run could not have changed", "an absolute name", withCar("/etc/x.car")},
      {"it names 'CARS/../race.cfg', a file the run could not have changed", "a .. name", withCar("CARS/../race.cfg")},
      {"it names 'CARS/sub/x.car', a file the run could not have changed", "a car below CARS",
       withCar("CARS/sub/x.car")},
      {"it names 'TRACKS/EVIL', which is a symbolic link", "a name through a link out of the directory",
       [](DeadRun& d) {
         ASSERT_EQ(0, ::symlink("/tmp", (d.g.dir.path() + "/TRACKS/EVIL").c_str()));
         auto records = d.records();
         records.push_back(journal_format::ReplacedFile{"tracks\\evil\\evil.txt", "TRACKS/EVIL/EVIL.TXT", true,
                                                        "TRACKS/EVIL/EVIL.bak", false, "TRACKS/EVIL/EVIL.TXT.new", ""});
         d.writeJournal(sampleHeader, records);
       }},
      {"it names 'CARS/car1.car', which is a symbolic link", "a car file that is a link",
       [](DeadRun& d) {
         fs::remove(d.g.dir.path() + "/CARS/car1.car");
         ASSERT_EQ(0, ::symlink("/etc/hostname", (d.g.dir.path() + "/CARS/car1.car").c_str()));
       }},
      {"it names 'race.cfg', a file the run could not have changed", "a race CFG file that the header does not name",
       [](DeadRun& d) {
         d.writeJournal({"TRACKS", "CARS", "other.cfg"}, d.records());
       }},
      {"its race CFG file name 'cfg.dat' has no '.cfg' in it", "a header whose race CFG name no run takes",
       [](DeadRun& d) {
         auto records = d.records();
         records.push_back(
             journal_format::ReplacedFile{"cfg.dat", "cfg.dat", false, "cfg.dat.bak", false, "cfg.dat.new", ""});
         d.writeJournal({"TRACKS", "CARS", "cfg.dat"}, records);
       }},
      {"it names 'race.cfg', a file the run could not have changed", "a temporary name no run builds",
       [](DeadRun& d) {
         for (const char* temporary : {"race.cfg.new0", "race.cfg.new1000", "race.cfg.newx", "race.cfg.new/x"}) {
           auto records = d.records();
           records.push_back(
               journal_format::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, temporary, ""});
           EXPECT_TRUE(refusedJournalName(sampleHeader, records).has_value()) << temporary;
         }
         auto records = d.records();
         records.push_back(
             journal_format::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, "race.cfg.new", ""});
         records.push_back(
             journal_format::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, "race.cfg.new999", ""});
         EXPECT_EQ(std::nullopt, refusedJournalName(sampleHeader, records));
         records.push_back(
             journal_format::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, "race.cfg.new09", ""});
         d.writeJournal(sampleHeader, records);
       }},
      {"it names '../victim', a file the run could not have changed", "a kept name no run builds",
       [](DeadRun& d) {
         using journal_format::ReplacedFile;
         struct Kept {
           bool refused;
           bool backupWasThere;
           const char* kept;
         };
         for (const Kept& k :
              {Kept{false, true, "race.old"}, Kept{false, true, "race.old12"}, Kept{true, false, "race.old"},
               Kept{true, true, "race.old0"}, Kept{true, true, "x/race.old"}, Kept{true, true, "race.bak"}}) {
           auto records = d.records();
           records.push_back(
               ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", k.backupWasThere, "race.cfg.new", k.kept});
           EXPECT_EQ(k.refused, refusedJournalName(sampleHeader, records).has_value()) << k.kept;
         }
         auto records = d.records();
         records.push_back(ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", true, "race.cfg.new", "../victim"});
         d.writeJournal(sampleHeader, records);
       }},
      {"it is not a regular file", "a FIFO in its place",
       [](DeadRun& d) {
         fs::remove(d.g.dir.path() + "/gridlog.jnl");
         ASSERT_EQ(0, ::mkfifo((d.g.dir.path() + "/gridlog.jnl").c_str(), 0600));
       }},
      {"it is not a regular file", "a link in its place",
       [](DeadRun& d) {
         d.g.dir.write("elsewhere.jnl", d.dead.at("gridlog.jnl"));
         fs::remove(d.g.dir.path() + "/gridlog.jnl");
         ASSERT_EQ(0, ::symlink("elsewhere.jnl", (d.g.dir.path() + "/gridlog.jnl").c_str()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeadRun d;
    c.make(d);
    if (::testing::Test::HasFatalFailure()) return;
    struct stat st {};
    const std::string journal = d.g.dir.path() + "/gridlog.jnl";
    ASSERT_EQ(0, ::lstat(journal.c_str(), &st));
    // A FIFO is never read (the snapshot would wait on it): it must still stand there after.
    const bool fifo = S_ISFIFO(st.st_mode);
    auto snapshot = [&] {
      if (!fifo) return d.g.dir.snapshot();
      struct stat now {};
      EXPECT_TRUE(::lstat(journal.c_str(), &now) == 0 && S_ISFIFO(now.st_mode));
      const std::string aside = d.g.dir.path() + ".fifo";
      fs::rename(journal, aside);
      auto tree = d.g.dir.snapshot();
      fs::rename(aside, journal);
      return tree;
    };
    auto hostile = snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    EXPECT_EQ(1, runSessionToEnd(t));
    const std::string refusal = "\nThe journal 'gridlog.jnl' of an earlier run cannot be read: " + c.reason +
                                ".\nNothing was changed. Move it away to go on.\n";
    EXPECT_TRUE(t.console.transcript().ends_with(refusal)) << t.console.transcript();
    EXPECT_EQ(hostile, snapshot());
    EXPECT_TRUE(t.sleeper.pauses_s.empty());
  }
}

TEST(EarlierRun, ALastRecordCutShortIsDroppedAndTheRestUndone) {
  DeadRun d;
  auto records = d.records();
  records.push_back(Car{"CARS\\car0.car", "CARS/car0.car", {}});  // zeros: never to be written
  d.writeJournal(sampleHeader, records, 3);
  TestHost t;
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_NE(std::string::npos, t.console.transcript().find(everythingBack)) << t.console.transcript();
  EXPECT_EQ(d.before, d.g.dir.snapshot());
}

// Item of the issue: a car file the game left shorter than its setup values is named, and the
// journal keeps its values, only them, for a later start.
TEST(EarlierRun, ACarFileNowTooShortIsNamedAndKeptForTheNextStart) {
  DeadRun d;
  Bytes cut = d.dead.at("CARS/car1.car");
  cut.resize(40);
  d.g.dir.write("CARS/car1.car", cut);
  TestHost t;
  GameDir::typeNewDriver(t.console);
  EXPECT_EQ(1, runSessionToEnd(t));
  const std::string& screen = t.console.transcript();
  EXPECT_NE(std::string::npos,
            screen.find("\nI could not put back 'CARS\\car1.car': the game left it too short to hold its setup "
                        "values.\nPlease check that file.\n" +
                        std::string(triedAgain)))
      << screen;
  EXPECT_EQ(std::string::npos, screen.find(everythingBack));
  EXPECT_EQ(std::string::npos, screen.find("Please input")) << "no question is asked";
  auto after = d.g.dir.snapshot();
  auto kept = std::get<Journal>(decode(after.at("gridlog.jnl"))).records;
  ASSERT_EQ(1u, kept.size());
  EXPECT_EQ("CARS/car1.car", std::get<Car>(kept[0]).host);
  EXPECT_EQ(cut, after.at("CARS/car1.car"));
  // Everything else is back.
  after.erase("gridlog.jnl");
  after["CARS/car1.car"] = d.before.at("CARS/car1.car");
  EXPECT_EQ(d.before, after);
}

TEST(EarlierRun, WhileTheGameItStartedStillRunsNothingIsChanged) {
  DeadRun d;
  auto records = d.records();
  auto self = durable::processStamp(static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(self.has_value());
  records.push_back(Launch{static_cast<std::uint32_t>(::getpid()), self->startTime});
  d.writeJournal(sampleHeader, records);
  auto dead = d.g.dir.snapshot();
  // The process is named as the host shows it, its control bytes written out: a name that
  // holds an escape sequence never reaches the terminal as one.
  std::array<char, 17> ownName{};
  ASSERT_EQ(0, ::prctl(PR_GET_NAME, ownName.data(), 0, 0, 0));
  ASSERT_EQ(0, ::prctl(PR_SET_NAME, "GAME\x1b[2J\tX", 0, 0, 0));
  TestHost t;
  EXPECT_EQ(1, runSessionToEnd(t));
  ASSERT_EQ(0, ::prctl(PR_SET_NAME, ownName.data(), 0, 0, 0));
  EXPECT_NE(std::string::npos,
            t.console.transcript().find(formatText("\nThe game that an earlier run of GRIDLOG started is still running "
                                                   "(process %d, GAME\\x1b[2J\\x09X).\nGRIDLOG stops here; nothing "
                                                   "was changed.\n",
                                                   static_cast<int>(::getpid()))))
      << t.console.transcript();
  EXPECT_EQ(dead, d.g.dir.snapshot());

  // Once that process is gone (another start time under the same id), the undo goes ahead.
  records.back() = Launch{static_cast<std::uint32_t>(::getpid()), self->startTime + 1};
  d.writeJournal(sampleHeader, records);
  TestHost next;
  runSessionToEnd(next);
  EXPECT_NE(std::string::npos, next.console.transcript().find(everythingBack));
  EXPECT_EQ(d.before, d.g.dir.snapshot());
}

TEST(EarlierRun, ASecondRunInTheSameDirectoryRefusesAndChangesNothing) {
  DeadRun d;
  auto dead = d.g.dir.snapshot();
  durable::DirectoryLock first;
  ASSERT_EQ(durable::DirectoryLock::Outcome::taken, first.take("."));
  TestHost t;
  GameDir::typeNewDriver(t.console);
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_NE(std::string::npos, t.console.transcript().find("\nAnother run of GRIDLOG is working in this "
                                                           "directory.\nGRIDLOG stops here; nothing was changed.\n"));
  // Not even the dead run's journal is touched: it is the other run's to see to.
  EXPECT_EQ(dead, d.g.dir.snapshot());
}

// A journal's rewrite cut off by a crash leaves gridlog.jnl.new[N]: only the tool makes those
// names, and only under the lock, so the next start deletes each (a link itself, never what
// it points to), with or without a dead run's journal beside it. Names it never makes stay.
TEST(EarlierRun, TheNextStartDeletesWhatACutOffJournalRewriteLeft) {
  for (bool withDeadRun : {false, true}) {
    SCOPED_TRACE(withDeadRun);
    DeadRun d;
    if (!withDeadRun) layTree(d.g.dir.path(), d.before);
    const TreeSnapshot start = d.g.dir.snapshot();
    d.g.dir.makeDir("elsewhere");
    d.g.dir.write("elsewhere/victim", std::string("kept"));
    d.g.dir.write("gridlog.jnl.new", std::string("a rewrite cut off"));
    d.g.dir.write("gridlog.jnl.new12", std::string("another"));
    ASSERT_EQ(0, ::symlink("elsewhere/victim", (d.g.dir.path() + "/gridlog.jnl.new3").c_str()));
    d.g.dir.makeDir("gridlog.jnl.new4");
    const std::vector<std::string> notTheTools = {"gridlog.jnl.new0", "gridlog.jnl.newer", "GRIDLOG.JNL.NEW",
                                                  "gridlog.jnl.new1000"};
    for (const auto& name : notTheTools) d.g.dir.write(name, std::string("the driver's"));
    TestHost t;
    runSessionToEnd(t);
    EXPECT_EQ(withDeadRun, t.console.transcript().find(everythingBack) != std::string::npos);
    auto after = d.g.dir.snapshot();
    EXPECT_EQ(bytesOf("kept"), after["elsewhere/victim"]);
    EXPECT_EQ(1U, after.count("gridlog.jnl.new4/"));
    for (const auto& name : notTheTools) EXPECT_EQ(bytesOf("the driver's"), after[name]) << name;
    for (const auto& name : notTheTools) after.erase(name);
    for (const char* name : {"elsewhere/", "elsewhere/victim", "gridlog.jnl.new4/"}) after.erase(name);
    EXPECT_EQ(withDeadRun ? d.before : start, after);
  }
}

// A run whose journal cannot be written changes no game file: the first change waits for it.
TEST(EarlierRun, AJournalThatCannotBeWrittenStopsTheRunBeforeItsFirstChange) {
  const std::string message = "\nThe journal 'gridlog.jnl' cannot be written: ";
  FaultedRun run = firstFaultedRunShowing(message);
  ASSERT_NE(0, run.failedOperation);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.transcript.find(".\nNo game file was changed.\n")) << run.transcript;
  EXPECT_EQ(run.before, run.after);
}

}  // namespace
}  // namespace gridlog::testing
