// The game files' names: the names a run builds are exactly those a journal may hold.
#include "format/game_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "util/dos_roots.h"

namespace gridlog {
namespace {

using game_names::Settings;

// A DOS name as the host lookup may have resolved it: "/" between components, and (for a file
// that stood there already) another letter case.
std::string hostFormOf(std::string dosName, bool upper = false) {
  // The two changes are independent: "TRACKS\Oval\Oval.txt" becomes "TRACKS/Oval/Oval.txt", and
  // with upper set "TRACKS/OVAL/OVAL.TXT". Only a to z are raised, so digits and dots stay as they
  // are.
  for (char& c : dosName) {
    if (c == '\\') c = '/';
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return dosName;
}

// Turns the lookup's answer into text, so that a refusal ("none") and the wrong kind of file both
// show up as a readable mismatch in EXPECT_STREQ.
const char* whatOf(const Settings& settings, const std::string& host, const std::string& backup,
                   const std::string& temporary) {
  const auto* replaced = game_names::replacedFileOfRun(settings, host, backup, temporary);
  // The caller reads this pointer as a C string, so the characters behind each `what` must end
  // with a zero.
  return replaced == nullptr ? "none" : replaced->what.data();
}

// Takes the names from the functions that build them and hands them back to replacedFileOfRun, so
// the building and the accepting side cannot drift apart unnoticed. The kind is compared too: a
// track text taken for the race CFG file would fail.
TEST(GameNames, EveryReplacedFileNameTheRunBuildsIsOneTheJournalAccepts) {
  struct Case {
    const char* tracksDir;
    const char* trackName;
    const char* cfgName;
  };
  // The settings are relative, absolute, dotted and leading through "..". An absolute or ".." name
  // is acceptable here because the settings themselves say so; the next test refuses such names
  // under plain relative settings.
  const Case cases[] = {
      {"TRACKS", "OVAL", "RACE.CFG"},
      {"games.txt\\tracks", "Oval", "race.cfg"},  // a ".txt" before the one the tool appends
      {"/srv/game/TRACKS", "a.txt", "/srv/game/Race.Cfg"},
      {"..\\TRACKS", "OVAL", "..\\cfg.dir\\RACE.CFG"},
  };
  for (const auto& c : cases) {
    Settings settings{c.tracksDir, "CARS", c.cfgName};
    auto track = game_names::trackTextNames(c.tracksDir, c.trackName);
    auto cfg = game_names::raceCfgNames(c.cfgName);
    // The second pass stands for files found on disk in capitals: the file and its backup then
    // differ in letter case from what the settings spell, and must still be accepted.
    for (bool upper : {false, true}) {
      const std::string trackHost = hostFormOf(track.file, upper);
      const std::string cfgHost = hostFormOf(cfg.file, upper);
      // These are the ends of the numbering: 0 adds no digits (".new"), 1 is the first number
      // written out and 999 the last one accepted.
      for (int number : {0, 1, 999}) {
        SCOPED_TRACE(std::string(c.tracksDir) + " " + c.trackName + " " + std::to_string(number));
        // The temporary name is built from the host name after its case change, so its ".new"
        // stays in small letters. Raising the finished name instead would give ".NEW", which the
        // journal refuses.
        EXPECT_STREQ("trackText",
                     whatOf(settings, trackHost, hostFormOf(track.backup, upper), temporaryNameFor(trackHost, number)));
        EXPECT_STREQ("raceCfg",
                     whatOf(settings, cfgHost, hostFormOf(cfg.backup, upper), temporaryNameFor(cfgHost, number)));
      }
    }
  }
}

// The three names are judged together: a row is refused as soon as one of them does not belong
// with the others or with the settings. The first row is the control that must be accepted, which
// shows that the refusals do not come from unusable settings.
TEST(GameNames, TheJournalRefusesEveryNameNoRunBuilds) {
  const Settings settings{"TRACKS", "CARS", "RACE.CFG"};
  // `why` is more than a message: its text also picks out the control row in the loop below.
  struct Case {
    const char* why;
    const char* host;
    const char* backup;
    const char* temporary;
  };
  const Case cases[] = {
      {"the run's own names", "TRACKS/OVAL/OVAL.txt", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.txt.new"},
      {"a backup of another track", "TRACKS/OVAL/OVAL.txt", "TRACKS/OVAL/RING.bak", "TRACKS/OVAL/OVAL.txt.new"},
      {"a backup in another directory", "TRACKS/OVAL/OVAL.txt", "TRACKS/OVAL.bak", "TRACKS/OVAL/OVAL.txt.new"},
      {"a text of another name", "TRACKS/OVAL/RING.txt", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/RING.txt.new"},
      {"a track below the track", "TRACKS/OVAL/X/OVAL.txt", "TRACKS/OVAL/X/OVAL.bak", "TRACKS/OVAL/X/OVAL.txt.new"},
      {"out through ..", "TRACKS/../OVAL.txt", "TRACKS/../OVAL.bak", "TRACKS/../OVAL.txt.new"},
      {"an absolute track text", "/TRACKS/OVAL/OVAL.txt", "/TRACKS/OVAL/OVAL.bak", "/TRACKS/OVAL/OVAL.txt.new"},
      {"a temporary name numbered 0", "TRACKS/OVAL/OVAL.txt", "TRACKS/OVAL/OVAL.bak", "TRACKS/OVAL/OVAL.txt.new0"},
      {"a temporary name numbered 01", "RACE.CFG", "race.bak", "RACE.CFG.new01"},
      {"a temporary name numbered 1000", "RACE.CFG", "race.bak", "RACE.CFG.new1000"},
      {"a temporary name of another file", "RACE.CFG", "race.bak", "race.bak.new"},
      {"a temporary name in another case", "RACE.CFG", "race.bak", "RACE.CFG.NEW"},
      {"the race CFG file's backup elsewhere", "RACE.CFG", "TRACKS/race.bak", "RACE.CFG.new"},
      {"another race CFG file", "OTHER.CFG", "other.bak", "OTHER.CFG.new"},
      {"the race CFG file in another directory", "TRACKS/RACE.CFG", "TRACKS/race.bak", "TRACKS/RACE.CFG.new"},
  };
  for (const auto& c : cases) {
    // Compared as std::string because two const char pointers would compare addresses. The text
    // must stay equal to the first row's `why`; otherwise that row would be expected to be
    // refused.
    const bool theRuns = std::string(c.why) == "the run's own names";
    EXPECT_EQ(theRuns, game_names::replacedFileOfRun(settings, c.host, c.backup, c.temporary) != nullptr) << c.why;
  }
  // A header whose race CFG name holds no ".cfg" was never a run's: its file has no backup name.
  EXPECT_EQ(nullptr,
            game_names::replacedFileOfRun({"TRACKS", "CARS", "RACE.DAT"}, "RACE.DAT", "race.dat.bak", "RACE.DAT.new"));
}

TEST(GameNames, OnlyTheTrackTextsDirectoryIsNamedByTheEvent) {
  std::set<std::string> named;
  for (const auto& replaced : game_names::replacedGameFiles()) {
    // Entries are gathered by their `what` and compared as a whole set, so a flag missing from the
    // track text fails just as a flag set on another entry does.
    if (replaced.directoryNamedByEvent) named.insert(std::string(replaced.what));
  }
  EXPECT_EQ((std::set<std::string>{"trackText"}), named);
}

TEST(GameNames, TheTrackTextBackupIsCutAtTheLastTxt) {
  struct Case {
    const char* backup;
    const char* tracksDir;
    const char* trackName;
  };
  // The first ".txt" of the path would put the backup of games.txt\tracks\OVAL\OVAL.txt at
  // games.bak, outside the tracks directory.
  const Case cases[] = {
      {"games.txt\\tracks\\OVAL\\OVAL.bak", "games.txt\\tracks", "OVAL"},
      {"T\\a.txt\\a.txt.bak", "T", "a.txt"},
      {"T\\OVAL.TXT\\OVAL.TXT.bak", "T", "OVAL.TXT"},
  };
  // For "T" and "a.txt" the text file is T\a.txt\a.txt.txt. Cutting at the last ".txt" drops only
  // the appended one and gives T\a.txt\a.txt.bak, leaving the directory and the track's own name
  // whole.
  for (const auto& c : cases) EXPECT_EQ(c.backup, game_names::trackTextNames(c.tracksDir, c.trackName).backup);
}

TEST(GameNames, TheKeptOriginalTakesTheBackupsNameWithOld) {
  struct Case {
    const char* expected;
    const char* backup;
    int number;
  };
  // Number 0 adds no digits. Only the final ".bak" gives way, in either letter case, so the
  // directory games.bak keeps its name, and the part before it keeps its case: "RACE.BAK" with 999
  // gives "RACE.old999".
  const Case cases[] = {
      {"TRACKS/OVAL/OVAL.old", "TRACKS/OVAL/OVAL.bak", 0},
      {"TRACKS/OVAL/OVAL.old1", "TRACKS/OVAL/OVAL.bak", 1},
      {"race.old", "race.bak", 0},
      {"RACE.old999", "RACE.BAK", 999},  // the backup as the driver's own file stands there
      {"games.bak/race.old", "games.bak/race.bak", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, game_names::keptOriginalNameFor(c.backup, c.number)) << c.backup;
    // Each built name is also put to the check that recognizes it; a builder changed without its
    // check fails here.
    EXPECT_TRUE(game_names::isKeptOriginalNameFor(c.expected, c.backup)) << c.expected;
  }
  struct Refused {
    const char* name;
    const char* backup;
  };
  // Refused are the numbers 0, 1000 and 01, the backup's own name, a base in another letter case,
  // another base, a backup without ".bak" and a name in another directory. Unlike the backup's
  // extension, the kept original's base is matched case for case.
  const Refused refused[] = {
      {"race.old0", "race.bak"}, {"race.old1000", "race.bak"}, {"race.old01", "race.bak"}, {"race.bak", "race.bak"},
      {"RACE.old", "race.bak"},  {"other.old", "race.bak"},    {"race.old", "race.cfg"},   {"x/race.old", "race.bak"},
  };
  for (const auto& r : refused) EXPECT_FALSE(game_names::isKeptOriginalNameFor(r.name, r.backup)) << r.name;
}

TEST(GameNames, TheFirstFreeNameIsTakenAndAllTakenGivesTheFirst) {
  std::set<std::string> taken = {"race.old", "race.old1", "RACE.CFG.new"};
  // The search knows nothing of the disk: it asks this predicate about whole candidate names,
  // which lets the test play a directory with a plain set.
  auto isTaken = [&taken](const std::string& name) { return taken.count(name) > 0; };
  // "race.old" and "race.old1" are taken, so the search passes numbers 0 and 1 and stops at 2.
  EXPECT_EQ("race.old2", game_names::freeKeptOriginalNameFor("race.bak", isTaken));
  EXPECT_EQ("RACE.CFG.new1", freeTemporaryNameFor("RACE.CFG", isTaken));
  EXPECT_EQ("OVAL.old", game_names::freeKeptOriginalNameFor("OVAL.bak", isTaken));
  // Every name taken: the first, whose exclusive create then fails and replaces nothing.
  auto all = [](const std::string&) { return true; };
  EXPECT_EQ("race.old", game_names::freeKeptOriginalNameFor("race.bak", all));
  // The shared search behaves the same for a caller that passes its own base and suffix function:
  // with everything taken it ends and returns the unnumbered name.
  EXPECT_EQ("lapbook.new", firstFreeNumberedName(game_names::parametersTemporaryBase, temporarySuffix, all));
}

TEST(GameNames, TheToolsOwnFilesTemporaryNames) {
  EXPECT_EQ("lapbook.new", game_names::parametersTemporaryName());
  EXPECT_EQ("lapbook.new1", game_names::parametersTemporaryName(1));
  EXPECT_EQ("gridlog.jnl.new", game_names::journalTemporaryName());
  EXPECT_EQ("gridlog.jnl.new999", game_names::journalTemporaryName(999));
  // Two separate flags, because a name may belong to neither file; no row belongs to both.
  struct Case {
    bool parameters;
    bool journal;
    const char* name;
  };
  // The parameters file's temporary name is built on "lapbook" without its ".ini", so
  // "lapbook.ini.new" is foreign, while the journal's keeps the whole "gridlog.jnl". Capitals, a
  // written 0, a number above 999 and anything but digits after ".new" are refused.
  const Case cases[] = {
      {true, false, "lapbook.new"},       {true, false, "lapbook.new12"},      {false, false, "lapbook.ini.new"},
      {false, false, "lapbook.new0"},     {false, false, "LAPBOOK.NEW"},       {false, true, "gridlog.jnl.new"},
      {false, true, "gridlog.jnl.new7"},  {false, false, "gridlog.jnl"},       {false, false, "gridlog.jnl.new1000"},
      {false, false, "gridlog.jnl.newx"}, {false, false, "gridlog.jnl.new-1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.parameters, game_names::isParametersTemporaryName(c.name)) << c.name;
    EXPECT_EQ(c.journal, game_names::isJournalTemporaryName(c.name)) << c.name;
  }
}

TEST(GameNames, ResultsFileAndPackage) {
  struct Case {
    const char* results;
    const char* initials;
    char session;
    const char* race;
    char division;
  };
  // The longest form is three initials, session letter, two race digits, division letter and the
  // 5: "xyzq12l5" is exactly 8 characters, so the fourth initial of "xyzw" has to go. A single
  // initial is not padded.
  const Case cases[] = {
      {"abcr07g5.stn", "abc", 'r', "07", 'g'},
      {"xyzq12l5.stn", "xyzw", 'q', "12", 'l'},  // only three initials fit the 8.3 name
      {"ar01g5.stn", "a", 'r', "01", 'g'},
  };
  for (const auto& c : cases) {
    const std::string results = game_names::resultsFileName(c.initials, c.session, c.race, c.division);
    EXPECT_EQ(c.results, results);
    const std::string package = game_names::packageNameFor(results);
    // The 4 is the length of ".stn": "abcr07g5.stn" keeps its first 8 characters and gains ".res".
    EXPECT_EQ(results.substr(0, results.size() - 4) + ".res", package);
    EXPECT_TRUE(game_names::isPackageName(package)) << package;
  }
  struct Shape {
    bool package;
    const char* host;
  };
  const Shape shapes[] = {
      {true, "abcr07g5.res"}, {true, "ABCR07G5.RES"},  {false, ".res"},        {false, "abcr07g5.stn"},
      {false, "x/abc.res"},   {false, "/tmp/abc.res"}, {false, "abc.res.new"},
  };
  // A package name needs something before ".res", takes the extension in either letter case and
  // may hold no directory.
  for (const auto& s : shapes) EXPECT_EQ(s.package, game_names::isPackageName(s.host)) << s.host;
  // gridlog-rd finds a season's packages by the extension alone, and extracts beside the base.
  const Shape extensions[] = {{true, "abcr07g5.res"}, {true, "x.RES"}, {false, ".res"}, {false, "a.res.new"}};
  for (const auto& e : extensions) EXPECT_EQ(e.package, game_names::hasPackageExtension(e.host)) << e.host;
  // The argument is a base without an extension; each function appends its own and leaves the
  // directory in front alone.
  EXPECT_EQ("out/abcr07g5.stn", game_names::extractedResultsName("out/abcr07g5"));
  EXPECT_EQ("out/abcr07g5.cfg", game_names::extractedRaceCfgName("out/abcr07g5"));
}

TEST(GameNames, CarFilesStandDirectlyInCarsDir) {
  // The setting is spelled with "\" and the host names below with "/", so the comparison has to
  // treat the two as one separator.
  const Settings settings{"TRACKS", "Game\\CARS", "RACE.CFG"};
  struct Case {
    bool ofRun;
    const char* host;
  };
  const Case cases[] = {
      {true, "Game/CARS/car1.car"}, {true, "GAME/cars/CAR1.CAR"},   {false, "Game/CARS/sub/car1.car"},
      {false, "Game/car1.car"},     {false, "/Game/CARS/car1.car"}, {false, "Game/CARS/../x.car"},
      {false, "Game/CARS"},
  };
  // Exactly one component may follow the cars directory, in any letter case. The directory itself,
  // a file in a subdirectory, a path through ".." and an absolute path under a relative setting
  // are refused.
  for (const auto& c : cases) EXPECT_EQ(c.ofRun, game_names::isCarFileOfRun(settings, c.host)) << c.host;
}

// Settings rooted at the drive's root ("\NASCAR2\CARS") or at a share ("\\server\share\CARS"):
// on Windows the lookup builds absolute host paths for them ("/NASCAR2/CARS/car1.car",
// "//server/share/CARS/car1.car"), on POSIX relative ones. The journal accepts what its own
// host's run builds and nothing at another root.
TEST(GameNames, RootedSettingsAreReadByTheHostsRule) {
  // `posix` and `windows` hold the expected answer for each host. Both are false where the name is
  // wrong everywhere, and both true where the root is read alike, as with "/NASCAR2/CARS" or a
  // drive letter.
  struct Case {
    const char* dir;
    const char* host;
    bool posix;
    bool windows;
  };
  const Case cases[] = {
      {"\\NASCAR2\\CARS", "/NASCAR2/CARS/car1.car", false, true},
      {"\\NASCAR2\\CARS", "/nascar2/cars/CAR1.CAR", false, true},
      {"\\NASCAR2\\CARS", "NASCAR2/CARS/car1.car", true, false},
      {"\\NASCAR2\\CARS", "//NASCAR2/CARS/car1.car", false, false},  // a share, not the drive's root
      {"\\NASCAR2\\CARS", "C:/NASCAR2/CARS/car1.car", false, false},
      {"\\NASCAR2\\CARS", "/NASCAR2/car1.car", false, false},
      {"\\NASCAR2\\CARS", "/NASCAR2/CARS/../x.car", false, false},
      {"\\NASCAR2\\CARS", "/NASCAR2/CARS/sub/car1.car", false, false},
      {"/NASCAR2/CARS", "/NASCAR2/CARS/car1.car", true, true},
      {"\\\\server\\share\\CARS", "//server/share/CARS/car1.car", false, true},
      {"\\\\server\\share\\CARS", "//SERVER/Share/cars/CAR1.CAR", false, true},
      {"\\\\server\\share\\CARS", "server/share/CARS/car1.car", true, false},
      {"\\\\server\\share\\CARS", "/server/share/CARS/car1.car", false, false},  // the drive's root
      {"\\\\server\\share\\CARS", "//server/other/CARS/car1.car", false, false},
      {"\\\\server\\share\\CARS", "//other/share/CARS/car1.car", false, false},
      {"\\\\server\\share\\CARS", "//server/share/car1.car", false, false},
      {"\\\\server\\share\\CARS", "//server/share/CARS/../../x/car1.car", false, false},
      {"C:\\NASCAR2\\CARS", "C:/NASCAR2/CARS/car1.car", true, true},
      {"C:\\NASCAR2\\CARS", "c:/nascar2/CARS/car1.car", true, true},
      {"C:\\NASCAR2\\CARS", "D:/NASCAR2/CARS/car1.car", false, false},
      {"C:\\NASCAR2\\CARS", "/NASCAR2/CARS/car1.car", false, false},
  };
  // Fixed when compiling, so a build checks just one of the two columns. A changed row is proven
  // only after the tests have run on both kinds of host.
  constexpr bool windows = dos_roots::thisHost == dos_roots::Host::windows;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " " + c.host);
    EXPECT_EQ(windows ? c.windows : c.posix, game_names::isCarFileOfRun({"TRACKS", c.dir, "RACE.CFG"}, c.host));
  }
  // The replaced files under such settings: the track text, its backup and its temporary file
  // under a rooted tracksDir, the race CFG file on a share.
  const Settings rooted{"\\NASCAR2\\TRACKS", "CARS", "\\\\server\\share\\RACE.CFG"};
  struct Replaced {
    const char* host;
    const char* backup;
    const char* posix;
    const char* windows;
  };
  // The file and its backup must share one root: "/NASCAR2" paired with "NASCAR2" or "//NASCAR2"
  // gives "none" on both hosts, although one of the names alone would be acceptable.
  const Replaced replaced[] = {
      {"/NASCAR2/TRACKS/OVAL/OVAL.txt", "/NASCAR2/TRACKS/OVAL/OVAL.bak", "none", "trackText"},
      {"NASCAR2/TRACKS/OVAL/OVAL.txt", "NASCAR2/TRACKS/OVAL/OVAL.bak", "trackText", "none"},
      {"/NASCAR2/TRACKS/OVAL/OVAL.txt", "NASCAR2/TRACKS/OVAL/OVAL.bak", "none", "none"},
      {"/NASCAR2/TRACKS/OVAL/OVAL.txt", "//NASCAR2/TRACKS/OVAL/OVAL.bak", "none", "none"},
      {"//server/share/RACE.CFG", "//server/share/race.bak", "none", "raceCfg"},
      {"server/share/RACE.CFG", "server/share/race.bak", "raceCfg", "none"},
      {"//server/share/RACE.CFG", "/server/share/race.bak", "none", "none"},
      {"/server/share/RACE.CFG", "/server/share/race.bak", "none", "none"},
  };
  for (const auto& r : replaced) {
    SCOPED_TRACE(std::string(r.host) + " " + r.backup);
    // The temporary name is derived from the row's own host name and so always fits it; what
    // decides the row is the root of the file and of its backup.
    EXPECT_STREQ(windows ? r.windows : r.posix, whatOf(rooted, r.host, r.backup, temporaryNameFor(r.host)));
  }
}

TEST(GameNames, TheRaceCfgAndFieldListMarkersInAnyLetterCase) {
  struct Case {
    bool cfg;
    bool list;
    const char* name;
  };
  // The two markers do not exclude each other: "a.cfg.lst" counts as both, since ".cfg" is found
  // before the end of the name too. Code that must choose between them has to settle which check
  // comes first.
  const Case cases[] = {
      {true, false, "RACE.CFG"}, {true, false, "race.Cfg"}, {false, false, "RACE.CF"},
      {false, true, "GN.LST"},   {false, true, "late.lSt"}, {true, true, "a.cfg.lst"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cfg, game_names::isRaceCfgName(c.name)) << c.name;
    EXPECT_EQ(c.list, game_names::isFieldListName(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace gridlog
