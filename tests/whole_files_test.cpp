// Whole files on real files, as gridlog-rd and the stand-in reach them, on both hosts: the
// limit of a read, outputs that never write through a link, never make a folder and never
// replace what --extract finds, a leftover temporary file never touched, the listing of a
// season's folder and a name's identity. The links are the host's (testing/host_entries.h);
// where the host makes none (Wine), the cases that need one skip and say so. What only POSIX
// has (FIFOs, its words for a failure, the width of 80 with COLUMNS unset) is in
// whole_files_posix_test.cpp; what only Windows has, in tests/windows/whole_files_win32_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/whole_files.h"
#include "testing/columns_setting.h"
#include "testing/host_entries.h"
#include "testing/temp_dir.h"
#include "util/host_paths.h"
#include "util/numbered_names.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = whole_files::FileRead::Outcome;
using whole_files::FileKind;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> namesIn(const TempDir& dir, const std::string& relative) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool isLink(const std::string& name) { return entryFacts(name).kind == EntryKind::link; }

TEST(WholeFiles, ReadsAWholeFileUpToItsLimit) {
  TempDir dir;
  dir.write("ten", std::string("0123456789"));
  dir.write("empty", std::string());
  dir.makeDir("folder");
  struct Case {
    Outcome expected;
    std::uint64_t expectedLength;
    std::string name;
    std::uint64_t maxLength;
  };
  const Case cases[] = {
      {Outcome::read, 10, "ten", 10},          {Outcome::read, 10, "ten", 1000},
      {Outcome::tooLong, 10, "ten", 9},        {Outcome::tooLong, 10, "ten", 0},
      {Outcome::read, 0, "empty", 0},          {Outcome::unreadable, 0, "missing", 100},
      {Outcome::unreadable, 0, "folder", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " at most " + std::to_string(c.maxLength));
    auto read = whole_files::readFile(c.name, c.maxLength);
    EXPECT_EQ(c.expected, read.outcome);
    if (c.expected != Outcome::unreadable) {
      EXPECT_EQ(c.expectedLength, read.length);
    } else {
      EXPECT_FALSE(read.reason.empty());
    }
    EXPECT_EQ(c.expected == Outcome::read ? dir.read(c.name) : Bytes{}, read.bytes);
  }
  EXPECT_EQ("Is a directory", whole_files::readFile("folder", 100).reason);
  // A buffer kept from file to file: the file's bytes are its first `length`, its own stay empty.
  Bytes buffer(64, 0xAA);
  auto into = whole_files::readFileInto("ten", 100, buffer);
  ASSERT_EQ(Outcome::read, into.outcome);
  EXPECT_EQ(10U, into.length);
  EXPECT_TRUE(into.bytes.empty());
  EXPECT_EQ(bytesOf("0123456789"), Bytes(buffer.begin(), buffer.begin() + 10));
}

TEST(WholeFiles, CreateLeavesEveryNameThatIsTaken) {
  TempDir dir;
  dir.write("out/file", std::string("an earlier extraction"));
  dir.makeDir("out/folder");
  for (const char* name : {"out/file", "out/folder"}) {
    EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile(name, bytesOf("new"))) << name;
  }
  EXPECT_EQ(bytesOf("an earlier extraction"), dir.read("out/file"));

  EXPECT_EQ(whole_files::CreateOutcome::created, whole_files::createFile("out/new", bytesOf("new")));
  EXPECT_EQ(bytesOf("new"), dir.read("out/new"));
  EXPECT_EQ(whole_files::CreateOutcome::failed, whole_files::createFile("nowhere/new", bytesOf("new")));
  EXPECT_FALSE(dir.exists("nowhere"));
  EXPECT_TRUE(whole_files::removeFile("out/new"));
  EXPECT_FALSE(dir.exists("out/new"));
  EXPECT_FALSE(whole_files::removeFile("out/new"));
}

