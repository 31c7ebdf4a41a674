// Whole files on real files, as gridlog-rd and the stand-in reach them: the limit of a read,
// outputs that never write through a link, never make a folder and never replace what
// --extract finds, a leftover temporary file never touched, the listing of a season's folder,
// a name's identity and the terminal's width.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/whole_files.h"
#include "testing/temp_dir.h"
#include "util/host_paths.h"
#include "util/numbered_names.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = whole_files::FileRead::Outcome;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> namesIn(const TempDir& dir, const std::string& relative) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFiles, ReadsAWholeFileUpToItsLimit) {
  TempDir dir;
  dir.write("ten", std::string("0123456789"));
  dir.write("empty", std::string());
  dir.makeDir("folder");
  ASSERT_EQ(0, ::mkfifo((fs::path(dir.path()) / "fifo").c_str(), 0600));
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
      {Outcome::unreadable, 0, "folder", 100}, {Outcome::unreadable, 0, "fifo", 100},  // never waits for a writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " at most " + std::to_string(c.maxLength));
    auto read = whole_files::readFile(c.name, c.maxLength);
    EXPECT_EQ(c.expected, read.outcome);
    if (c.expected != Outcome::unreadable) {
      EXPECT_EQ(c.expectedLength, read.length);
    }
    EXPECT_EQ(c.expected == Outcome::read ? dir.read(c.name) : Bytes{}, read.bytes);
  }
}

TEST(WholeFiles, CreateLeavesEveryNameThatIsTaken) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.write("out/file", std::string("an earlier extraction"));
  dir.makeDir("out/folder");
  fs::create_symlink("../outside/victim", fs::path(dir.path()) / "out/link");
  fs::create_symlink("../outside/new", fs::path(dir.path()) / "out/dangling");
  for (const char* name : {"out/file", "out/folder", "out/link", "out/dangling"}) {
    EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile(name, bytesOf("new"))) << name;
  }
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  EXPECT_EQ(bytesOf("an earlier extraction"), dir.read("out/file"));
  EXPECT_FALSE(dir.exists("outside/new"));

  EXPECT_EQ(whole_files::CreateOutcome::created, whole_files::createFile("out/new", bytesOf("new")));
  EXPECT_EQ(bytesOf("new"), dir.read("out/new"));
  EXPECT_EQ(whole_files::CreateOutcome::failed, whole_files::createFile("nowhere/new", bytesOf("new")));
}

TEST(WholeFiles, ReplaceTakesTheNameAndNeverWritesThroughALink) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.write("out/old", std::string("the old one, longer than the new"));
  fs::create_symlink("../outside/victim", fs::path(dir.path()) / "out/link");
  for (const char* name : {"out/old", "out/link", "out/fresh"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(whole_files::writeFile(name, bytesOf("new")));
    EXPECT_FALSE(fs::is_symlink(fs::path(dir.path()) / name));
    EXPECT_EQ(bytesOf("new"), dir.read(name));
  }
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  // The new file it wrote took the name: nothing of it is left beside.
  EXPECT_EQ((std::vector<std::string>{"fresh", "link", "old"}), namesIn(dir, "out"));

  std::string whyNot;
  EXPECT_FALSE(whole_files::writeFile("nowhere/file", bytesOf("new"), &whyNot));
  EXPECT_EQ("No such file or directory", whyNot);
  EXPECT_FALSE(dir.exists("nowhere"));  // a folder is never made
  dir.makeDir("out/folder");
  EXPECT_FALSE(whole_files::writeFile("out/folder", bytesOf("new")));
  EXPECT_EQ((std::vector<std::string>{"folder", "fresh", "link", "old"}), namesIn(dir, "out"));
}

// The stand-in game's change to a car's setup: the same file after, or nothing written at all.
TEST(WholeFiles, OverwritesInPlaceOnlyARegularFileLongEnough) {
  TempDir dir;
  dir.write("outside/victim", std::string("0123456789"));
  dir.write("car.car", std::string("0123456789"));
  dir.makeDir("folder");
  fs::create_symlink("outside/victim", fs::path(dir.path()) / "link.car");
  ASSERT_EQ(0, ::mkfifo((fs::path(dir.path()) / "fifo.car").c_str(), 0600));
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
  const Case refused[] = {{"car.car", 9},  {"car.car", 11}, {"car.car", UINT64_MAX}, {"link.car", 0},
                          {"fifo.car", 0}, {"folder", 0},   {"missing.car", 0}};
  for (const auto& c : refused) {
    EXPECT_FALSE(whole_files::overwriteInPlace(c.name, c.offset, bytesOf("!!"))) << c.name << " at " << c.offset;
  }
  EXPECT_EQ(bytesOf("012345abYZ"), dir.read("car.car"));
  EXPECT_EQ(bytesOf("0123456789"), dir.read("outside/victim"));
  EXPECT_FALSE(dir.exists("missing.car"));
}

