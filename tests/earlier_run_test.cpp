// The next start: the lock that keeps a second run out, and the undo of the journal that a run
// which died left behind, with every message as the driver sees it, the journals a mistake or
// a hostile hand could leave, and the journal that cannot be written.
#include "driver/earlier_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/journal_format.h"
#include "platform/durable.h"
#include "session/journal_paths.h"
#include "testing/game_dir.h"
#include "testing/host_entries.h"
#include "testing/processes.h"
#include "testing/rd_run.h"
#include "testing/snapshot.h"
#include "testing/test_host.h"
#include "util/crc32.h"
#include "util/format_text.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
using journal_format::Car;
using journal_format::decode;
using journal_format::encodeAppend;
using journal_format::encodeOpening;
using journal_format::Header;
using journal_format::Journal;
using journal_format::Launch;
using journal_format::Record;

constexpr const char* earlierRun =
    "\nAn earlier run of GRIDLOG did not finish.\nThe game files it changed are put back.\n";
constexpr const char* everythingBack = "Every game file is back as it was.\n";
constexpr const char* noPackage = "No results package was made: run the session again.\n";
constexpr const char* triedAgain =
    "GRIDLOG tries again at its next start; move gridlog.jnl away to give up these values.\n";

// The files of a directory kept alive by hard links beside it, so that the tree can be laid
// again as it stood with each file its own inode: the journal names its files by inode.
class KeptFiles {
 public:
  explicit KeptFiles(const std::string& root) : root_(root), side_(root + ".kept"), tree_(snapshotOf(root)) {
    fs::remove_all(side_);
    fs::create_directories(side_);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const auto type = entry.symlink_status().type();
      if (type != fs::file_type::regular && type != fs::file_type::symlink) continue;
      std::string rel = entry.path().lexically_relative(root_).generic_string();
      std::string kept = side_ + "/" + std::to_string(files_.size());
      makeHardLink(entry.path().generic_string(), kept);
      files_[rel] = kept;
    }
  }
  ~KeptFiles() { fs::remove_all(side_); }
  KeptFiles(const KeptFiles&) = delete;
  KeptFiles& operator=(const KeptFiles&) = delete;

  const Tree& tree() const { return tree_; }

  // The tree laid again: each file that was kept is its own inode again, written in place with
  // the bytes it had then; each link the same link.
  void lay() const {
    std::vector<fs::path> standing;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.symlink_status().type() != fs::file_type::directory) standing.push_back(entry.path());
    }
    for (const auto& path : standing) fs::remove(path);
    for (const auto& [name, bytes] : tree_) {
      const std::string path = root_ + "/" + name;
      if (name.back() == '/') {
        fs::create_directories(path);
        continue;
      }
      fs::create_directories(fs::path(path).parent_path());
      if (name.back() == '@') {  // a link, its own inode again (a hard link to a link is one)
        const std::string rel = name.substr(0, name.size() - 1);
        if (auto kept = files_.find(rel); kept != files_.end()) makeHardLink(kept->second, root_ + "/" + rel);
        continue;
      }
      if (auto kept = files_.find(name); kept != files_.end()) makeHardLink(kept->second, path);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }

 private:
  std::string root_;
  std::string side_;
  Tree tree_;
  std::map<std::string, std::string> files_;
};

// A session that dies as kill -9 would while the game runs: the directory as it stood then,
// with the journal the run had written by that time, every file the same inode as then.
struct DeadRun {
  GameDir g;
  TreeSnapshot before;  // before the run
  TreeSnapshot dead;    // as the dead run left it

