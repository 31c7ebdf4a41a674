// gridlog-rd's whole-file reads and writes on real files: the limit of a read, and outputs that
// never write through a link and never replace what --extract finds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "rd/file_bytes.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

namespace fs = std::filesystem;
using Outcome = rd::FileRead::Outcome;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Sorted because directory_iterator gives entries in no set order. Every entry is listed, hidden
// ones too, so a leftover temporary file would show.
std::vector<std::string> namesIn(const TempDir& dir, const std::string& relative) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RdFileBytes, ReadsAWholeFileUpToItsLimit) {
  TempDir dir;
  dir.write("ten", std::string("0123456789"));
  dir.write("empty", std::string());
  dir.makeDir("folder");
  // A FIFO with no writer: a plain blocking open for reading would hang the test here.
  ASSERT_EQ(0, ::mkfifo((fs::path(dir.path()) / "fifo").c_str(), 0600));
  struct Case {
    Outcome expected;
    std::uint64_t expectedLength;
    std::string name;
    std::uint64_t maxLength;
  };
  // The limit is inclusive: ten bytes pass at 10 and fail at 9. A file that is too long still
  // reports its full length, 10, so that a caller can name it, and an empty file passes even a
  // limit of 0.
  const Case cases[] = {
      {Outcome::read, 10, "ten", 10},          {Outcome::read, 10, "ten", 1000},
      {Outcome::tooLong, 10, "ten", 9},        {Outcome::tooLong, 10, "ten", 0},
      {Outcome::read, 0, "empty", 0},          {Outcome::unreadable, 0, "missing", 100},
      {Outcome::unreadable, 0, "folder", 100}, {Outcome::unreadable, 0, "fifo", 100},  // never waits for a writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " at most " + std::to_string(c.maxLength));
    auto read = rd::readFileBytes(c.name, c.maxLength);
    EXPECT_EQ(c.expected, read.outcome);
    // The length is left unchecked for an unreadable file, where the table's 0 is only a filler.
    if (c.expected != Outcome::unreadable) {
      EXPECT_EQ(c.expectedLength, read.length);
    }
    // Bytes come back only with Outcome::read; a file over the limit yields none, not its first
    // part.
    EXPECT_EQ(c.expected == Outcome::read ? dir.read(c.name) : Bytes{}, read.bytes);
  }
}

TEST(RdFileBytes, CreateLeavesEveryNameThatIsTaken) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  dir.write("out/file", std::string("an earlier extraction"));
  dir.makeDir("out/folder");
  // A link's target is resolved from the link's own folder, here out/, hence the "../".
  fs::create_symlink("../outside/victim", fs::path(dir.path()) / "out/link");
  fs::create_symlink("../outside/new", fs::path(dir.path()) / "out/dangling");
  // The dangling link matters most: a check that follows links would find nothing there and call
  // the name free.
  for (const char* name : {"out/file", "out/folder", "out/link", "out/dangling"}) {
    EXPECT_EQ(rd::CreateOutcome::exists, rd::createFileBytes(name, bytesOf("new"))) << name;
  }
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  EXPECT_EQ(bytesOf("an earlier extraction"), dir.read("out/file"));
  // Creating through the dangling link would have made this file.
  EXPECT_FALSE(dir.exists("outside/new"));

  EXPECT_EQ(rd::CreateOutcome::created, rd::createFileBytes("out/new", bytesOf("new")));
  EXPECT_EQ(bytesOf("new"), dir.read("out/new"));
  // A missing folder is a failure, not a taken name, and it is not created.
  EXPECT_EQ(rd::CreateOutcome::failed, rd::createFileBytes("nowhere/new", bytesOf("new")));
}

TEST(RdFileBytes, ReplaceTakesTheNameAndNeverWritesThroughALink) {
  TempDir dir;
  dir.write("outside/victim", std::string("kept"));
  // Longer than "new", so that writing over it in place without cutting it short would leave a
  // tail and fail the comparison.
  dir.write("out/old", std::string("the old one, longer than the new"));
  fs::create_symlink("../outside/victim", fs::path(dir.path()) / "out/link");
  // A file, a link and a free name all end the same way: a plain file with the new bytes.
  for (const char* name : {"out/old", "out/link", "out/fresh"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(rd::replaceFileBytes(name, bytesOf("new")));
    EXPECT_FALSE(fs::is_symlink(fs::path(dir.path()) / name));
    EXPECT_EQ(bytesOf("new"), dir.read(name));
  }
  EXPECT_EQ(bytesOf("kept"), dir.read("outside/victim"));
  // The new file it wrote took the name: nothing of it is left beside.
  EXPECT_EQ((std::vector<std::string>{"fresh", "link", "old"}), namesIn(dir, "out"));

  EXPECT_FALSE(rd::replaceFileBytes("nowhere/file", bytesOf("new")));
  dir.makeDir("out/folder");
  // A folder can't be replaced by a file. The listing below shows that this failure leaves the
  // folder in place and no temporary file beside it.
  EXPECT_FALSE(rd::replaceFileBytes("out/folder", bytesOf("new")));
  EXPECT_EQ((std::vector<std::string>{"folder", "fresh", "link", "old"}), namesIn(dir, "out"));
}

}  // namespace
}  // namespace gridlog::testing