TEST(WholeFiles, ALeftoverAtATemporaryNameIsNeverTouched) {
  // A run cut off leaves its temporary file; a planted link may stand at any of the names. The
  // write takes the first free name and leaves every other as it stood.
  struct Case {
    std::string name;
    int taken;    // of name.new, name.new1, ...: how many are taken
    bool links;   // links to a victim, else leftover files
    bool writes;  // false: every name is taken
  };
  const Case cases[] = {
      {"a leftover file at .new", 1, false, true},
      {"a link at .new", 1, true, true},
      {"links at .new to .new10", 11, true, true},
      {"a link at every temporary name", numberedNamesPerFile, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("outside/victim", std::string("kept"));
    dir.write("out/page.html", std::string("the old page"));
    for (int i = 0; i < c.taken; ++i) {
      std::string temporary = temporaryNameFor("out/page.html", i);
      if (c.links) {
        fs::create_symlink("../outside/victim", fs::path(dir.path()) / temporary);
      } else {
        dir.write(temporary, std::string("left by a run cut off"));
      }
    }
    auto before = dir.snapshot();
    EXPECT_EQ(c.writes, whole_files::writeFile("out/page.html", bytesOf("new page")));
    auto after = dir.snapshot();
    EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
    EXPECT_EQ(c.writes ? bytesOf("new page") : bytesOf("the old page"), dir.read("out/page.html"));
    EXPECT_FALSE(fs::is_symlink(fs::path(dir.path()) / "out/page.html"));
    after.erase("out/page.html");
    before.erase("out/page.html");
    EXPECT_EQ(before, after);  // every leftover as it stood, and nothing new beside
  }
}

TEST(WholeFiles, MakesAFolderAndEveryFolderAboveIt) {
  TempDir dir;
  dir.write("file", std::string("x"));
  std::string whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c", &whyNot)) << whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c"));  // standing already
  EXPECT_EQ(whole_files::FileKind::directory, whole_files::identityOf("a/b/c", false).kind);
  EXPECT_FALSE(whole_files::makeDirectories("file/sub", &whyNot));
  EXPECT_FALSE(whole_files::makeDirectories("file", &whyNot));
  EXPECT_EQ("Not a directory", whyNot);
}

TEST(WholeFiles, IdentityTellsKindsAndOneFileUnderTwoNames) {
  TempDir dir;
  dir.write("file", std::string("x"));
  dir.makeDir("folder");
  fs::create_hard_link(fs::path(dir.path()) / "file", fs::path(dir.path()) / "hard");
  fs::create_symlink("file", fs::path(dir.path()) / "link");
  fs::create_symlink("nowhere", fs::path(dir.path()) / "dangling");
  ASSERT_EQ(0, ::mkfifo((fs::path(dir.path()) / "fifo").c_str(), 0600));
  using whole_files::FileKind;
  struct Case {
    FileKind expected;
    std::string name;
    bool followLink;
  };
  const Case cases[] = {
      {FileKind::regular, "file", false}, {FileKind::directory, "folder", false}, {FileKind::link, "link", false},
      {FileKind::regular, "link", true},  {FileKind::link, "dangling", false},    {FileKind::missing, "dangling", true},
      {FileKind::other, "fifo", false},   {FileKind::missing, "missing", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, whole_files::identityOf(c.name, c.followLink).kind) << c.name << " " << c.followLink;
  }
  auto file = whole_files::identityOf("file", true);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("hard", true)));
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("link", true)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("link", false)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("folder", true)));
  EXPECT_FALSE(whole_files::identityOf("missing", true).sameFileAs(whole_files::identityOf("nowhere", true)));
}

TEST(WholeFiles, ListsAFolderInPathOrderNeverThroughALink) {
  TempDir dir;
  dir.write("season/race2/b.res", std::string("b"));
  dir.write("season/race10/a.res", std::string("a"));
  dir.write("season/z.res", std::string("z"));
  dir.write("elsewhere/hidden.res", std::string("h"));
  fs::create_symlink("../elsewhere", fs::path(dir.path()) / "season/linked");
  auto listed = whole_files::listDirectory("season", true);
  ASSERT_TRUE(listed);
  std::vector<std::string> relatives;
  for (const auto& e : *listed) relatives.push_back(e.relative);
  EXPECT_EQ((std::vector<std::string>{"linked", "race10", "race10/a.res", "race2", "race2/b.res", "z.res"}), relatives);
  EXPECT_EQ("season/race2/b.res", (*listed)[4].path);
  EXPECT_EQ(whole_files::FileKind::link, (*listed)[0].kind);
  EXPECT_EQ(whole_files::FileKind::directory, (*listed)[1].kind);
  EXPECT_EQ(4u, whole_files::listDirectory("season", false)->size());

  std::string whyNot;
  std::string failed = "unset";
  EXPECT_FALSE(whole_files::listDirectory("missing", true, &whyNot, &failed));
  EXPECT_EQ("No such file or directory", whyNot);
  EXPECT_EQ("", failed);
}

TEST(WholeFiles, TerminalWidthIsColumnsWhenSetElseEighty) {
  // The tests' standard output is no terminal.
  const char* saved = std::getenv("COLUMNS");
  std::string kept = saved != nullptr ? saved : "";
  struct Case {
    int expected;
    const char* columns;  // nullptr: unset
  };
  const Case cases[] = {{132, "132"}, {80, nullptr}, {80, ""}, {80, "0"}, {80, "-5"}, {80, "wide"}, {80, "90x"}};
  for (const auto& c : cases) {
    if (c.columns != nullptr) {
      ::setenv("COLUMNS", c.columns, 1);
    } else {
      ::unsetenv("COLUMNS");
    }
    EXPECT_EQ(c.expected, whole_files::terminalWidth()) << (c.columns != nullptr ? c.columns : "unset");
  }
  if (saved != nullptr) {
    ::setenv("COLUMNS", kept.c_str(), 1);
  } else {
    ::unsetenv("COLUMNS");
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
