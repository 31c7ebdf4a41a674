// The file layer on real directories, on both hosts: DOS names found without case, the
// listings a phase keeps, the no-replace rename, the DOS read-only attribute, identities, the
// text mode of the parameters file and a link never written through. The links and hard links
// are the host's (testing/host_entries.h); where the host makes no symbolic link (Wine), the
// cases that need one skip and say so. What only POSIX has (names that differ only in case,
// permission bits, bytes that are not a DOS name) is in files_posix_test.cpp; what only Windows
// has (code page 437 on disk, a drive), in tests/windows/files_win32_test.cpp.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/fault_injection.h"
#include "testing/host_entries.h"
#include "testing/temp_dir.h"
#include "testing/test_host.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const TempDir& dir, const std::string& relative = ".") {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / relative)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A game directory as a driver's install might have it: names in every case.
void layOutMixedCaseTree(const TempDir& dir) {
  dir.write("RACE.CFG", std::string("upper"));
  dir.write("TRACKS/OVAL/OVAL.TXT", std::string("text"));
  dir.write("Cars/GN.lst", std::string("list"));
}

TEST(Files, DosNamesResolveComponentByComponent) {
  TempDir dir;
  layOutMixedCaseTree(dir);
  struct Case {
    std::string expected;
    std::string dosName;
  };
  const Case cases[] = {
      {"RACE.CFG", "RACE.CFG"},
      {"RACE.CFG", "race.cfg"},  // any case finds the name as it stands on disk
      {"RACE.CFG", "rAcE.CfG"},
      {"TRACKS/OVAL/OVAL.TXT", "tracks\\oval\\oval.txt"},
      {"TRACKS/OVAL/OVAL.TXT", "tracks/oval/oval.txt"},  // both separators
      {"TRACKS/OVAL/OVAL.TXT", "Tracks\\OVAL/Oval.Txt"},
      {"Cars/GN.lst", "CARS\\gn.lst"},
      {"Cars/GN.LST2", "CARS\\GN.LST2"},                   // a new name in a found directory
      {"TRACKS/OVAL/oval.bak", "tracks\\oval\\oval.bak"},  // a new file keeps the case it was given
      {"TRACKS/NewTrack/NewTrack.TXT", "tracks\\NewTrack\\NewTrack.TXT"},
      {"TRACKS/../RACE.CFG", "tracks\\..\\race.cfg"},  // ".." keeps its meaning
      {"./TRACKS", ".\\tracks"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, files::resolveDosPath(c.dosName, FreshListings())) << c.dosName;
}

TEST(Files, AbsoluteNamesResolveFromTheRoot) {
  TempDir dir;
  layOutMixedCaseTree(dir);
  // The root as the host writes it, then each component as it stands on disk.
  const std::string resolved = files::resolveDosPath(dir.path() + "\\tracks\\oval\\oval.txt", FreshListings());
  const std::string found = "/TRACKS/OVAL/OVAL.TXT";
  ASSERT_GT(resolved.size(), found.size());
  EXPECT_EQ(found, resolved.substr(resolved.size() - found.size()));
  EXPECT_EQ(files::identityOf("TRACKS/OVAL/OVAL.TXT"), files::identityOf(resolved));
  EXPECT_TRUE(files::exists(dir.path() + "/tracks/OVAL", FreshListings()));
}

TEST(Files, ListingsAreReadAfreshForEveryLookup) {
  TempDir dir;
  EXPECT_EQ("abcr07g5.stn", files::resolveDosPath("abcr07g5.stn", FreshListings()));
  // The game saves its results in capitals while the tool waits.
  dir.write("ABCR07G5.STN", std::string("results"));
  EXPECT_EQ("ABCR07G5.STN", files::resolveDosPath("abcr07g5.stn", FreshListings()));
  EXPECT_TRUE(files::exists("abcr07g5.stn", FreshListings()));
}

TEST(Files, AKeptListingFollowsTheToolsOwnChanges) {
  TempDir dir;
  dir.write("CARS/CAR01.CAR", std::string("car 1"));
  dir.write("RACE.CFG", std::string("cfg"));
  files::KeptListings kept;
  EXPECT_EQ("CARS/CAR01.CAR", files::resolveDosPath("cars\\car01.car", kept));
  // Created, renamed and deleted by the tool while the listings are kept: every lookup sees it.
  auto created = files::File::create("CARS\\Car02.car", kept);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->close());
  EXPECT_EQ("CARS/Car02.car", files::resolveDosPath("cars\\car02.car", kept));
  EXPECT_EQ(files::RenameOutcome::renamed, files::renameFile("cars\\car01.car", "cars\\car01.bak", kept));
  EXPECT_EQ("CARS/car01.car", files::resolveDosPath("cars\\car01.car", kept));
  EXPECT_EQ("CARS/car01.bak", files::resolveDosPath("CARS\\CAR01.BAK", kept));
  EXPECT_TRUE(files::File::openReadWrite("CARS\\CAR01.BAK", kept));
  EXPECT_FALSE(files::File::openReadWrite("cars\\car01.car", kept));
  EXPECT_TRUE(files::removeFile("cars\\car02.car", kept));
  EXPECT_FALSE(files::exists("CARS\\CAR02.CAR", kept));
  // The same directory spelled another way shares the listing and its changes.
  EXPECT_EQ(files::RenameOutcome::renamed, files::renameFile("race.cfg", "./Race.bak", kept));
  EXPECT_EQ("Race.bak", files::resolveDosPath("RACE.BAK", kept));
  EXPECT_EQ("./Race.bak", files::resolveDosPath(".\\race.bak", kept));
  EXPECT_FALSE(files::exists("race.cfg", kept));
}

