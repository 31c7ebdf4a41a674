// Durable files on both hosts: the directory lock against a second taker, exclusive creates,
// reads that refuse what is not a regular file, a file replaced whole, appended and removed,
// the identities of names and of the game directory, and the stamps of processes.
// The links and hard links are the host's (testing/host_entries.h); where the host makes no
// symbolic link (Wine), the cases that need one skip and say so. What only POSIX has (flock
// against another process, descriptors under /proc, FIFOs, the stamps of forked processes) is in
// durable_posix_test.cpp; what only Windows has (gridlog.lck, code page 437 on disk, "\\?\"
// paths), in tests/windows/durable_win32_test.cpp.
#include "platform/durable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "testing/host_entries.h"
#include "testing/processes.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using durable::DirectoryLock;
using durable::FileRead;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(DirectoryLock, KeepsEveryOtherTakerOutUntilReleased) {
  TempDir dir;
  DirectoryLock lock;
  ASSERT_EQ(DirectoryLock::Outcome::taken, lock.take("."));
  EXPECT_TRUE(lock.held());
  DirectoryLock second;
  EXPECT_EQ(DirectoryLock::Outcome::heldByAnother, second.take("."));
  EXPECT_FALSE(second.held());
  // Moved, it is still the one lock.
  DirectoryLock moved = std::move(lock);
  EXPECT_TRUE(moved.held());
  EXPECT_EQ(DirectoryLock::Outcome::heldByAnother, second.take("."));
  moved.release();
  EXPECT_FALSE(moved.held());
  EXPECT_EQ(DirectoryLock::Outcome::taken, second.take("."));
  // No lock file is left behind (one that stands while the lock is held is the host's own).
  EXPECT_TRUE(dir.snapshot().empty());
  second.release();
  EXPECT_TRUE(dir.snapshot().empty());
  DirectoryLock nowhere;
  EXPECT_EQ(DirectoryLock::Outcome::failed, nowhere.take("missing"));
}

TEST(AppendFile, CreatesOnlyANewFile) {
  TempDir dir;
  int error = 0;
  auto file = durable::AppendFile::createExclusive("gridlog.jnl", error);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->append(bytesOf("one ")));
  EXPECT_TRUE(file->append(bytesOf("two")));
  EXPECT_TRUE(file->sync());
  EXPECT_TRUE(durable::syncDirectoryOf("gridlog.jnl"));
  EXPECT_EQ(bytesOf("one two"), dir.read("gridlog.jnl"));

  EXPECT_FALSE(durable::AppendFile::createExclusive("gridlog.jnl", error).has_value());
  EXPECT_EQ(EEXIST, error);
  dir.makeDir("folder");
  EXPECT_FALSE(durable::AppendFile::createExclusive("folder", error).has_value());
  EXPECT_FALSE(durable::AppendFile::createExclusive("missing/gridlog.jnl", error).has_value());
  EXPECT_EQ(bytesOf("one two"), dir.read("gridlog.jnl"));
}

TEST(ReadNoFollow, ReadsOnlyARegularFileWithinItsLimit) {
  TempDir dir;
  dir.write("plain", std::string("0123456789"));
  dir.makeDir("directory");
  struct Case {
    FileRead::Outcome expected;
    const char* name;
    std::size_t limit;
  };
  const Case cases[] = {
      {FileRead::Outcome::read, "plain", 10},     {FileRead::Outcome::read, "plain", 1000},
      {FileRead::Outcome::tooLarge, "plain", 9},  {FileRead::Outcome::notRegular, "directory", 10},
      {FileRead::Outcome::missing, "absent", 10}, {FileRead::Outcome::missing, "absent/deeper", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.limit));
    EXPECT_EQ(c.expected, durable::readNoFollow(c.name, c.limit).outcome);
  }
  EXPECT_EQ(bytesOf("0123456789"), durable::readNoFollow("plain").bytes);
  EXPECT_EQ(FileRead::Outcome::notRegular, durable::readNoFollow("directory").outcome);

  auto content = durable::contentOf("plain", 4, false);
  ASSERT_TRUE(content);
  EXPECT_EQ(10U, content->size);
  EXPECT_EQ(durable::contentOf("plain", 4, true)->crc, content->crc);
  dir.write("other", std::string("0123abcdef"));
  EXPECT_EQ(content->crc, durable::contentOf("other", 4, false)->crc);  // the first 4 bytes only
  EXPECT_NE(content->crc, durable::contentOf("other", 10, false)->crc);
  EXPECT_FALSE(durable::contentOf("directory", 4, false));
  EXPECT_FALSE(durable::contentOf("absent", 4, false));
}