  // `absolute`: the driver's TRACKS and CARS directories typed as absolute paths. `prepare`:
  // what the directory holds besides the sample's; `during`: what happens while the game runs
  // (before the run dies). `shared`: a directory outside that the run reaches through links,
  // laid again as it stood too.
  explicit DeadRun(bool absolute = false, const std::function<void(GameDir&)>& prepare = {},
                   const std::function<void(GameDir&)>& during = {}, const std::string& shared = {}) {
    g.write();
    if (prepare) prepare(g);
    before = g.dir.snapshot();
    TestHost t;
    DriverAnswers answers;
    if (absolute) {
      answers.tracksDir = g.dir.path() + "/TRACKS";
      answers.carsDir = g.dir.path() + "/CARS";
    }
    GameDir::typeDriver(t.console, answers);
    t.launcher.play([&](const std::string&, const std::vector<std::string>&) {
      if (during) during(g);
      dead = g.dir.snapshot();
      kept.emplace(g.dir.path());
      if (!shared.empty()) keptShared.emplace(shared);
    });
    runSessionToEnd(t);
    relay();
  }

  // The directory laid again as the dead run left it, each file its own inode as then.
  void relay() const {
    kept->lay();
    if (keptShared) keptShared->lay();
  }

  std::optional<KeptFiles> kept;
  std::optional<KeptFiles> keptShared;

  journal_format::Journal journal() const { return std::get<Journal>(decode(dead.at("gridlog.jnl"))); }
  std::vector<Record> records() const { return journal().records; }
  // The header the dead run wrote: this directory's.
  Header header() const { return *journal().header; }
  void writeJournal(const Header& header, const std::vector<Record>& records, std::size_t cut = 0) const {
    Bytes bytes = encodeOpening(header);
    Bytes frames = encodeAppend(records, 1);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    bytes.resize(bytes.size() - cut);
    g.dir.write("gridlog.jnl", bytes);
  }
};

// Settings with no directory's identity: a journal from elsewhere.
const Header sampleHeader{"TRACKS", "CARS", "race.cfg", 0, 0, "", false};

Car carRecord(const std::string& dosName, const std::string& host) { return Car{dosName, host, {}, {}, {}}; }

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
  // With "/" between names on every host, as the tool keeps a host path.
  EXPECT_EQ(fs::path(d.g.dir.path() + "/CARS/car2.car").generic_string(), std::get<Car>(records.back()).host);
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

// A directory outside the game's, which no journal may make the tool touch.
struct Outside {
  std::string path;
  explicit Outside(const std::string& gamePath) : path(gamePath + ".outside") {
    fs::remove_all(path);
    fs::create_directories(path + "/victim");
    write("victim/any-file", "a file of someone else's");
    write("x.car", std::string(80, 'o'));
    write("race.cfg", std::string(90, 'r'));
    write("race.bak", std::string(90, 'b'));
  }
  ~Outside() { fs::remove_all(path); }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(path + "/" + rel, std::ios::binary) << text;
  }
  Tree snapshot() const {
    Tree files;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      if (entry.is_directory()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] =
          std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
  }
};

struct HostileCase {
  std::string reason;  // as the message gives it
  const char* name;
  std::function<void(DeadRun&, const Outside&)> make;
};

