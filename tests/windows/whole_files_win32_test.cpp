// Whole files on Windows: each promise of platform/whole_files.h kept through Win32, on real
// files in a temporary folder (run under Wine here). The links are symbolic links made through
// Win32; where they cannot be made (Wine), that test says so and is skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/whole_files.h"
#include "testing/temp_dir.h"
#include "util/numbered_names.h"

namespace gridlog::testing {
namespace {

using Outcome = whole_files::FileRead::Outcome;
using whole_files::FileKind;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::wstring wideOf(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                      static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<std::string> relativesIn(const std::string& folder, bool recursive) {
  std::vector<std::string> names;
  const auto entries = whole_files::listDirectory(folder, recursive);
  if (!entries) return {"(the listing failed)"};
  for (const auto& entry : *entries) names.push_back(entry.relative);
  return names;
}

// A symbolic link to a file, relative to the link's folder; false where none can be made (Wine
// 8 answers the call without making one: no reparse point stands there after it).
bool fileLink(const std::string& link, const std::string& target) {
  const std::wstring name = wideOf(link);
  if (::CreateSymbolicLinkW(name.c_str(), wideOf(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(WholeFilesWin32, ReadsAWholeFileUpToItsLimit) {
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
  const std::vector<Case> cases = {
      {Outcome::read, 10, "ten", 10},           {Outcome::read, 10, "ten", 1000},
      {Outcome::tooLong, 10, "ten", 9},         {Outcome::tooLong, 10, "ten", 0},
      {Outcome::read, 0, "empty", 0},           {Outcome::unreadable, 0, "missing", 100},
      {Outcome::unreadable, 0, "folder", 100},  {Outcome::unreadable, 0, "NUL", 100},  // a device, never read
      {Outcome::unreadable, 0, "nul.txt", 100},  // DOS's device names take any extension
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
  // A buffer kept from file to file: the file's bytes are its first `length`.
  Bytes buffer(64, 0xAA);
  auto into = whole_files::readFileInto("ten", 100, buffer);
  ASSERT_EQ(Outcome::read, into.outcome);
  EXPECT_EQ(bytesOf("0123456789"), Bytes(buffer.begin(), buffer.begin() + 10));
}

TEST(WholeFilesWin32, ReplaceTakesTheNameAndLeavesNoTemporaryFile) {
  TempDir dir;
  dir.write("out/old", std::string("the old one, longer than the new"));
  dir.makeDir("out/folder");
  ASSERT_TRUE(whole_files::writeFile("out/old", bytesOf("new")));
  ASSERT_TRUE(whole_files::writeFile("out/fresh", bytesOf("fresh")));
  EXPECT_EQ(bytesOf("new"), dir.read("out/old"));
  EXPECT_EQ(bytesOf("fresh"), dir.read("out/fresh"));
  std::string whyNot;
  EXPECT_FALSE(whole_files::writeFile("nowhere/file", bytesOf("new"), &whyNot));
  EXPECT_FALSE(whyNot.empty());
  EXPECT_FALSE(whole_files::writeFile("out/folder", bytesOf("new")));
  EXPECT_FALSE(whole_files::writeFile("out/", bytesOf("new")));
  EXPECT_EQ((std::vector<std::string>{"folder", "fresh", "old"}), relativesIn("out", false));
}

TEST(WholeFilesWin32, ALeftoverAtATemporaryNameIsNeverTouched) {
  TempDir dir;
  dir.write("out/page.html", std::string("the old page"));
  dir.write(temporaryNameFor("out/page.html", 0), std::string("left by a run cut off"));
  dir.makeDir(temporaryNameFor("out/page.html", 1));
  ASSERT_TRUE(whole_files::writeFile("out/page.html", bytesOf("new page")));
  EXPECT_EQ(bytesOf("new page"), dir.read("out/page.html"));
  EXPECT_EQ(bytesOf("left by a run cut off"), dir.read(temporaryNameFor("out/page.html", 0)));
  EXPECT_EQ(FileKind::directory, whole_files::identityOf(temporaryNameFor("out/page.html", 1), false).kind);
  EXPECT_FALSE(dir.exists(temporaryNameFor("out/page.html", 2)));
}

TEST(WholeFilesWin32, CreateLeavesEveryNameThatIsTaken) {
  TempDir dir;
  dir.write("out/file", std::string("an earlier extraction"));
  dir.makeDir("out/folder");
  for (const std::string name : {"out/file", "out/folder"}) {
    EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile(name, bytesOf("new"))) << name;
  }
  EXPECT_EQ(bytesOf("an earlier extraction"), dir.read("out/file"));
  EXPECT_EQ(whole_files::CreateOutcome::created, whole_files::createFile("out/new", bytesOf("new")));
  EXPECT_EQ(bytesOf("new"), dir.read("out/new"));
  EXPECT_EQ(whole_files::CreateOutcome::failed, whole_files::createFile("nowhere/new", bytesOf("new")));
  EXPECT_TRUE(whole_files::removeFile("out/new"));
  EXPECT_FALSE(dir.exists("out/new"));
  EXPECT_FALSE(whole_files::removeFile("out/new"));
}

TEST(WholeFilesWin32, OverwritesInPlaceOnlyARegularFileLongEnough) {
  TempDir dir;
  dir.write("car.car", std::string("0123456789"));
  dir.makeDir("folder.car");
  const auto before = whole_files::identityOf("car.car", false);
  ASSERT_TRUE(whole_files::overwriteInPlace("car.car", 6, bytesOf("ab")));
  ASSERT_TRUE(whole_files::overwriteInPlace("car.car", 8, bytesOf("YZ")));  // up to its last byte
  EXPECT_EQ(bytesOf("012345abYZ"), dir.read("car.car"));
  EXPECT_TRUE(before.sameFileAs(whole_files::identityOf("car.car", false)));
  struct Case {
    std::string name;
    std::uint64_t offset;
  };
  for (const auto& c :
       std::vector<Case>{{"car.car", 9}, {"car.car", 11}, {"missing.car", 0}, {"folder.car", 0}, {"NUL", 0}}) {
    EXPECT_FALSE(whole_files::overwriteInPlace(c.name, c.offset, bytesOf("!!"))) << c.name << " at " << c.offset;
  }
  EXPECT_EQ(bytesOf("012345abYZ"), dir.read("car.car"));
  EXPECT_FALSE(dir.exists("missing.car"));
}

TEST(WholeFilesWin32, IdentityIsTheVolumeAndTheFileIndex) {
  TempDir dir;
  dir.write("file", std::string("x"));
  dir.write("other", std::string("x"));
  dir.makeDir("folder");
  ASSERT_NE(0,
            ::CreateHardLinkW(wideOf(dir.path() + "/second").c_str(), wideOf(dir.path() + "/file").c_str(), nullptr));
  const auto file = whole_files::identityOf("file", false);
  EXPECT_EQ(FileKind::regular, file.kind);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("second", true)));
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf(dir.path() + "\\file", false)));
  EXPECT_FALSE(file.sameFileAs(whole_files::identityOf("other", false)));
  EXPECT_EQ(FileKind::directory, whole_files::identityOf("folder", true).kind);
  EXPECT_EQ(FileKind::missing, whole_files::identityOf("missing", true).kind);
  EXPECT_FALSE(whole_files::identityOf("missing", true).sameFileAs(whole_files::identityOf("missing", true)));
}

TEST(WholeFilesWin32, ALinkIsNeverWrittenThrough) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.makeDir("out");
  if (!fileLink(dir.path() + "\\out\\link", "..\\outside\\victim")) {
    GTEST_SKIP() << "this file system makes no symbolic links";
  }
  ASSERT_TRUE(fileLink(dir.path() + "\\out\\dangling", "..\\outside\\new"));
  EXPECT_EQ(FileKind::link, whole_files::identityOf("out/link", false).kind);
  EXPECT_EQ(whole_files::CreateOutcome::exists, whole_files::createFile("out/dangling", bytesOf("new")));
  EXPECT_FALSE(dir.exists("outside/new"));
  EXPECT_FALSE(whole_files::overwriteInPlace("out/link", 0, bytesOf("!!")));
  ASSERT_TRUE(whole_files::writeFile("out/link", bytesOf("new")));
  EXPECT_EQ(FileKind::regular, whole_files::identityOf("out/link", false).kind);
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
}

TEST(WholeFilesWin32, ListsInPathOrderWithNamesInUtf8) {
  TempDir dir;
  const std::string accented = "\xC3\xA9t\xC3\xA9.res";  // "été.res"
  dir.write("race2/defr02l5.res", std::string("b"));
  dir.write("race1/" + accented, std::string("a"));
  dir.write("notes.txt", std::string("c"));
  EXPECT_EQ((std::vector<std::string>{"notes.txt", "race1", "race1/" + accented, "race2", "race2/defr02l5.res"}),
            relativesIn(".", true));
  EXPECT_EQ((std::vector<std::string>{"notes.txt", "race1", "race2"}), relativesIn(".", false));
  const auto listed = whole_files::listDirectory("race1", false);
  ASSERT_TRUE(listed.has_value());
  const std::vector<whole_files::ListedEntry>& entries = *listed;
  ASSERT_EQ(1U, entries.size());
  EXPECT_EQ(FileKind::regular, entries[0].kind);
  EXPECT_EQ("race1/" + accented, entries[0].path);
  EXPECT_EQ(bytesOf("a"), whole_files::readFile(entries[0].path, 10).bytes);
  std::string whyNot;
  std::string failed = "unset";
  EXPECT_FALSE(whole_files::listDirectory("missing", true, &whyNot, &failed).has_value());
  EXPECT_FALSE(whyNot.empty());
  EXPECT_EQ("", failed);
  // A name that is not UTF-8 is handed to Windows as no name at all.
  EXPECT_EQ(Outcome::unreadable, whole_files::readFile("\xFF.res", 10).outcome);
  EXPECT_FALSE(whole_files::writeFile("\xFF.res", bytesOf("x")));
}

TEST(WholeFilesWin32, MakesAFolderAndEveryFolderAboveIt) {
  TempDir dir;
  dir.write("file", std::string("x"));
  std::string whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c", &whyNot)) << whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a\\b\\d", &whyNot)) << whyNot;
  EXPECT_TRUE(whole_files::makeDirectories(dir.path() + "\\e\\f", &whyNot)) << whyNot;
  EXPECT_TRUE(whole_files::makeDirectories("a/b/c"));  // standing already
  EXPECT_EQ(FileKind::directory, whole_files::identityOf("a/b/d", false).kind);
  EXPECT_EQ(FileKind::directory, whole_files::identityOf("e/f", false).kind);
  EXPECT_FALSE(whole_files::makeDirectories("file/sub", &whyNot));
  EXPECT_FALSE(whole_files::makeDirectories("file", &whyNot));
  EXPECT_FALSE(whole_files::makeDirectories("", &whyNot));
}

TEST(WholeFilesWin32, AbsolutePathsAndTheTerminalWidth) {
  TempDir dir;
  EXPECT_EQ("C:\\league\\x.res", whole_files::absolutePath("C:\\league\\x.res"));
  EXPECT_EQ("D:/x.res", whole_files::absolutePath("D:/x.res"));
  EXPECT_EQ("\\\\server\\share\\x.res", whole_files::absolutePath("\\\\server\\share\\x.res"));
  EXPECT_EQ(whole_files::currentDirectory() + "/x.res", whole_files::absolutePath("x.res"));
  EXPECT_TRUE(whole_files::identityOf(whole_files::currentDirectory(), true)
                  .sameFileAs(whole_files::identityOf(dir.path(), true)));
  ASSERT_EQ(0, ::_putenv_s("COLUMNS", "123"));
  EXPECT_EQ(123, whole_files::terminalWidth());
  ASSERT_EQ(0, ::_putenv_s("COLUMNS", "0"));
  EXPECT_GT(whole_files::terminalWidth(), 0);
  ASSERT_EQ(0, ::_putenv_s("COLUMNS", ""));
}

}  // namespace
}  // namespace gridlog::testing