// The journal's promise where a link stands: never read, written or created through it.
TEST(Durable, ALinkIsNeverFollowedAndIsTold) {
  if (!symbolicLinksUnavailable().empty()) GTEST_SKIP() << symbolicLinksUnavailable();
  TempDir dir;
  dir.write("plain", std::string("bytes"));
  makeSymbolicLink("plain", "link");
  makeSymbolicLink("elsewhere", "dangling.jnl");
  EXPECT_EQ(FileRead::Outcome::notRegular, durable::readNoFollow("link").outcome);
  EXPECT_FALSE(durable::contentOf("link", 4, false));
  EXPECT_EQ(5U, durable::contentOf("link", 4, true)->size);
  int error = 0;
  EXPECT_FALSE(durable::AppendFile::createExclusive("dangling.jnl", error).has_value());
  EXPECT_FALSE(durable::appendDurably("dangling.jnl", bytesOf("x"), error));
  EXPECT_FALSE(dir.exists("elsewhere"));
  EXPECT_TRUE(durable::isSymbolicLink("link"));
  EXPECT_TRUE(durable::isSymbolicLink("dangling.jnl"));
  EXPECT_TRUE(durable::existsNoFollow("dangling.jnl"));
  const auto link = durable::nameIdentity("link");
  EXPECT_TRUE(link.exists && link.isLink && link.isRegular);
  EXPECT_EQ("plain", link.linkTarget);
  EXPECT_EQ(durable::nameIdentity("plain").inode, link.targetInode);
  EXPECT_NE(link.inode, link.targetInode);
  EXPECT_EQ(0U, durable::nameIdentity("dangling.jnl").targetInode);
  // The replace takes the link's name, never what it points to.
  ASSERT_TRUE(durable::replaceWhole("link", bytesOf("new"), error)) << error;
  EXPECT_FALSE(durable::isSymbolicLink("link"));
  EXPECT_EQ(bytesOf("bytes"), dir.read("plain"));
}

TEST(ReplaceWhole, LeavesOnlyTheNewBytesUnderTheName) {
  TempDir dir;
  dir.write("gridlog.jnl", std::string("old journal"));
  dir.write("gridlog.jnl.new", std::string("a replace that died"));
  int error = 0;
  ASSERT_TRUE(durable::replaceWhole("gridlog.jnl", bytesOf("new journal"), error)) << error;
  EXPECT_EQ((std::map<std::string, Bytes>{{"gridlog.jnl", bytesOf("new journal")}}), dir.snapshot());
}

// Whatever a rewrite that died, or a hand, left at the rewrite's own name never stops the
// journal from being rewritten.
TEST(ReplaceWhole, IsNotStoppedByWhatStandsAtItsNewFileName) {
  TempDir dir;
  dir.write("gridlog.jnl", std::string("old journal"));
  dir.makeDir("gridlog.jnl.new");
  dir.write("gridlog.jnl.new/inside", std::string("kept"));
  dir.makeDir("gridlog.jnl.new1");
  int error = 0;
  ASSERT_TRUE(durable::replaceWhole("gridlog.jnl", bytesOf("new journal"), error)) << error;
  EXPECT_EQ((std::map<std::string, Bytes>{{"gridlog.jnl", bytesOf("new journal")},
                                          {"gridlog.jnl.new/", {}},
                                          {"gridlog.jnl.new/inside", bytesOf("kept")},
                                          {"gridlog.jnl.new1/", {}}}),
            dir.snapshot());
}