TEST(WholeFiles, ReplaceTakesTheNameAndNeverMakesAFolder) {
  TempDir dir;
  dir.write("out/old", std::string("the old one, longer than the new"));
  for (const char* name : {"out/old", "out/fresh"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(whole_files::writeFile(name, bytesOf("new")));
    EXPECT_EQ(bytesOf("new"), dir.read(name));
  }
  // The new file it wrote took the name: nothing of it is left beside.
  EXPECT_EQ((std::vector<std::string>{"fresh", "old"}), namesIn(dir, "out"));

  std::string whyNot;
  EXPECT_FALSE(whole_files::writeFile("nowhere/file", bytesOf("new"), &whyNot));
  EXPECT_FALSE(whyNot.empty());
  EXPECT_FALSE(dir.exists("nowhere"));  // a folder is never made
  dir.makeDir("out/folder");
  EXPECT_FALSE(whole_files::writeFile("out/folder", bytesOf("new")));
  EXPECT_FALSE(whole_files::writeFile("out/", bytesOf("new")));
  EXPECT_EQ((std::vector<std::string>{"folder", "fresh", "old"}), namesIn(dir, "out"));
}

// The stand-in game's change to a car's setup: the same file after, or nothing written at all.
TEST(WholeFiles, OverwritesInPlaceOnlyARegularFileLongEnough) {
  TempDir dir;
  dir.write("car.car", std::string("0123456789"));
  dir.makeDir("folder");
  const auto before = whole_files::identityOf("car.car", false);

  ASSERT_TRUE(whole_files::overwriteInPlace("car.car", 6, bytesOf("ab")));
  EXPECT_EQ(bytesOf("012345ab89"), dir.read("car.car"));
  EXPECT_TRUE(before.sameFileAs(whole_files::identityOf("car.car", false)));
  ASSERT_TRUE(whole_files::overwriteInPlace("car.car", 8, bytesOf("YZ")));  // up to its last byte
  EXPECT_EQ(bytesOf("012345abYZ"), dir.read("car.car"));

  struct Case {
    std::string name;
    std::uint64_t offset;
  };
  const Case refused[] = {
      {"car.car", 9}, {"car.car", 11}, {"car.car", UINT64_MAX}, {"folder", 0}, {"missing.car", 0},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(whole_files::overwriteInPlace(c.name, c.offset, bytesOf("!!"))) << c.name << " at " << c.offset;
  }
  EXPECT_EQ(bytesOf("012345abYZ"), dir.read("car.car"));
  EXPECT_FALSE(dir.exists("missing.car"));
}

// Every output's promise where a link stands: the link itself is what the name is, it is
// never written through, and a listing never enters it.
TEST(WholeFiles, ALinkIsNeverWrittenThroughNorListedInto) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.write("outside/hidden.res", std::string("h"));
  dir.write("car.car", std::string("0123456789"));
  dir.write("season/z.res", std::string("z"));
  dir.makeDir("out");
  makeSymbolicLink("../outside/victim", "out/link");
  makeSymbolicLink("../outside/new", "out/dangling");
  makeSymbolicLink("outside/victim", "link.car");
  makeSymbolicLink("../outside", "season/linked");

  for (const char* name : {"out/link", "out/dangling"}) {
    EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile(name, bytesOf("new"))) << name;
  }
  EXPECT_FALSE(dir.exists("outside/new"));
  EXPECT_FALSE(whole_files::overwriteInPlace("link.car", 0, bytesOf("!!")));
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));

  auto listed = whole_files::listDirectory("season", true);
  ASSERT_TRUE(listed);
  ASSERT_EQ(2U, listed->size());
  EXPECT_EQ("linked", (*listed)[0].relative);
  EXPECT_EQ(FileKind::link, (*listed)[0].kind);
  EXPECT_EQ("z.res", (*listed)[1].relative);

  // The replacing write takes the link's name, the link itself, never what it points to.
  ASSERT_TRUE(whole_files::writeFile("out/link", bytesOf("new")));
  EXPECT_FALSE(isLink("out/link"));
  EXPECT_EQ(bytesOf("new"), dir.read("out/link"));
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  EXPECT_EQ((std::vector<std::string>{"dangling", "link"}), namesIn(dir, "out"));
}

