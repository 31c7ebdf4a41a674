// Durable files: the directory lock as another process meets it, exclusive creates, reads and
// writes that refuse links and FIFOs, a file replaced whole, and the stamp of a process.
#include "platform/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using durable::DirectoryLock;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Another process's view of the lock: flock(1) without waiting.
int otherProcessLocks(const std::string& dir) { return std::system(("flock -n -E 7 '" + dir + "' true").c_str()); }

TEST(DirectoryLock, KeepsEveryOtherTakerOutUntilReleased) {
  TempDir dir;
  DirectoryLock lock;
  ASSERT_EQ(DirectoryLock::Outcome::taken, lock.take("."));
  DirectoryLock second;
  EXPECT_EQ(DirectoryLock::Outcome::heldByAnother, second.take("."));
  EXPECT_NE(0, otherProcessLocks(dir.path()));
  lock.release();
  EXPECT_EQ(0, otherProcessLocks(dir.path()));
  EXPECT_EQ(DirectoryLock::Outcome::taken, second.take("."));
  // No lock file is left behind.
  EXPECT_TRUE(dir.snapshot().empty());
}

TEST(DirectoryLock, IsNotInheritedByAProgramItStarts) {
  TempDir dir;
  DirectoryLock lock;
  ASSERT_EQ(DirectoryLock::Outcome::taken, lock.take("."));
  // The child lists its open descriptors; the directory is not among them.
  int status = std::system("for f in /proc/self/fd/*; do readlink \"$f\"; done | grep -qx \"$PWD\"");
  EXPECT_NE(0, WEXITSTATUS(status));
}

TEST(AppendFile, CreatesOnlyANewFileAndNeverThroughALink) {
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
  ASSERT_EQ(0, ::symlink("elsewhere", "link.jnl"));
  EXPECT_FALSE(durable::AppendFile::createExclusive("link.jnl", error).has_value());
  EXPECT_FALSE(dir.exists("elsewhere"));
}

TEST(ReadNoFollow, RefusesLinksAndFifosWithoutWaiting) {
  TempDir dir;
  dir.write("plain", std::string("bytes"));
  ASSERT_EQ(0, ::symlink("plain", "link"));
  ASSERT_EQ(0, ::mkfifo("fifo", 0600));
  dir.makeDir("directory");
  struct Case {
    durable::FileRead::Outcome expected;
    const char* name;
  };
  const Case cases[] = {
      {durable::FileRead::Outcome::read, "plain"},      {durable::FileRead::Outcome::notRegular, "link"},
      {durable::FileRead::Outcome::notRegular, "fifo"}, {durable::FileRead::Outcome::notRegular, "directory"},
      {durable::FileRead::Outcome::missing, "absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, durable::readNoFollow(c.name).outcome);
  }
  EXPECT_EQ(bytesOf("bytes"), durable::readNoFollow("plain").bytes);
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

TEST(RemoveDurably, DeletesAFileAndCountsAMissingOneAsDeleted) {
  TempDir dir;
  dir.write("gridlog.jnl", std::string("x"));
  dir.makeDir("sub");
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));
  EXPECT_FALSE(dir.exists("gridlog.jnl"));
  EXPECT_TRUE(durable::removeDurably("gridlog.jnl"));
  EXPECT_FALSE(durable::removeDurably("sub"));
}

TEST(ProcessStamp, TellsALiveProcessFromADeadOneAndAZombie) {
  auto self = durable::processStamp(static_cast<std::uint32_t>(::getpid()));
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(durable::processLives(static_cast<std::uint32_t>(::getpid()), self->startTime));
  if (self->startTime == durable::startTimeUnknown) {
    // Without the host's record of processes (the portable build) the id alone stands for a
    // process: one that holds it lives, a zombie too (never an undo under a running game), and
    // once it is reaped it is gone.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(durable::processLives(static_cast<std::uint32_t>(child), durable::startTimeUnknown));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(durable::processLives(static_cast<std::uint32_t>(child), durable::startTimeUnknown));
    EXPECT_FALSE(durable::processStamp(static_cast<std::uint32_t>(child)).has_value());
    return;
  }
  // The same id with another start time is another process.
  EXPECT_FALSE(durable::processLives(static_cast<std::uint32_t>(::getpid()), self->startTime + 1));

  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  // Not reaped yet: a zombie, which counts as dead.
  for (int i = 0; i < 200; ++i) {
    auto stamp = durable::processStamp(static_cast<std::uint32_t>(child));
    if (stamp && stamp->state == 'Z') break;
    ::usleep(5000);
  }
  auto zombie = durable::processStamp(static_cast<std::uint32_t>(child));
  ASSERT_TRUE(zombie.has_value());
  EXPECT_EQ('Z', zombie->state);
  EXPECT_FALSE(durable::processLives(static_cast<std::uint32_t>(child), zombie->startTime));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(durable::processStamp(static_cast<std::uint32_t>(child)).has_value());
}

}  // namespace
}  // namespace gridlog::testing