TEST(Files, KeptListingsEndWithTheirScope) {
  TempDir dir;
  dir.makeDir("CARS");
  {
    files::KeptListings kept;
    EXPECT_FALSE(files::exists("cars\\car01.car", kept));
  }
  // The game saves a file between the tool's phases: a lookup after the phase sees it.
  dir.write("CARS/CAR01.CAR", std::string("car 1"));
  files::KeptListings nextPhase;
  EXPECT_TRUE(files::exists("cars\\car01.car", nextPhase));
  EXPECT_TRUE(files::File::openReadWrite("cars\\car01.car", nextPhase));
}

TEST(Files, TheLengthFollowsWhatTheFileWrites) {
  TempDir dir;
  dir.write("race.cfg", std::string("12345"));
  auto file = files::File::openReadWrite("RACE.CFG", FreshListings());
  ASSERT_TRUE(file);
  EXPECT_EQ(std::optional<std::uint64_t>(5), file->length());
  ASSERT_TRUE(file->seek(5));
  const std::vector<std::uint8_t> more = {'6', '7'};
  ASSERT_TRUE(file->write(more));
  EXPECT_EQ(std::optional<std::uint64_t>(7), file->length());
}

TEST(Files, CreatedFilesTakeTheNameAsGivenInsideExistingDirectories) {
  TempDir dir;
  layOutMixedCaseTree(dir);
  auto file = files::File::create("tracks\\oval\\Oval.New", FreshListings());
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->close());
  EXPECT_EQ((std::set<std::string>{"OVAL.TXT", "Oval.New"}), namesIn(dir, "TRACKS/OVAL"));
  // Creating it again by another case truncates the same file, it makes no second one.
  file = files::File::create("TRACKS\\OVAL\\OVAL.NEW", FreshListings());
  ASSERT_TRUE(file);
  EXPECT_EQ((std::set<std::string>{"OVAL.TXT", "Oval.New"}), namesIn(dir, "TRACKS/OVAL"));
}