Bytes v1Journal(const Header& header, const std::vector<Record>& records) {
  Bytes bytes = journal_format::v1::encodeOpening(header);
  for (const auto& r : records) {
    Bytes f = journal_format::v1::encodeRecord(r);
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  return bytes;
}

std::string refusalOf(const std::string& reason) {
  return "\nThe journal 'gridlog.jnl' of an earlier run cannot be read: " + reason +
         ".\nNothing was changed. Move it away to go on.\nIts records can be read with 'gridlog-rd journal show "
         "gridlog.jnl'.\n";
}

// A journal the undo cannot act on is refused whole: the message with its reason, exit status
// 1, no question, and not one file changed, neither in the game directory (the journal
// included) nor outside it.
void expectEachRefused(const std::vector<HostileCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeadRun d;
    Outside outside(d.g.dir.path());
    c.make(d, outside);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string journal = d.g.dir.path() + "/gridlog.jnl";
    const EntryFacts st = entryFacts(journal);
    ASSERT_NE(EntryKind::none, st.kind);
    // A FIFO is never read (the snapshot would wait on it), nor is a terabyte: the tree is
    // taken without such a journal, which must still be what it was.
    auto snapshot = [&] {
      EXPECT_EQ(st, entryFacts(journal));
      if (st.kind != EntryKind::fifo && st.length < 1024 * 1024) return d.g.dir.snapshot();
      const std::string aside = d.g.dir.path() + ".aside";
      fs::rename(journal, aside);
      auto tree = d.g.dir.snapshot();
      fs::rename(aside, journal);
      return tree;
    };
    auto hostile = snapshot();
    auto outsideBefore = outside.snapshot();
    TestHost t;
    GameDir::typeNewDriver(t.console);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    std::string reason = c.reason;
    if (auto at = reason.find("$OUT"); at != std::string::npos) reason.replace(at, 4, outside.path);
    EXPECT_TRUE(t.console.transcript().ends_with(refusalOf(reason))) << t.console.transcript();
    EXPECT_EQ("", treeDifference(hostile, snapshot()));
    EXPECT_EQ("", treeDifference(outsideBefore, outside.snapshot()));
    EXPECT_TRUE(t.sleeper.pauses_s.empty());
  }
}

