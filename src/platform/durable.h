// Durable files: what the run's journal needs of the host to survive a run that dies, the
// machine's power included. The lock that keeps a second run out of the game directory, files
// created exclusively and made durable (fsync of the file and of its directory), reads that
// never follow a symbolic link nor block on a FIFO, a file replaced whole, and the stamp of a
// process (its start time and state) by which a later run tells whether the game an earlier
// run started still lives. Every call but the lock and the process stamp is one of the file
// operations that the test builds count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/byte_reader.h"

namespace gridlog::durable {

// An exclusive flock on a directory, held while this object lives. The directory is opened
// close-on-exec, so the game never inherits it; no lock file is left behind.
class DirectoryLock {
 public:
  enum class Outcome { taken, heldByAnother, failed };
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

  // Takes the lock without waiting.
  Outcome take(const std::string& directory);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

// A file created exclusively (never through a symbolic link), appended to and synced.
class AppendFile {
 public:
  // Fails when the name exists already, a link included. The error is left in `error`.
  static std::optional<AppendFile> createExclusive(const std::string& hostPath, int& error);
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // One write of all the bytes, at the end of the file.
  bool append(ByteSpan bytes);
  // fsync: what was appended survives the machine's power loss.
  bool sync();
  // The errno of the last failure.
  int error() const { return error_; }

 private:
  explicit AppendFile(int fd) : fd_(fd) {}
  int fd_ = -1;
  int error_ = 0;
};

// fsync of the directory that holds `hostPath`: a create, rename or delete there survives.
bool syncDirectoryOf(const std::string& hostPath);

// A whole file read without following a symbolic link in the last component and without
// blocking (a FIFO is refused, never waited on).
struct FileRead {
  enum class Outcome { read, missing, notRegular, tooLarge, failed } outcome = Outcome::failed;
  Bytes bytes;
  int error = 0;
};
FileRead readNoFollow(const std::string& hostPath);
// The same, refused as `tooLarge` without reading when the file holds more than `maxSize`
// bytes (a sparse file of a terabyte is never read).
FileRead readNoFollow(const std::string& hostPath, std::size_t maxSize);

// Replaces the file whole: a new file beside it, synced, renamed over the name, and the
// directory synced. Never writes through a symbolic link.
bool replaceWhole(const std::string& hostPath, ByteSpan bytes, int& error);

// Appends the bytes to the file, created when missing (never through a symbolic link), and
// makes them durable, the file's name included.
bool appendDurably(const std::string& hostPath, ByteSpan bytes, int& error);

// Deletes a file (not a directory) and syncs its directory. A missing file counts as deleted.
bool removeDurably(const std::string& hostPath);

// lstat: true for a symbolic link, whatever it points to.
bool isSymbolicLink(const std::string& hostPath);
// lstat: true when anything stands under the name, a dangling link included.
bool existsNoFollow(const std::string& hostPath);

// The game directory as the journal's header records it: what makes it itself, and whether its
// file system keeps inode numbers (a FAT file system, a FUSE mount or a CIFS share without
// serverino numbers its files anew at each mount, so an inode there proves nothing).
struct DirectoryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inodeHigh = 0;  // the high half of Windows' 128-bit file id; 0 on POSIX
  std::string path;             // absolute
  bool inodesKept = false;
};
std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory);

// What stands under a name, seen without following it (lstat): its inode, and for a symbolic
// link its text and the inode of the file it leads to (0 when it leads nowhere).
struct NameIdentity {
  bool exists = false;
  bool isLink = false;
  bool isRegular = false;  // a regular file (a link: the file it leads to is one)
  std::uint64_t inode = 0;
  std::string linkTarget;
  std::uint64_t targetInode = 0;
  // The high halves of Windows' 128-bit file ids; 0 on POSIX.
  std::uint64_t inodeHigh = 0;
  std::uint64_t targetInodeHigh = 0;
};
NameIdentity nameIdentity(const std::string& hostPath);

// A file's length and the CRC-32 of its first `limit` bytes, read once without blocking (a
// FIFO is refused) and, unless `followLink`, never through a symbolic link.
struct FileContent {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};
std::optional<FileContent> contentOf(const std::string& hostPath, std::size_t limit, bool followLink);

// A process as /proc/PID/stat shows it: its start time (clock ticks after boot) and its state.
// Where the host shows no start time (no /proc), the stamp holds startTimeUnknown and its id
// alone stands for the process.
constexpr std::uint64_t startTimeUnknown = UINT64_MAX;
struct ProcessStamp {
  std::uint64_t startTime = 0;
  char state = '?';
};
std::optional<ProcessStamp> processStamp(std::uint32_t pid);
// True when the process with that id and start time exists and is not a zombie (where init
// does not reap orphans, a killed game stays one).
bool processLives(std::uint32_t pid, std::uint64_t startTime);
// The process's command name as /proc/PID/comm gives it (without its line end); empty when
// it cannot be read. The bytes are the process's own: show them through printableText.
std::string processName(std::uint32_t pid);

// The names in a directory (not "." nor ".."), in the order the host lists them; empty when it
// cannot be listed.
std::vector<std::string> namesIn(const std::string& directory);

}  // namespace gridlog::durable
