// Whole files where only Windows has the case, on real files in a temporary folder (run under
// Wine here): DOS's device names, names in UTF-8 handed to Windows as wide names, "\\" and a
// drive in a path, the volume's file index as a file's identity. The promises both hosts keep
// are in tests/whole_files_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/whole_files.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using Outcome = whole_files::FileRead::Outcome;
using whole_files::FileKind;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> relativesIn(const std::string& folder, bool recursive) {
  std::vector<std::string> names;
  const auto entries = whole_files::listDirectory(folder, recursive);
  if (!entries) return {"(the listing failed)"};
  for (const auto& entry : *entries) names.push_back(entry.relative);
  return names;
}

TEST(WholeFilesWin32, ADeviceNameIsNeverReadNorWritten) {
  TempDir dir;
  // DOS's device names stand in every folder and take any extension.
  for (const char* name : {"NUL", "nul.txt", "CON", "aux.res"}) {
    SCOPED_TRACE(name);
    auto read = whole_files::readFile(name, 100);
    EXPECT_EQ(Outcome::unreadable, read.outcome);
    EXPECT_FALSE(read.reason.empty());
    EXPECT_FALSE(whole_files::overwriteInPlace(name, 0, bytesOf("!!")));
  }
}

// A path with "\\" and one from the drive lead to the same file as the relative one.
TEST(WholeFilesWin32, IdentityIsTheSameWhicheverWayThePathIsWritten) {
  TempDir dir;
  dir.write("sub/file", std::string("x"));
  const auto file = whole_files::identityOf("sub/file", false);
  EXPECT_EQ(FileKind::regular, file.kind);
  EXPECT_NE(0U, file.inode);
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf("sub\\file", false)));
  EXPECT_TRUE(file.sameFileAs(whole_files::identityOf(dir.path() + "\\sub\\file", false)));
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

TEST(WholeFilesWin32, AbsolutePathsFromADriveAShareOrTheCurrentFolder) {
  TempDir dir;
  EXPECT_EQ("C:\\league\\x.res", whole_files::absolutePath("C:\\league\\x.res"));
  EXPECT_EQ("D:/x.res", whole_files::absolutePath("D:/x.res"));
  EXPECT_EQ("\\\\server\\share\\x.res", whole_files::absolutePath("\\\\server\\share\\x.res"));
  EXPECT_EQ(whole_files::currentDirectory() + "/x.res", whole_files::absolutePath("x.res"));
  EXPECT_TRUE(whole_files::identityOf(whole_files::currentDirectory(), true)
                  .sameFileAs(whole_files::identityOf(dir.path(), true)));
}

}  // namespace
}  // namespace gridlog::testing