TEST(EarlierRun, HostileJournalsAreRefusedAndNothingIsChanged) {
  // A record added to the dead run's own: with its header (this directory's), or with one from
  // elsewhere.
  auto withCar = [](std::string host, bool here) {
    return [host, here](DeadRun& d, const Outside& o) {
      auto records = d.records();
      std::string name = host;
      if (auto at = name.find("$OUT"); at != std::string::npos) name.replace(at, 4, o.path);
      records.push_back(carRecord("CARS\\x.car", name));
      d.writeJournal(here ? d.header() : sampleHeader, records);
    };
  };
  auto elsewhere = [](DeadRun& d) {
    Header h = d.header();
    h.inode += 1;
    h.path = "/home/x/game";
    return h;
  };
  const std::vector<HostileCase> cases = {
      {"it is not a journal of GRIDLOG", "another magic",
       [](DeadRun& d, const Outside&) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         j[0] = 'X';
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"its version 9 is not known", "an unknown version",
       [](DeadRun& d, const Outside&) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         j[8] = 9;
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"a record of it is damaged in both its copies", "both copies of a record damaged",
       [](DeadRun& d, const Outside&) {
         Bytes j = d.g.dir.read("gridlog.jnl");
         const std::size_t opening = encodeOpening(d.header()).size();
         const std::size_t frame = journal_format::encodeFrame(d.records()[0], 1).size();
         j[opening + 20] ^= 0x20;
         j[opening + frame + 20] ^= 0x20;
         d.g.dir.write("gridlog.jnl", j);
       }},
      {"it is larger than any journal a run writes", "a sparse journal of a terabyte",
       [](DeadRun& d, const Outside&) {
         const std::string journal = d.g.dir.path() + "/gridlog.jnl";
         setLength(journal, std::uint64_t{1} << 40);
       }},
      {"it names '$OUT/x.car', a file the run could not have changed", "an absolute name, this directory's header",
       withCar("$OUT/x.car", true)},
      {"it was written in another directory ('')", "an absolute name, a header from elsewhere",
       withCar("$OUT/x.car", false)},
      {"it names 'CARS/../race.cfg', a file the run could not have changed", "a .. name, this directory's header",
       withCar("CARS/../race.cfg", true)},
      {"it was written in another directory ('')", "a .. name, a header from elsewhere",
       withCar("CARS/../../x.car", false)},
      {"it names 'CARS/sub/x.car', a file the run could not have changed", "a car below CARS",
       withCar("CARS/sub/x.car", false)},
      {"it was written in another directory ('/home/x/game')", "settings out of the directory, from elsewhere",
       [&](DeadRun& d, const Outside& o) {
         Header h = elsewhere(d);
         h.carsDir = o.path;
         d.writeJournal(h, {carRecord(o.path + "\\x.car", o.path + "/x.car")});
       }},
      {"it was written in another directory ('/home/x/game')", "a race CFG name through .., from elsewhere",
       [&](DeadRun& d, const Outside&) {
         Header h = elsewhere(d);
         h.cfgName = "x.cfg/../../victim/any-file";
         d.writeJournal(h, {journal_format::ReplacedFile{h.cfgName,
                                                         "x.cfg/../../victim/any-file",
                                                         true,
                                                         "x.cfg/../../victim/any-file.bak",
                                                         false,
                                                         "x.cfg/../../victim/any-file.new",
                                                         {},
                                                         {},
                                                         ""}});
       }},
      {"it names a file outside this directory", "a journal of the previous release naming a file outside",
       [](DeadRun& d, const Outside& o) {
         d.g.dir.write("gridlog.jnl", v1Journal({"TRACKS", o.path, "race.cfg", 0, 0, "", false},
                                                {carRecord(o.path + "\\x.car", o.path + "/x.car")}));
       }},
      {"it names a file outside this directory", "a journal of the previous release naming a file through ..",
       [](DeadRun& d, const Outside&) {
         d.g.dir.write("gridlog.jnl", v1Journal(sampleHeader, {carRecord("CARS\\x.car", "CARS/../../x.car")}));
       }},
      {"it names 'race.cfg', a file the run could not have changed", "a race CFG file that the header does not name",
       [](DeadRun& d, const Outside&) {
         Header h = d.header();
         h.cfgName = "other.cfg";
         d.writeJournal(h, d.records());
       }},
      {"its race CFG file name 'cfg.dat' has no '.cfg' in it", "a header whose race CFG name no run takes",
       [](DeadRun& d, const Outside&) {
         auto records = d.records();
         records.push_back(journal_format::ReplacedFile{
             "cfg.dat", "cfg.dat", false, "cfg.dat.bak", false, "cfg.dat.new", {}, {}, ""});
         Header h = d.header();
         h.cfgName = "cfg.dat";
         d.writeJournal(h, records);
       }},
      {"it names 'race.cfg', a file the run could not have changed", "a temporary name no run builds",
       [](DeadRun& d, const Outside&) {
         auto replaced = [](const char* temporary) {
           return journal_format::ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", false, temporary, {}, {}, ""};
         };
         for (const char* temporary : {"race.cfg.new0", "race.cfg.new1000", "race.cfg.newx", "race.cfg.new/x"}) {
           auto records = d.records();
           records.push_back(replaced(temporary));
           EXPECT_TRUE(refusedJournalName(sampleHeader, records).has_value()) << temporary;
         }
         auto records = d.records();
         records.push_back(replaced("race.cfg.new"));
         records.push_back(replaced("race.cfg.new999"));
         EXPECT_EQ(std::nullopt, refusedJournalName(sampleHeader, records));
         records.push_back(replaced("race.cfg.new09"));
         d.writeJournal(d.header(), records);
       }},
      {"it names '../victim', a file the run could not have changed", "a kept name no run builds",
       [](DeadRun& d, const Outside&) {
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
           records.push_back(ReplacedFile{
               "race.cfg", "race.cfg", true, "race.bak", k.backupWasThere, "race.cfg.new", {}, {}, k.kept});
           EXPECT_EQ(k.refused, refusedJournalName(sampleHeader, records).has_value()) << k.kept;
         }
         auto records = d.records();
         records.push_back(
             ReplacedFile{"race.cfg", "race.cfg", true, "race.bak", true, "race.cfg.new", {}, {}, "../victim"});
         d.writeJournal(d.header(), records);
       }},
  };
  expectEachRefused(cases);
}