TEST(Files, ExistenceAndDirectories) {
  TempDir dir;
  layOutMixedCaseTree(dir);
  struct Case {
    bool exists;
    bool isDirectory;
    std::string dosName;
  };
  const Case cases[] = {
      {true, false, "race.cfg"},
      {true, false, "tracks\\oval\\oval.txt"},
      {true, true, "tracks"},  // true for a directory as well
      {true, true, "TRACKS\\Oval"},
      {true, true, "."},
      {false, false, "missing.cfg"},
      {false, false, "tracks\\missing\\oval.txt"},
      {false, false, "race.cfg\\inside"},  // a file is no directory
      {false, false, "C:\\race.cfg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.exists, files::exists(c.dosName, FreshListings())) << c.dosName;
    EXPECT_EQ(c.isDirectory, files::isDirectory(c.dosName, FreshListings())) << c.dosName;
  }
}

TEST(Files, RemoveDeletesFilesOnly) {
  TempDir dir;
  dir.write("OLD.STN", std::string("results"));
  dir.makeDir("TRACKS");
  EXPECT_TRUE(files::removeFile("old.stn", FreshListings()));
  EXPECT_FALSE(dir.exists("OLD.STN"));
  EXPECT_FALSE(files::removeFile("old.stn", FreshListings()));
  EXPECT_FALSE(files::removeFile("tracks", FreshListings()));
  EXPECT_TRUE(dir.exists("TRACKS"));
}

TEST(Files, RenameNeverReplaces) {
  struct Case {
    files::RenameOutcome expected;
    std::string from;
    std::string to;
    std::set<std::string> namesAfter;
  };
  using files::RenameOutcome;
  const Case cases[] = {
      {RenameOutcome::renamed, "race.cfg", "race.bak", {"race.bak", "Oval.bak"}},
      {RenameOutcome::renamed, "RACE.CFG", "RACE.BAK", {"RACE.BAK", "Oval.bak"}},  // the source by any case
      {RenameOutcome::targetExists, "race.cfg", "Oval.bak", {"race.cfg", "Oval.bak"}},
      {RenameOutcome::targetExists, "race.cfg", "OVAL.BAK", {"race.cfg", "Oval.bak"}},  // the same name on DOS
      {RenameOutcome::sourceMissing, "nothere.cfg", "race.bak", {"race.cfg", "Oval.bak"}},
      {RenameOutcome::sourceMissing, "nothere.cfg", "oval.bak", {"race.cfg", "Oval.bak"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("race.cfg", std::string("race settings"));
    dir.write("Oval.bak", std::string("older backup"));
    EXPECT_EQ(c.expected, files::renameFile(c.from, c.to, FreshListings())) << c.from << " -> " << c.to;
    EXPECT_EQ(c.namesAfter, namesIn(dir)) << c.from << " -> " << c.to;
    EXPECT_EQ("older backup", textOf(dir.read("Oval.bak")));  // never replaced
  }
}

TEST(Files, RenameKeepsTheBytesAndCreatesTheNewNameAsGiven) {
  TempDir dir;
  dir.write("TRACKS/OVAL/OVAL.TXT", std::string("the driver's text"));
  EXPECT_EQ(files::RenameOutcome::renamed,
            files::renameFile("tracks\\oval\\oval.txt", "tracks\\oval\\oval.bak", FreshListings()));
  EXPECT_EQ((std::set<std::string>{"oval.bak"}), namesIn(dir, "TRACKS/OVAL"));
  EXPECT_EQ("the driver's text", textOf(dir.read("TRACKS/OVAL/oval.bak")));
}

TEST(Files, RenameHostFileGivesBackTheExactHostName) {
  TempDir dir;
  dir.write("TRACKS/OVAL/oval.bak", std::string("the driver's text"));
  EXPECT_EQ(files::RenameOutcome::renamed,
            files::renameHostFile(files::resolveDosPath("tracks\\oval\\OVAL.BAK", FreshListings()),
                                  "TRACKS/OVAL/OVAL.TXT", FreshListings()));
  EXPECT_EQ((std::set<std::string>{"OVAL.TXT"}), namesIn(dir, "TRACKS/OVAL"));
  EXPECT_EQ("the driver's text", textOf(dir.read("TRACKS/OVAL/OVAL.TXT")));

  EXPECT_EQ(files::RenameOutcome::sourceMissing,
            files::renameHostFile(files::resolveDosPath("tracks\\oval\\oval.bak", FreshListings()), "TRACKS/OVAL/X.TXT",
                                  FreshListings()));
  EXPECT_EQ((std::set<std::string>{"OVAL.TXT"}), namesIn(dir, "TRACKS/OVAL"));
}

TEST(Files, RenameHostFileNeverReplacesEitherByAnyCase) {
  const std::string targets[] = {"TRACKS/OVAL/OVAL.TXT", "TRACKS/OVAL/oval.txt"};
  for (const auto& target : targets) {
    TempDir dir;
    dir.write("TRACKS/OVAL/OVAL.TXT", std::string("the event's text"));
    dir.write("TRACKS/OVAL/OVAL.bak", std::string("the driver's text"));
    EXPECT_EQ(files::RenameOutcome::targetExists,
              files::renameHostFile(files::resolveDosPath("tracks\\oval\\oval.bak", FreshListings()), target,
                                    FreshListings()))
        << target;
    EXPECT_EQ((std::set<std::string>{"OVAL.TXT", "OVAL.bak"}), namesIn(dir, "TRACKS/OVAL")) << target;
    EXPECT_EQ("the event's text", textOf(dir.read("TRACKS/OVAL/OVAL.TXT")));
  }
}

// The DOS read-only attribute (no write permission bit at all on POSIX, the attribute itself
// on Windows): the file opens for reading only, and nothing replaces or cuts it.
TEST(Files, AReadOnlyFileOpensForReadingOnly) {
  TempDir dir;
  dir.write("RACE.CFG", std::string("cfg"));
  dir.write("new.cfg", std::string("new"));
  dir.makeReadOnly("RACE.CFG");
  EXPECT_TRUE(files::isReadOnlyHostFile("RACE.CFG"));
  EXPECT_FALSE(files::isReadOnlyHostFile("new.cfg"));
  EXPECT_FALSE(files::isReadOnlyHostFile("missing.cfg"));
  EXPECT_FALSE(files::File::openReadWrite("race.cfg", FreshListings()));
  EXPECT_FALSE(files::File::openHostReadWrite("RACE.CFG", FreshListings()));
  EXPECT_FALSE(files::File::create("race.cfg", FreshListings()));
  EXPECT_FALSE(files::replaceHostFile("new.cfg", "RACE.CFG", FreshListings()));
  EXPECT_EQ("cfg", textOf(dir.read("RACE.CFG")));
  EXPECT_EQ("new", textOf(dir.read("new.cfg")));
  auto readable = files::File::openReadOnly("race.cfg", FreshListings());
  ASSERT_TRUE(readable);
  std::vector<std::uint8_t> got(8);
  EXPECT_EQ(std::optional<std::size_t>(3), readable->read(got));
  readable.reset();
  // The tool removes a file that the run made even where it became read-only.
  EXPECT_TRUE(files::removeHostFile("RACE.CFG", FreshListings()));
  EXPECT_FALSE(dir.exists("RACE.CFG"));
}

TEST(Files, OpeningRefusesMissingFilesAndDirectories) {
  TempDir dir;
  dir.makeDir("CARS");
  EXPECT_FALSE(files::File::openReadWrite("missing.car", FreshListings()));
  EXPECT_FALSE(files::File::openReadOnly("missing.car", FreshListings()));
  EXPECT_FALSE(files::File::openReadWrite("cars", FreshListings()));
  EXPECT_FALSE(files::File::openReadOnly("cars", FreshListings()));
  EXPECT_FALSE(files::File::create("cars", FreshListings()));
  EXPECT_FALSE(files::File::openReadOnly(".", FreshListings()));
  EXPECT_TRUE(dir.exists("CARS"));
}

TEST(Files, OpenFilesReadWriteSeekAndTellTheirIdentity) {
  TempDir dir;
  dir.write("car1.car", std::string(63, 'x'));
  dir.write("car2.car", std::string(63, 'y'));
  files::KeptListings kept;
  auto one = files::File::openReadWrite("CAR1.CAR", kept);
  ASSERT_TRUE(one);
  EXPECT_EQ(std::optional<std::uint64_t>(63), one->length());
  ASSERT_TRUE(one->seek(31));
  const std::vector<std::uint8_t> setup = {'S', 'E', 'T', 'U', 'P'};
  EXPECT_TRUE(one->write(setup) && one->sync());
  EXPECT_EQ(std::optional<std::uint64_t>(63), one->length());
  ASSERT_TRUE(one->seek(29));
  std::vector<std::uint8_t> got(9);
  EXPECT_EQ(std::optional<std::size_t>(9), one->read(got));
  EXPECT_EQ("xxSETUPxx", textOf(got));
  // The same file by another name (a hard link) has the same identity; another file another.
  // (Made behind the kept listing's back: a fresh one sees it, the phase's does not.)
  makeHardLink("car1.car", "same.car");
  EXPECT_FALSE(files::exists("same.car", kept));
  auto same = files::File::openReadOnly("same.car", FreshListings());
  auto two = files::File::openReadOnly("car2.car", FreshListings());
  ASSERT_TRUE(same && two);
  EXPECT_EQ(one->id(), same->id());
  EXPECT_NE(one->id(), two->id());
  EXPECT_EQ(files::identityOf("car1.car"), one->id());
  EXPECT_NE(0U, one->id()->inode);
  EXPECT_EQ(std::nullopt, files::identityOf("missing.car"));
  EXPECT_TRUE(one->close());
  EXPECT_FALSE(one->close());
  // Create cuts an existing file of any case: the same file, under its name as it stands.
  const auto before = files::identityOf("car2.car");
  two.reset();
  auto cut = files::File::create("CAR2.CAR", kept);
  ASSERT_TRUE(cut);
  EXPECT_EQ("car2.car", cut->hostPath());
  EXPECT_EQ(std::optional<std::uint64_t>(0), cut->length());
  EXPECT_EQ(before, cut->id());
  // A new host file fails on anything under its name.
  EXPECT_FALSE(files::File::createNewHost("car2.car", kept));
  EXPECT_FALSE(files::File::createNewHost(".", kept));
  EXPECT_EQ(files::HostFileKind::regular, files::hostFileKind("car2.car", kept));
  EXPECT_EQ(files::HostFileKind::directory, files::hostFileKind(".", kept));
  EXPECT_EQ(files::HostFileKind::missing, files::hostFileKind("none", kept));
  EXPECT_TRUE(files::isRegularFile("car2.car", kept));
  EXPECT_FALSE(files::isRegularFile(".", kept));
}

TEST(Files, ALinkIsToldAndNeverCreatedThrough) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("target.car", std::string("target"));
  makeSymbolicLink("target.car", "link.car");
  makeSymbolicLink("nowhere.car", "dangling.car");
  files::KeptListings kept;
  EXPECT_EQ(files::HostFileKind::link, files::hostFileKind("link.car", kept));
  EXPECT_EQ(files::HostFileKind::link, files::hostFileKind("dangling.car", kept));
  EXPECT_FALSE(files::isRegularFile("link.car", kept));
  EXPECT_FALSE(files::File::createNewHost("link.car", kept));
  EXPECT_FALSE(files::File::createNewHost("dangling.car", kept));
  EXPECT_FALSE(dir.exists("nowhere.car"));
  EXPECT_EQ("target", textOf(dir.read("target.car")));
}

TEST(Files, BinaryFilesHoldExactlyTheBytesWritten) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = {'a', '\r', '\n', 0, '\n', 0xFF, 0x1A, 'z'};
  {
    auto file = files::File::create("Pack.res", FreshListings());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(bytes));
    ASSERT_TRUE(file->close());
  }
  EXPECT_EQ(bytes, dir.read("Pack.res"));
  auto file = files::File::openReadWrite("PACK.RES", FreshListings());
  ASSERT_TRUE(file);
  EXPECT_EQ(bytes.size(), file->length());
  ASSERT_TRUE(file->seek(5));
  std::vector<std::uint8_t> tail(10);
  EXPECT_EQ(std::optional<std::size_t>(3), file->read(tail));
  EXPECT_EQ(0xFF, tail[0]);
  EXPECT_EQ(bytes, files::readWhole("pack.res", FreshListings()));
}

