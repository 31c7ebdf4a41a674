// Durable files where only POSIX has the case: the directory's flock as another process meets
// it, a descriptor a program started does not inherit, a FIFO never waited on, and the stamps
// of processes forked here (a zombie counts as dead). The promises both hosts keep are in
// durable_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/durable.h"
#include "testing/temp_dir.h"

namespace gridlog::testing {
namespace {

using durable::DirectoryLock;

// Another process's view of the lock: flock(1) without waiting.
int otherProcessLocks(const std::string& dir) { return std::system(("flock -n -E 7 '" + dir + "' true").c_str()); }

TEST(DirectoryLockPosix, KeepsAnotherProcessOutUntilReleased) {
  TempDir dir;
  DirectoryLock lock;
  ASSERT_EQ(DirectoryLock::Outcome::taken, lock.take("."));
  EXPECT_NE(0, otherProcessLocks(dir.path()));
  lock.release();
  EXPECT_EQ(0, otherProcessLocks(dir.path()));
}

TEST(DirectoryLockPosix, IsNotInheritedByAProgramItStarts) {
  TempDir dir;
  DirectoryLock lock;
  ASSERT_EQ(DirectoryLock::Outcome::taken, lock.take("."));
  // The child lists its open descriptors; the directory is not among them.
  int status = std::system("for f in /proc/self/fd/*; do readlink \"$f\"; done | grep -qx \"$PWD\"");
  EXPECT_NE(0, WEXITSTATUS(status));
}

TEST(ReadNoFollowPosix, RefusesAFifoWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo("fifo", 0600));
  EXPECT_EQ(durable::FileRead::Outcome::notRegular, durable::readNoFollow("fifo").outcome);
  EXPECT_FALSE(durable::contentOf("fifo", 4, false));
  EXPECT_FALSE(durable::contentOf("fifo", 4, true));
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