// The same for a journal, or a name it holds, that is a link.
TEST(EarlierRun, HostileLinksAreRefusedAndNothingIsChanged) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  expectEachRefused({
      {"it names 'TRACKS/EVIL', which is a symbolic link", "a name through a link out of the directory",
       [](DeadRun& d, const Outside& o) {
         makeSymbolicLink(o.path, d.g.dir.path() + "/TRACKS/EVIL");
         auto records = d.records();
         records.push_back(journal_format::ReplacedFile{"tracks\\evil\\evil.txt",
                                                        "TRACKS/EVIL/EVIL.TXT",
                                                        true,
                                                        "TRACKS/EVIL/EVIL.bak",
                                                        false,
                                                        "TRACKS/EVIL/EVIL.TXT.new",
                                                        {},
                                                        {},
                                                        ""});
         d.writeJournal(sampleHeader, records);
       }},
      {"it names 'CARS/car1.car', which is a symbolic link", "a car file that is a link, from elsewhere",
       [](DeadRun& d, const Outside& o) {
         fs::remove(d.g.dir.path() + "/CARS/car1.car");
         makeSymbolicLink(o.path + "/x.car", d.g.dir.path() + "/CARS/car1.car");
         d.writeJournal(sampleHeader, d.records());
       }},
      {"it is not a regular file", "a link in its place",
       [](DeadRun& d, const Outside&) {
         d.g.dir.write("elsewhere.jnl", d.dead.at("gridlog.jnl"));
         fs::remove(d.g.dir.path() + "/gridlog.jnl");
         makeSymbolicLink("elsewhere.jnl", d.g.dir.path() + "/gridlog.jnl");
       }},
  });
}

TEST(EarlierRun, AJournalThatIsAFifoIsRefusedAndNothingIsChanged) {
  if (!fifosUnavailable().empty()) GTEST_SKIP() << fifosUnavailable();
  expectEachRefused({
      {"it is not a regular file", "a FIFO in its place",
       [](DeadRun& d, const Outside&) {
         fs::remove(d.g.dir.path() + "/gridlog.jnl");
         makeFifo(d.g.dir.path() + "/gridlog.jnl");
       }},
  });
}

// A journal obeyed though not written here (a game folder copied, or unpacked from an archive,
// in the middle of a run): it names files under this directory only, and each is put back only
// where its content shows it is the file the run changed. The folder it came from is untouched.
TEST(EarlierRun, ACopiedGameFolderIsPutBackByContentAlone) {
  for (bool driverChangedACar : {false, true}) {
    SCOPED_TRACE(driverChangedACar ? "a car changed in the copy since" : "as copied");
    DeadRun d;
    const std::string copy = d.g.dir.path() + ".copy";
    fs::remove_all(copy);
    fs::copy(d.g.dir.path(), copy, fs::copy_options::recursive);
    auto original = d.g.dir.snapshot();
    // The next start in the copy; the folder it came from stays as the dead run left it.
    fs::current_path(copy);
    Bytes changed = d.dead.at("CARS/car1.car");
    if (driverChangedACar) {
      for (std::size_t i = 31; i < 63; ++i) changed[i] = 0x5A;
      std::ofstream(copy + "/CARS/car1.car", std::ios::binary)
          .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    }
    TestHost t;
    GameDir::typeNewDriver(t.console);
    EXPECT_EQ(1, runSessionToEnd(t));
    fs::current_path(d.g.dir.path());
    Tree copied = snapshotOf(copy);
    fs::remove_all(copy);
    const std::string& screen = t.console.transcript();
    TreeSnapshot expected = d.before;
    if (driverChangedACar) {
      EXPECT_NE(std::string::npos, screen.find("\nI could not put back 'CARS\\car1.car': it is no longer the file "
                                               "this run changed.\nPlease check that file.\n"))
          << screen;
      EXPECT_NE(std::string::npos, screen.find("The other game files are back as they were.\n")) << screen;
      expected["CARS/car1.car"] = changed;
      copied.erase("gridlog.jnl");
      copied.erase("gridlog.lost");
    } else {
      EXPECT_NE(std::string::npos, screen.find(everythingBack)) << screen;
    }
    EXPECT_EQ("", treeDifference(expected, copied)) << screen;
    EXPECT_EQ("", treeDifference(original, d.g.dir.snapshot()));
  }
}