// A run cut off leaves its temporary file; a planted link may stand at any of the names. The
// write takes the first free name and leaves every other as it stood.
void expectLeftoversKept(int taken, bool links, bool writes) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.write("out/page.html", std::string("the old page"));
  for (int i = 0; i < taken; ++i) {
    std::string temporary = temporaryNameFor("out/page.html", i);
    if (links) {
      makeSymbolicLink("../outside/victim", temporary);
    } else if (i % 2 == 1) {
      dir.makeDir(temporary);
    } else {
      dir.write(temporary, std::string("left by a run cut off"));
    }
  }
  auto before = dir.snapshot();
  EXPECT_EQ(writes, whole_files::writeFile("out/page.html", bytesOf("new page")));
  auto after = dir.snapshot();
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  EXPECT_EQ(writes ? bytesOf("new page") : bytesOf("the old page"), dir.read("out/page.html"));
  EXPECT_FALSE(isLink("out/page.html"));
  after.erase("out/page.html");
  before.erase("out/page.html");
  EXPECT_EQ(before, after);  // every leftover as it stood, and nothing new beside
}

TEST(WholeFiles, ALeftoverAtATemporaryNameIsNeverTouched) {
  {
    SCOPED_TRACE("a leftover file at .new");
    expectLeftoversKept(1, false, true);
  }
  {
    SCOPED_TRACE("a file and a folder at .new and .new1");
    expectLeftoversKept(2, false, true);
  }
}

TEST(WholeFiles, ALinkAtATemporaryNameIsNeverTouched) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  struct Case {
    std::string name;
    int taken;
    bool writes;  // false: every name is taken
  };
  const Case cases[] = {
      {"a link at .new", 1, true},
      {"links at .new to .new10", 11, true},
      {"a link at every temporary name", numberedNamesPerFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectLeftoversKept(c.taken, true, c.writes);
  }
}

TEST(WholeFiles, MakesAFolderAndEveryFolderAboveIt) {
  TempDir dir;
  dir.write("file", std::string("x"));
  std::string whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c", &whyNot)) << whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c"));  // standing already
  EXPECT_EQ(FileKind::directory, whole_files::identityOf("a/b/c", false).kind);
  EXPECT_FALSE(whole_files::makeDirectories("file/sub", &whyNot));
  EXPECT_FALSE(whole_files::makeDirectories("file", &whyNot));
  EXPECT_EQ("Not a directory", whyNot);
  EXPECT_EQ(FileKind::regular, whole_files::identityOf("file", false).kind);
}

TEST(WholeFiles, IdentityTellsKindsAndOneFileUnderTwoNames) {
  TempDir dir;
  dir.write("file", std::string("x"));
  dir.write("other", std::string("x"));
  dir.makeDir("folder");
  makeHardLink("file", "hard");
  struct Case {
    FileKind expected;
    std::string name;
    bool followLink;
  };
  const Case cases[] = {
      {FileKind::regular, "file", false},     {FileKind::regular, "hard", true},
      {FileKind::directory, "folder", false}, {FileKind::directory, "folder", true},
      {FileKind::missing, "missing", false},  {FileKind::missing, "missing", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, whole_files::identityOf(c.name, c.followLink).kind) << c.name << " " << c.followLink;
  }
  auto file = whole_files::identityOf("file", true);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("hard", true)));
  EXPECT_EQ(2U, file.links);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf(dir.path() + "/file", false)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("other", true)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("folder", true)));
  EXPECT_FALSE(whole_files::identityOf("missing", true).sameFileAs(whole_files::identityOf("missing", true)));
}

TEST(WholeFiles, IdentityOfALinkIsTheLinksOrWhereItLeads) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("file", std::string("x"));
  makeSymbolicLink("file", "link");
  makeSymbolicLink("nowhere", "dangling");
  EXPECT_EQ(FileKind::link, whole_files::identityOf("link", false).kind);
  EXPECT_EQ(FileKind::regular, whole_files::identityOf("link", true).kind);
  EXPECT_EQ(FileKind::link, whole_files::identityOf("dangling", false).kind);
  EXPECT_EQ(FileKind::missing, whole_files::identityOf("dangling", true).kind);
  auto file = whole_files::identityOf("file", true);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("link", true)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("link", false)));
}