TEST(AppendDurably, MakesTheFileWhenMissingAndAddsToIt) {
  TempDir dir;
  int error = 0;
  ASSERT_TRUE(durable::appendDurably("gridlog.lost", bytesOf("one "), error)) << error;
  ASSERT_TRUE(durable::appendDurably("gridlog.lost", bytesOf("two"), error)) << error;
  EXPECT_EQ(bytesOf("one two"), dir.read("gridlog.lost"));
  EXPECT_FALSE(durable::appendDurably("folder-missing/x", bytesOf("x"), error));
  EXPECT_FALSE(dir.exists("folder-missing"));
}

TEST(RemoveDurably, DeletesAFileAndCountsAMissingOneAsDeleted) {
  TempDir dir;
  dir.write("gridlog.jnl", std::string("x"));
  dir.makeDir("sub");
  EXPECT_TRUE(durable::existsNoFollow("gridlog.jnl"));
  EXPECT_FALSE(durable::isSymbolicLink("gridlog.jnl"));
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));
  EXPECT_FALSE(dir.exists("gridlog.jnl"));
  EXPECT_FALSE(durable::existsNoFollow("gridlog.jnl"));
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));
  EXPECT_FALSE(durable::removeDurably("sub"));
  EXPECT_TRUE(dir.exists("sub"));
  EXPECT_TRUE(durable::existsNoFollow("sub"));
}

TEST(Durable, IdentitiesTellFilesApartAndFollowAFileAcrossItsNames) {
  TempDir dir;
  dir.write("a.car", std::string("a"));
  dir.write("b.car", std::string("b"));
  const auto a = durable::nameIdentity("a.car");
  const auto b = durable::nameIdentity("b.car");
  ASSERT_TRUE(a.exists && b.exists);
  EXPECT_TRUE(a.isRegular);
  EXPECT_FALSE(a.isLink);
  EXPECT_NE(0U, a.inode);
  EXPECT_NE(a.inode, b.inode);
  // A hard link is the same file; a rename keeps the file.
  makeHardLink("a.car", "hard.car");
  EXPECT_EQ(a.inode, durable::nameIdentity("hard.car").inode);
  std::filesystem::rename("b.car", "moved.car");
  EXPECT_EQ(b.inode, durable::nameIdentity("moved.car").inode);
  EXPECT_FALSE(durable::nameIdentity("b.car").exists);
  dir.makeDir("sub");
  EXPECT_FALSE(durable::nameIdentity("sub").isRegular);
  // The game directory: its identity and an absolute path.
  auto here = durable::directoryIdentity(".");
  ASSERT_TRUE(here);
  EXPECT_NE(0U, here->inode);
  EXPECT_FALSE(here->path.empty());
  auto sub = durable::directoryIdentity("sub");
  ASSERT_TRUE(sub);
  EXPECT_NE(here->inode, sub->inode);
  EXPECT_EQ(here->device, sub->device);
  EXPECT_EQ(here->inode, durable::directoryIdentity("sub/..")->inode);
  EXPECT_EQ(here->inode, durable::directoryIdentity(dir.path())->inode);
  EXPECT_FALSE(durable::directoryIdentity("missing"));
}

TEST(Durable, NamesInADirectory) {
  TempDir dir;
  dir.write("a.car", std::string("a"));
  dir.write("sub/b.car", std::string("b"));
  auto names = durable::namesIn(".");
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"a.car", "sub"}), names);
  EXPECT_EQ((std::vector<std::string>{"b.car"}), durable::namesIn("sub"));
  EXPECT_TRUE(durable::namesIn("missing").empty());
}

TEST(ProcessStamp, TheTestsOwnProcessLivesAndAnEndedOneDoesNot) {
  const std::uint32_t self = ownProcessId();
  auto stamp = durable::processStamp(self);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_TRUE(durable::processLives(self, stamp->startTime));
  if (stamp->startTime != durable::startTimeUnknown) {
    // The same id with another start time is another process.
    EXPECT_FALSE(durable::processLives(self, stamp->startTime + 1));
  } else {
    // Where the host tells no start time, an id that no process holds any more is gone.
    const std::uint32_t ended = endedProcessId();
    EXPECT_FALSE(durable::processStamp(ended).has_value());
    EXPECT_FALSE(durable::processLives(ended, durable::startTimeUnknown));
  }
}

}  // namespace
}  // namespace gridlog::testing