// Links that a league shares (the race CFG file, the track's directory, a car file): the run
// follows them, and after a run that died the next start puts everything back, the links links
// again and the cars with their own values.
TEST(EarlierRun, LinkedOriginalsAreAllPutBack) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  GameDir plain;
  plain.write();
  const Tree fresh = plain.dir.snapshot();
  const std::string shared = plain.dir.path() + ".shared";
  auto linked = [&](GameDir& g) {
    fs::remove_all(shared);
    fs::create_directories(shared + "/OVAL");
    fs::rename(g.dir.path() + "/race.cfg", shared + "/race.cfg");
    makeSymbolicLink(shared + "/race.cfg", g.dir.path() + "/race.cfg");
    for (const auto& entry : fs::directory_iterator(g.dir.path() + "/TRACKS/OVAL")) {
      fs::rename(entry.path(), shared + "/OVAL/" + entry.path().filename().string());
    }
    fs::remove(g.dir.path() + "/TRACKS/OVAL");
    makeSymbolicLink(shared + "/OVAL", g.dir.path() + "/TRACKS/OVAL");
    fs::rename(g.dir.path() + "/CARS/car1.car", shared + "/car1.car");
    makeSymbolicLink(shared + "/car1.car", g.dir.path() + "/CARS/car1.car");
  };
  DeadRun d(false, linked, {}, shared);
  const Tree sharedBefore = {{"OVAL/", {}},
                             {"OVAL/OVAL.TXT", fresh.at("TRACKS/OVAL/OVAL.TXT")},
                             {"car1.car", fresh.at("CARS/car1.car")},
                             {"race.cfg", fresh.at("race.cfg")}};
  ASSERT_NE(sharedBefore, snapshotOf(shared)) << "the dead run left the shared files changed";
  TestHost t;
  GameDir::typeNewDriver(t.console);
  EXPECT_EQ(1, runSessionToEnd(t));
  const std::string& screen = t.console.transcript();
  EXPECT_NE(std::string::npos, screen.find(std::string(everythingBack) + noPackage)) << screen;
  EXPECT_EQ("", treeDifference(d.before, d.g.dir.snapshot())) << screen;
  EXPECT_EQ("", treeDifference(sharedBefore, snapshotOf(shared))) << screen;
  fs::remove_all(shared);
}

// During the game a car file is replaced by a link to a file outside: neither the live run's
// restore nor the next start writes through it; it is named.
TEST(EarlierRun, ACarReplacedByALinkIsNamedNotWrittenThrough) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "the run dies, the next start" : "the run's own restore");
    GameDir g;
    g.write();
    Outside outside(g.dir.path());
    auto outsideBefore = outside.snapshot();
    auto swap = [&](GameDir& game) {
      fs::remove(game.dir.path() + "/CARS/car1.car");
      makeSymbolicLink(outside.path + "/x.car", game.dir.path() + "/CARS/car1.car");
    };
    std::string screen;
    if (dies) {
      DeadRun d(false, {}, swap);
      TestHost t;
      GameDir::typeNewDriver(t.console);
      EXPECT_EQ(1, runSessionToEnd(t));
      screen = t.console.transcript();
      EXPECT_NE(std::string::npos, screen.find("The other game files are back as they were.\n")) << screen;
    } else {
      TestHost t;
      GameDir::typeNewDriver(t.console);
      t.launcher.play([&](const std::string&, const std::vector<std::string>&) { swap(g); });
      EXPECT_EQ(1, runSessionToEnd(t));
      screen = t.console.transcript();
    }
    EXPECT_NE(std::string::npos, screen.find("\nI could not put back 'CARS\\car1.car': it is no longer the file this "
                                             "run changed.\nPlease check that file.\n"))
        << screen;
    EXPECT_EQ(std::string::npos, screen.find(everythingBack)) << screen;
    EXPECT_EQ("", treeDifference(outsideBefore, outside.snapshot()));
  }
}