TEST(WholeFiles, ListsAFolderInPathOrder) {
  TempDir dir;
  dir.write("season/race2/b.res", std::string("b"));
  dir.write("season/race10/a.res", std::string("a"));
  dir.write("season/z.res", std::string("z"));
  auto listed = whole_files::listDirectory("season", true);
  ASSERT_TRUE(listed);
  std::vector<std::string> relatives;
  for (const auto& e : *listed) relatives.push_back(e.relative);
  EXPECT_EQ((std::vector<std::string>{"race10", "race10/a.res", "race2", "race2/b.res", "z.res"}), relatives);
  EXPECT_EQ("season/race2/b.res", (*listed)[3].path);
  EXPECT_EQ(FileKind::directory, (*listed)[0].kind);
  EXPECT_EQ(FileKind::regular, (*listed)[1].kind);
  EXPECT_EQ(bytesOf("b"), whole_files::readFile((*listed)[3].path, 10).bytes);
  EXPECT_EQ(3U, whole_files::listDirectory("season", false)->size());

  std::string whyNot;
  std::string failed = "unset";
  EXPECT_FALSE(whole_files::listDirectory("missing", true, &whyNot, &failed));
  EXPECT_FALSE(whyNot.empty());
  EXPECT_EQ("", failed);
}

// COLUMNS when it holds a positive number; anything else in it counts as no COLUMNS at all (the
// terminal's or console's width, else 80: the tests' own output is none on POSIX).
TEST(WholeFiles, TerminalWidthIsColumnsWhenItIsAPositiveNumber) {
  {
    ColumnsSetting columns("132");
    EXPECT_EQ(132, whole_files::terminalWidth());
  }
  int fallback = 0;
  {
    ColumnsSetting columns("");
    fallback = whole_files::terminalWidth();
  }
  EXPECT_GT(fallback, 0);
  for (const char* text : {"0", "-5", "wide", "90x"}) {
    ColumnsSetting columns(text);
    EXPECT_EQ(fallback, whole_files::terminalWidth()) << text;
  }
}

TEST(HostPaths, PartsOfAPathFromItsTextAlone) {
  struct Case {
    std::string folder, last, stem, path;
  };
  const Case cases[] = {
      {"", "p.html", "p", "p.html"},
      {"site", "p.html", "p", "site/p.html"},
      {"/", "cfg.dat", "cfg", "/cfg.dat"},
      {"a/b", "defr02l5.res", "defr02l5", "a/b/defr02l5.res"},
      {"a", ".hidden", ".hidden", "a/.hidden"},
      {"a", "", "", "a/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.folder, host_paths::folderOf(c.path)) << c.path;
    EXPECT_EQ(c.last, host_paths::lastComponentOf(c.path)) << c.path;
    EXPECT_EQ(c.stem, host_paths::stemOf(c.path)) << c.path;
  }
  EXPECT_EQ("events/t.txt", host_paths::joined("events", "t.txt"));
  EXPECT_EQ("/abs/t.txt", host_paths::joined("events", "/abs/t.txt"));
  EXPECT_EQ("t.txt", host_paths::joined("", "t.txt"));
  struct Relative {
    std::string expected, path, from;
  };
  const Relative relatives[] = {
      {"t.txt", "/l/ev/t.txt", "/l/ev"},
      {"../tracks/t.txt", "/l/tracks/t.txt", "/l/ev"},
      {"tracks/t.txt", "/l/ev/./x/../tracks/t.txt", "/l/ev"},
      {"/other/t.txt", "/other/t.txt", "/l/ev"},
  };
  for (const auto& r : relatives) EXPECT_EQ(r.expected, host_paths::relativeTo(r.path, r.from)) << r.path;
}

}  // namespace
}  // namespace gridlog::testing
