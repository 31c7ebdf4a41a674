// Durable files on POSIX: flock, O_EXCL|O_NOFOLLOW creates, fsync of files and directories,
// O_NOFOLLOW|O_NONBLOCK reads, and a process asked about by its id alone (durable_linux.cpp
// reads Linux's record of a process, and of a file system, from /proc).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/durable.h"
#include "platform/durable_posix.h"
#include "platform/fault_injection.h"
#include "util/crc32.h"
#include "util/numbered_names.h"

namespace gridlog::durable {
namespace {

// The part before the last slash, as syncDirectoryOf opens it: "run/journal" gives "run", a bare
// "journal" gives ".", and "/journal" gives "/" rather than an empty string.
std::string directoryOf(const std::string& hostPath) {
  auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// write may take fewer bytes than it is given, so the rest is offered again until all are taken.
// On false, errno is still that of the failed write, which the callers report; part of the bytes
// may already be in the file. Empty input succeeds without a write.
bool writeAll(int fd, ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool syncFd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

void DirectoryLock::release() {
  // fd_ is set to -1 as the descriptor is handed to close, so a second release, or the destructor
  // after it, does nothing. The flock goes with the descriptor; there is no separate unlock.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

DirectoryLock::Outcome DirectoryLock::take(const std::string& directory) {
  // A flock belongs to one open of the directory, so a lock this object still held would refuse
  // the new open of the same directory and be reported as heldByAnother. A take that fails
  // therefore leaves the object holding nothing.
  release();
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Outcome::failed;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Kept before close, which may change errno.
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Outcome::heldByAnother : Outcome::failed;
  }
  fd_ = fd;
  return Outcome::taken;
}

std::optional<AppendFile> AppendFile::createExclusive(const std::string& hostPath, int& error) {
  if (fault_injection::failHere()) {
    error = EIO;
    return std::nullopt;
  }
  // With O_EXCL a name already taken gives EEXIST, which replaceWhole relies on to go on to its
  // next name. The umask narrows the mode 0666.
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  return AppendFile(fd);
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed first, or its descriptor would leak when fd_ is
    // overwritten.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The file is opened without O_APPEND: it starts empty, and the descriptor's own offset moves on
// with each write, so successive calls follow one another. After a failure, part of the bytes may
// stand in the file.
bool AppendFile::append(ByteSpan bytes) {
  if (fault_injection::failHere()) {
    error_ = EIO;
    return false;
  }
  if (!writeAll(fd_, bytes)) {
    error_ = errno;
    return false;
  }
  return true;
}

// Covers the file's contents alone; its name in the directory needs syncDirectoryOf as well.
bool AppendFile::sync() {
  if (fault_injection::failHere()) {
    error_ = EIO;
    return false;
  }
  if (!syncFd(fd_)) {
    error_ = errno;
    return false;
  }
  return true;
}

bool syncDirectoryOf(const std::string& hostPath) {
  if (fault_injection::failHere()) return false;
  int fd = ::open(directoryOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = syncFd(fd);
  ::close(fd);
  return synced;
}

FileRead readNoFollow(const std::string& hostPath, std::size_t maxSize) {
  FileRead result;
  if (fault_injection::failHere()) {
    result.error = EIO;
    return result;
  }
  // O_NONBLOCK lets the open of a FIFO return at once even with no writer; the check of the file
  // type below then turns it away.
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    // A symbolic link in the last component is refused by O_NOFOLLOW with ELOOP.
    result.outcome = errno == ENOENT  ? FileRead::Outcome::missing
                     : errno == ELOOP ? FileRead::Outcome::notRegular
                                      : FileRead::Outcome::failed;
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.outcome = FileRead::Outcome::notRegular;
    ::close(fd);
    return result;
  }
  // Exactly maxSize bytes are still accepted. The overload without a limit passes SIZE_MAX.
  if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
    result.outcome = FileRead::Outcome::tooLarge;
    ::close(fd);
    return result;
  }
  Bytes bytes;
  std::uint8_t buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The outcome stays at its initial `failed`, and the bytes gathered so far are dropped:
      // result.bytes is filled only once the end of the file is reached.
      result.error = errno;
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  result.outcome = FileRead::Outcome::read;
  result.bytes = std::move(bytes);
  return result;
}

bool replaceWhole(const std::string& hostPath, ByteSpan bytes, int& error) {
  // A file of the first name can only be one that an earlier replace left when it died: it is
  // cleared away. Where that fails (a directory stands there, say), the next free name is taken,
  // so nothing left in the directory ever stops the journal from being rewritten.
  std::string fresh = temporaryNameFor(hostPath);
  if (::unlink(fresh.c_str()) != 0 && errno != ENOENT) error = errno;
  std::optional<AppendFile> file;
  // Each pass tries the name the one before it prepared: pass 1 the first name, pass 2 name number
  // 1, and so on. Only EEXIST leads to another name; a different error ends the replace at once.
  // When every pass meets a taken name, error is left at EEXIST.
  for (int number = 1; number <= numberedNamesPerFile && !file; ++number) {
    file = AppendFile::createExclusive(fresh, error);
    if (!file && error != EEXIST) return false;
    if (!file) fresh = temporaryNameFor(hostPath, number);
  }
  if (!file) return false;
  // The contents must be on the disk before the rename. Otherwise a power loss could leave the
  // name on a file whose bytes were never written, with the old contents gone.
  if (!file->append(bytes) || !file->sync()) {
    error = file->error();
    ::unlink(fresh.c_str());
    return false;
  }
  file.reset();
  // rename swaps the name in one step, so a reader finds either the old file or the new one,
  // whole. A symbolic link under hostPath is itself replaced; the file it leads to is untouched.
  if (fault_injection::failHere() || ::rename(fresh.c_str(), hostPath.c_str()) != 0) {
    error = errno != 0 ? errno : EIO;
    ::unlink(fresh.c_str());
    return false;
  }
  // By now the new file stands under the name, so false here means only that the rename may not
  // survive a power loss, not that the old contents are still in place.
  if (!syncDirectoryOf(hostPath)) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool appendDurably(const std::string& hostPath, ByteSpan bytes, int& error) {
  if (fault_injection::failHere()) {
    error = EIO;
    return false;
  }
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat st {};
  // The order matters: nothing is written until the descriptor shows to be a regular file, and the
  // sync comes after the last byte.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAll(fd, bytes) && syncFd(fd);
  if (!ok) error = errno != 0 ? errno : EIO;
  ::close(fd);
  // The open does not tell whether it created the file, so the directory is synced after each
  // successful append.
  return ok && syncDirectoryOf(hostPath);
}

bool removeDurably(const std::string& hostPath) {
  if (fault_injection::failHere()) return false;
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link to a directory is deleted as a link and not
  // refused as a directory. A missing name still goes on to the sync, which makes durable a
  // deletion whose own sync did not happen.
  if (::lstat(hostPath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    if (::unlink(hostPath.c_str()) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return syncDirectoryOf(hostPath);
}

bool isSymbolicLink(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool existsNoFollow(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0;
}

std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory) {
  struct stat st {};
  // stat and realpath both follow links, so the numbers and the path describe the directory
  // finally reached, however it was named.
  if (::stat(directory.c_str(), &st) != 0) return std::nullopt;
  char path[PATH_MAX];
  if (::realpath(directory.c_str(), path) == nullptr) return std::nullopt;
  DirectoryIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.path = path;
  id.inodesKept = host::keepsInodes(directory, static_cast<std::uint64_t>(st.st_dev));
  return id;
}

NameIdentity nameIdentity(const std::string& hostPath) {
  NameIdentity id;
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0) return id;
  id.exists = true;
  id.inode = st.st_ino;
  id.isRegular = S_ISREG(st.st_mode);
  if (!S_ISLNK(st.st_mode)) return id;
  id.isLink = true;
  char target[PATH_MAX];
  ssize_t n = ::readlink(hostPath.c_str(), target, sizeof target);
  // readlink adds no NUL at the end, so the length it returns sets the end of the text.
  if (n > 0) id.linkTarget.assign(target, static_cast<std::size_t>(n));
  struct stat to {};
  // For a link that leads nowhere this fails: targetInode stays 0 and isRegular stays false, as
  // the lstat of the link left it.
  if (::stat(hostPath.c_str(), &to) == 0) {
    id.targetInode = to.st_ino;
    id.isRegular = S_ISREG(to.st_mode);
  }
  return id;
}

std::optional<FileContent> contentOf(const std::string& hostPath, std::size_t limit, bool followLink) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int fd = ::open(hostPath.c_str(), flags);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Only the checked part is held in memory: with a limit of 4096, a file of 10000 bytes has 4096
  // read for the CRC, while the size returned is still 10000.
  Bytes bytes(std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(st.st_size)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A file that shrank after fstat ends early; the CRC then covers the bytes really read, not the
  // zeros left in the buffer.
  bytes.resize(done);
  return FileContent{static_cast<std::uint64_t>(st.st_size), crc32(bytes)};
}

namespace host {

// Without the host's record of a process, only the id can be asked about: kill with no signal
// finds a process of that id (one that belongs to another user too).
std::optional<ProcessStamp> processStampPortably(std::uint32_t pid) {
  if (!processLivesPortably(pid)) return std::nullopt;
  // processLives takes startTimeUnknown as the sign to ask by id alone, so a stamp made here can
  // be checked later even where /proc is shown.
  return ProcessStamp{startTimeUnknown, '?'};
}

bool processLivesPortably(std::uint32_t pid) {
  // kill gives other meanings to ids that are not positive: 0 is the caller's own process group,
  // and a value too large for pid_t would turn negative and name a group, or with -1 every
  // process.
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  // EPERM means that the process exists but may not be signalled by this user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace host

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives the same empty list as one with no entries.
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(listing);
  return names;
}

}  // namespace gridlog::durable