// The bytes offsets 31 to 62 of a car file as journal show prints them.
std::string hexOfSetupValues(const Bytes& car) {
  std::string out;
  for (std::size_t i = 31; i < 63; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", car[i]);
    if (i > 31) out += (i - 31) % 16 == 0 ? "\n" + std::string(18, ' ') : " ";
    out += two;
  }
  return out;
}

// A refused journal stays, and its records can be read: each car's own values among them.
// gridlog.lost, which the undo fills with what it gave up, reads the same way.
TEST(EarlierRun, JournalShowReadsARefusedJournalAndTheLostRecords) {
  DeadRun d;
  Header elsewhere = d.header();
  elsewhere.inode += 1;
  elsewhere.path = "/home/x/game";
  auto records = d.records();
  records.push_back(carRecord("CARS\\x.car", "/etc/x.car"));
  d.writeJournal(elsewhere, records);
  TestHost t;
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_TRUE(t.console.transcript().ends_with(refusalOf("it was written in another directory ('/home/x/game')")));
  auto shown = runRdTool({"journal", "show", "gridlog.jnl"});
  EXPECT_EQ(0, shown.status) << shown.err;
  EXPECT_NE(std::string::npos, shown.out.find("game directory  '/home/x/game'")) << shown.out;
  EXPECT_NE(std::string::npos, shown.out.find("car 'CARS\\car1.car'\n  host name       'CARS/car1.car'")) << shown.out;
  EXPECT_NE(std::string::npos, shown.out.find("  own values      " + hexOfSetupValues(d.before.at("CARS/car1.car"))))
      << shown.out;
  EXPECT_NE(std::string::npos, shown.out.find("car 'CARS\\x.car'\n  host name       '/etc/x.car'")) << shown.out;

  // A car file put in the place of the one the run changed (another file under its name) is
  // given up, its own values kept in gridlog.lost.
  d.writeJournal(d.header(), d.records());
  // Written beside it and renamed over it, so that the other file cannot take the freed inode
  // number of the one the run changed (a file system hands a freed number out again at once).
  d.g.dir.write("CARS/car2.other", d.dead.at("CARS/car2.car"));
  fs::rename(d.g.dir.path() + "/CARS/car2.other", d.g.dir.path() + "/CARS/car2.car");
  TestHost next;
  EXPECT_EQ(1, runSessionToEnd(next));
  EXPECT_NE(std::string::npos, next.console.transcript().find("written down in 'gridlog.lost'"))
      << next.console.transcript();
  auto lost = runRdTool({"journal", "show", "gridlog.lost"});
  EXPECT_EQ(0, lost.status) << lost.err;
  EXPECT_NE(std::string::npos, lost.out.find("  own values      " + hexOfSetupValues(d.before.at("CARS/car2.car"))))
      << lost.out;
  const Bytes once = d.g.dir.read("gridlog.lost");
  d.g.dir.write("gridlog.lost", [&] {
    Bytes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    return twice;
  }());
  auto again = runRdTool({"journal", "show", "gridlog.lost"});
  EXPECT_EQ(0, again.status) << again.err;
  EXPECT_EQ(lost.out + "\n" + lost.out, again.out);

  d.g.dir.write("gridlog.lost", std::string("not a journal"));
  auto bad = runRdTool({"journal", "show", "gridlog.lost"});
  EXPECT_EQ(2, bad.status);
  EXPECT_EQ("gridlog-rd: the journal at byte 0 cannot be read: it is not a journal of GRIDLOG\n", bad.err);
}