TEST(Files, TextLinesAcceptCrLfAndBareLf) {
  struct Case {
    std::vector<std::string> expected;
    std::string bytes;
  };
  const Case cases[] = {
      {{"game.exe", "-h -f", "abc"}, "game.exe\r\n-h -f\r\nabc\r\n"},
      {{"game.exe", "-h -f", "abc"}, "game.exe\n-h -f\nabc\n"},
      {{"game.exe", "", "abc"}, "game.exe\r\n\nabc\r\n"},    // mixed, with an empty line
      {{"game.exe", "abc"}, "game.exe\r\nabc"},              // the last line without a line end
      {{"game.exe", "RACE.CFG"}, "game.exe\r\nRACE.CFG\r"},  // a last CR LF that lost its LF
      {{"a\rb"}, "a\rb\n"},                                  // a CR inside a line is text
      {{""}, "\r\n"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("LAPBOOK.INI", c.bytes);
    auto lines = files::readTextLines("lapbook.ini", FreshListings());
    ASSERT_TRUE(lines) << c.bytes;
    EXPECT_EQ(c.expected, *lines) << c.bytes;
  }
}

TEST(Files, TextLinesAreWrittenWithCrLf) {
  TempDir dir;
  ASSERT_TRUE(files::writeTextLines("lapbook.ini", "lapbook.new", {"game.exe", "", "abc"}, FreshListings()));
  EXPECT_EQ("game.exe\r\n\r\nabc\r\n", textOf(dir.read("lapbook.ini")));
  // An existing file of another case is emptied and rewritten, not doubled.
  ASSERT_TRUE(files::writeTextLines("LAPBOOK.INI", "lapbook.new", {"x"}, FreshListings()));
  EXPECT_EQ((std::set<std::string>{"lapbook.ini"}), namesIn(dir));
  EXPECT_EQ("x\r\n", textOf(dir.read("lapbook.ini")));
}

TEST(Files, TextFilesThatCannotBeReadOrWritten) {
  TempDir dir;
  dir.makeDir("lapbook.ini");
  EXPECT_FALSE(files::readTextLines("lapbook.ini", FreshListings()));
  EXPECT_FALSE(files::writeTextLines("lapbook.ini", "lapbook.new", {"x"}, FreshListings()));
  EXPECT_FALSE(files::readTextLines("missing.ini", FreshListings()));

  dir.write("OLD.INI", std::string("kept\r\n"));
  dir.makeReadOnly("OLD.INI");
  EXPECT_FALSE(files::writeTextLines("old.ini", "old.new", {"x"}, FreshListings()));
  EXPECT_EQ("kept\r\n", textOf(dir.read("OLD.INI")));
  EXPECT_EQ((std::vector<std::string>{"kept"}), files::readTextLines("old.ini", FreshListings()));
  EXPECT_FALSE(dir.exists("old.new"));
}

// The save goes to a new file that takes the old one's name only when it is complete: a failed
// write leaves the old file whole, and whatever stands under a new file's name (the driver's
// own lapbook.new) is kept as it is: the save takes the first free of lapbook.new,
// lapbook.new1, ...
TEST(Files, TextLinesReplaceTheOldFileOnlyWhenComplete) {
  TempDir dir;
  dir.write("lapbook.ini", std::string("old\n"));
  dir.write("lapbook.new", std::string("the driver's own"));
  dir.write("LAPBOOK.NEW1", std::string("his too"));
  ASSERT_TRUE(files::writeTextLines("LAPBOOK.INI", "lapbook.new", {"c"}, FreshListings()));
  EXPECT_EQ("c\r\n", textOf(dir.read("lapbook.ini")));
  EXPECT_EQ("the driver's own", textOf(dir.read("lapbook.new")));
  EXPECT_EQ("his too", textOf(dir.read("LAPBOOK.NEW1")));
  EXPECT_EQ((std::set<std::string>{"lapbook.ini", "lapbook.new", "LAPBOOK.NEW1"}), namesIn(dir));

  // Every file operation of the save failing in turn (a full disk at the write, an I/O error
  // at the sync or the close): the old file stays whole, and no new file is left.
  bool savedOnce = false;
  for (long k = 1; k <= 16 && !savedOnce; ++k) {
    SCOPED_TRACE(k);
    fault_injection::arm(k);
    bool saved = files::writeTextLines("lapbook.ini", "lapbook.new", {"d"}, FreshListings());
    fault_injection::arm(0);
    EXPECT_EQ(saved ? "d\r\n" : "c\r\n", textOf(dir.read("lapbook.ini")));
    EXPECT_FALSE(dir.exists("lapbook.new2"));
    EXPECT_EQ("the driver's own", textOf(dir.read("lapbook.new")));
    savedOnce = saved;
  }
  EXPECT_TRUE(savedOnce);
}

// A link at the name is replaced itself and the file it points to (outside the game
// directory, say) is never written; a link at a new file's name is left as it stands.
TEST(Files, TextLinesNeverWriteThroughALink) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("elsewhere/victim", std::string("victim\n"));
  dir.write("elsewhere/other", std::string("other\n"));
  makeSymbolicLink("elsewhere/victim", "lapbook.ini");
  makeSymbolicLink("elsewhere/other", "lapbook.new");
  ASSERT_TRUE(files::writeTextLines("lapbook.ini", "lapbook.new", {"a", "b"}, FreshListings()));
  EXPECT_EQ("a\r\nb\r\n", textOf(dir.read("lapbook.ini")));
  EXPECT_EQ(files::HostFileKind::regular, files::hostFileKind(dir.path() + "/lapbook.ini", FreshListings()));
  EXPECT_EQ(files::HostFileKind::link, files::hostFileKind(dir.path() + "/lapbook.new", FreshListings()));
  EXPECT_FALSE(dir.exists("lapbook.new1"));
  EXPECT_EQ("victim\n", textOf(dir.read("elsewhere/victim")));
  EXPECT_EQ("other\n", textOf(dir.read("elsewhere/other")));
}

}  // namespace
}  // namespace gridlog::testing