TEST(EarlierRun, ALastRecordCutShortIsDroppedAndTheRestUndone) {
  DeadRun d;
  auto records = d.records();
  records.push_back(carRecord("CARS\\car0.car", "CARS/car0.car"));  // zeros: never to be written
  Bytes torn = encodeOpening(d.header());
  Bytes frames = encodeAppend(records, 1);
  torn.insert(torn.end(), frames.begin(), frames.end() - static_cast<std::ptrdiff_t>(frames.size() / 2));
  // The last frame's first copy cut short, its second never written.
  torn.resize(torn.size() - 3);
  d.g.dir.write("gridlog.jnl", torn);
  TestHost t;
  EXPECT_EQ(1, runSessionToEnd(t));
  EXPECT_NE(std::string::npos, t.console.transcript().find(everythingBack)) << t.console.transcript();
  EXPECT_EQ(d.before, d.g.dir.snapshot());
}

// Item of the issue: a car file the game left shorter than its setup values is named, and the
// journal keeps its values, only them, for a later start.
// A run that dies while it writes an append leaves the journal cut anywhere inside it. Here the
// changes of the last append (the field's cars) were made, so its first copy was whole: every
// cut inside its second copy must still put everything back.
TEST(EarlierRun, EveryCutOfTheLastAppendsSecondCopyPutsEverythingBack) {
  DeadRun d;
  const Bytes whole = d.dead.at("gridlog.jnl");
  const auto records = d.records();
  std::size_t secondCopy = 0;
  for (auto r = records.rbegin(); r != records.rend() && std::holds_alternative<Car>(*r); ++r) {
    secondCopy += journal_format::encodeFrame(*r, 0).size();
  }
  ASSERT_GT(secondCopy, 0u);
  for (std::size_t cut = 1; cut <= secondCopy; ++cut) {
    SCOPED_TRACE("the last " + std::to_string(cut) + " bytes cut off");
    d.relay();
    d.g.dir.write("gridlog.jnl", Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut)));
    TestHost t;
    EXPECT_EQ(1, runSessionToEnd(t));
    EXPECT_NE(std::string::npos, t.console.transcript().find(everythingBack)) << t.console.transcript();
    EXPECT_EQ("", treeDifference(d.before, d.g.dir.snapshot()));
  }
}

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
  const std::uint32_t pid = ownProcessId();
  auto self = durable::processStamp(pid);
  ASSERT_TRUE(self.has_value());
  records.push_back(Launch{pid, self->startTime});
  d.writeJournal(sampleHeader, records);
  auto dead = d.g.dir.snapshot();
  // The process is named as the host shows it, its control bytes written out: a name that
  // holds an escape sequence never reaches the terminal as one. Where the host cannot rename a
  // running process (Windows), it is shown by its own name.
  std::string shownName = "GAME\\x1b[2J\\x09X";
  TestHost t;
  {
    OwnProcessName renamed("GAME\x1b[2J\tX");
    if (!renamed.renamed()) shownName = durable::processName(pid);
    EXPECT_EQ(1, runSessionToEnd(t));
  }
  EXPECT_NE(std::string::npos,
            t.console.transcript().find(formatText("\nThe game that an earlier run of GRIDLOG started is still running "
                                                   "(process %d, %s).\nGRIDLOG stops here; nothing was changed.\n",
                                                   static_cast<int>(pid), shownName.c_str())))
      << t.console.transcript();
  EXPECT_EQ(dead, d.g.dir.snapshot());

  // Once that process is gone (another start time under the same id; where the host shows no
  // start times, an id that no process holds any more), the undo goes ahead.
  records.back() = Launch{pid, self->startTime + 1};
  if (self->startTime == durable::startTimeUnknown)
    records.back() = Launch{endedProcessId(), durable::startTimeUnknown};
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
    // Where the host makes no link, or holds no name twice in other letter case, the case goes
    // without that entry.
    if (symbolicLinksUnavailable().empty()) makeSymbolicLink("elsewhere/victim", d.g.dir.path() + "/gridlog.jnl.new3");
    d.g.dir.makeDir("gridlog.jnl.new4");
    std::vector<std::string> notTheTools = {"gridlog.jnl.new0", "gridlog.jnl.newer", "gridlog.jnl.new1000"};
    if (caseTwinsUnavailable().empty()) notTheTools.emplace_back("GRIDLOG.JNL.NEW");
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
