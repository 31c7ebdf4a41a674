// Files on POSIX: the DOS file operations (no-replace rename, the read-only attribute, text
// mode for the parameters file) on names that dos_names_posix.cpp looks up, and the portable
// form of the rename that never replaces (files_linux.cpp has Linux's own).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos_names_posix.h"
#include "platform/fault_injection.h"
#include "platform/files.h"

namespace gridlog::files {

using detail::keptListingChanged;
using detail::lookUp;
using detail::lookUpHost;
using detail::Resolved;

namespace {

// The DOS read-only attribute: no write permission bit at all, whoever asks (root included).
bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

FileIdentity idOf(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0};
}

bool entryExists(const Resolved& r) {
  if (r.known != Resolved::Known::unknown) return r.known == Resolved::Known::exists;
  struct stat st {};
  return ::fstatat(r.at, r.leaf.c_str(), &st, 0) == 0;
}

bool entryIsDirectory(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return false;
  if (r.kind == Resolved::Kind::directory) return true;
  if (r.kind == Resolved::Kind::regular) return false;
  struct stat st {};
  return ::fstatat(r.at, r.leaf.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool entryIsRegularFile(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return false;
  if (r.kind != Resolved::Kind::unknown) return r.kind == Resolved::Kind::regular;
  struct stat st {};
  return ::fstatat(r.at, r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

HostFileKind entryKind(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return HostFileKind::missing;
  if (r.kind == Resolved::Kind::regular) return HostFileKind::regular;
  if (r.kind == Resolved::Kind::directory) return HostFileKind::directory;
  struct stat st {};
  if (::fstatat(r.at, r.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return HostFileKind::missing;
  if (S_ISREG(st.st_mode)) return HostFileKind::regular;
  if (S_ISDIR(st.st_mode)) return HostFileKind::directory;
  if (S_ISLNK(st.st_mode)) return HostFileKind::link;
  return HostFileKind::other;
}

bool removeEntry(const Resolved& r, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  if (r.known == Resolved::Known::missing || r.kind == Resolved::Kind::directory) return false;
  // unlink refuses a directory by itself.
  if (::unlinkat(r.at, r.leaf.c_str(), 0) != 0) return false;
  keptListingChanged(kept, r.path, false, false);
  return true;
}

RenameOutcome renameEntry(const Resolved& from, const Resolved& to, KeptListings& kept) {
  if (from.known == Resolved::Known::missing) return RenameOutcome::sourceMissing;
  if (to.known == Resolved::Known::exists) return RenameOutcome::targetExists;
  // A kept listing follows a file that moves; a directory moved and every listing goes. What a
  // listing does not show is taken for a file, unless a kept directory lies below its name.
  const bool movesFile = from.kind != Resolved::Kind::directory;
  switch (detail::renameNoReplace(from.at, from.leaf.c_str(), to.at, to.leaf.c_str())) {
    case detail::NoReplaceRename::renamed:
      break;
    case detail::NoReplaceRename::targetExists:
      return RenameOutcome::targetExists;
    case detail::NoReplaceRename::sourceMissing:
      return RenameOutcome::sourceMissing;
    case detail::NoReplaceRename::failedMidway:
      // A failed rename may have left a link behind for a moment: trust no listing.
      kept.forget();
      return RenameOutcome::failed;
    case detail::NoReplaceRename::failed:
      return RenameOutcome::failed;
  }
  keptListingChanged(kept, from.path, false, !movesFile);
  keptListingChanged(kept, to.path, true, !movesFile);
  return RenameOutcome::renamed;
}

}  // namespace

namespace detail {

NoReplaceRename renameNoReplacePortably(int fromAt, const char* from, int toAt, const char* to) {
  struct stat st {};
  // link refuses an existing name just as a rename that never replaces does.
  if (::linkat(fromAt, from, toAt, to, 0) == 0) {
    if (::unlinkat(fromAt, from, 0) == 0) return NoReplaceRename::renamed;
    ::unlinkat(toAt, to, 0);
    return NoReplaceRename::failedMidway;
  }
  const int linkError = errno;
  if (linkError == EEXIST) return NoReplaceRename::targetExists;
  if (linkError == ENOENT && ::fstatat(fromAt, from, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return NoReplaceRename::sourceMissing;
  }
  // Nor hard links (FAT, as a driver's DOS partition is): the name is looked for first and then
  // renamed. Nothing else changes the directory meanwhile: the run holds its lock, and the game
  // is not running while the tool itself works.
  if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS) return NoReplaceRename::failed;
  if (::fstatat(toAt, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return NoReplaceRename::targetExists;
  if (errno != ENOENT || ::renameat(fromAt, from, toAt, to) != 0) return NoReplaceRename::failed;
  return NoReplaceRename::renamed;
}

}  // namespace detail

bool exists(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryExists(lookUp(dosName, kept));
}

bool isDirectory(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryIsDirectory(lookUp(dosName, kept));
}

bool isRegularFile(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryIsRegularFile(lookUp(dosName, kept));
}

RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  // The new name first: when it must be listed, the old one is then found in the same listing.
  Resolved to = lookUp(toDos, kept);
  return renameEntry(lookUp(fromDos, kept), to, kept);
}

RenameOutcome renameHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  // A name that differs from the target only in case is the same name on DOS: never a twin.
  Resolved twin = lookUp(toHost, kept);
  Resolved from = lookUpHost(fromHost, kept);
  if (twin.known == Resolved::Known::exists || (twin.known == Resolved::Known::unknown && entryExists(twin))) {
    return entryExists(from) ? RenameOutcome::targetExists : RenameOutcome::sourceMissing;
  }
  Resolved to = lookUpHost(toHost, kept);
  to.known = Resolved::Known::missing;
  return renameEntry(from, to, kept);
}

RenameOutcome renameHostExact(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  Resolved from = lookUpHost(fromHost, kept);
  Resolved to = lookUpHost(toHost, kept);
  // Only a file of exactly that name stops it: the rename itself refuses one.
  if (to.known == Resolved::Known::exists) return RenameOutcome::targetExists;
  to.known = Resolved::Known::missing;
  return renameEntry(from, to, kept);
}

bool replaceHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  Resolved from = lookUpHost(fromHost, kept);
  Resolved to = lookUpHost(toHost, kept);
  // A read-only file is not replaced, as under DOS (a link is replaced itself: its own mode
  // says nothing).
  struct stat st {};
  if (to.known != Resolved::Known::missing && to.kind != Resolved::Kind::other &&
      ::fstatat(to.at, to.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && !writable(st)) {
    return false;
  }
  if (::renameat(from.at, from.leaf.c_str(), to.at, to.leaf.c_str()) != 0) {
    kept.forget();
    return false;
  }
  keptListingChanged(kept, fromHost, false, false);
  keptListingChanged(kept, toHost, true, false);
  return true;
}

bool isReadOnlyHostFile(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !writable(st);
}

HostFileKind hostFileKind(const std::string& hostPath, KeptListings& kept) {
  return entryKind(lookUpHost(hostPath, kept));
}

bool removeFile(std::string_view dosName, KeptListings& kept) { return removeEntry(lookUp(dosName, kept), kept); }

std::optional<FileIdentity> identityOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return idOf(st);
}

bool hostFileExists(const std::string& hostPath, KeptListings& kept) { return entryExists(lookUpHost(hostPath, kept)); }
bool removeHostFile(const std::string& hostPath, KeptListings& kept) {
  return removeEntry(lookUpHost(hostPath, kept), kept);
}

std::optional<File> File::checked(int fd, const std::string& hostPath, bool forWriting, KeptListings& kept) {
  std::shared_ptr<detail::FileFacts> facts = detail::keptFacts(kept, hostPath);
  if (facts == nullptr) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return std::nullopt;
    }
    detail::FileFacts seen{st.st_mode, idOf(st), static_cast<std::uint64_t>(st.st_size)};
    facts = detail::keepFacts(kept, hostPath, seen);
  }
  struct stat st {};
  st.st_mode = facts->mode;
  if (!S_ISREG(st.st_mode) || (forWriting && !writable(st))) {
    ::close(fd);
    return std::nullopt;
  }
  File file(fd, facts->length, facts->id);
  file.hostPath_ = hostPath;
  file.facts_ = facts;
  return file;
}

std::optional<File> File::openExisting(std::string_view dosName, bool forWriting, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  std::string hostPath;
  // Without blocking: the open of a FIFO (a cfg.dat or lapbook.ini made with mkfifo) would wait
  // for a writer for ever. The open's check refuses anything but a regular file, whose reads
  // and writes O_NONBLOCK does not change.
  int fd = detail::openExisting(dosName, (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC, kept, hostPath);
  if (fd < 0) return std::nullopt;
  return checked(fd, hostPath, forWriting, kept);
}

std::optional<File> File::create(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUp(dosName, kept);
  int fd = -1;
  if (r.known == Resolved::Known::missing) {
    fd = ::openat(r.at, r.leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::nullopt;
  }
  if (fd < 0) {
    struct stat st {};
    // An existing read-only file is not replaced, as under DOS.
    if (::fstatat(r.at, r.leaf.c_str(), &st, 0) == 0 && (!S_ISREG(st.st_mode) || !writable(st))) return std::nullopt;
    fd = ::openat(r.at, r.leaf.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
  }
  keptListingChanged(kept, r.path, true, false);
  File file(fd, std::nullopt, std::nullopt);
  file.hostPath_ = r.path;
  return file;
}

std::optional<File> File::createNewHost(const std::string& hostPath, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUpHost(hostPath, kept);
  int fd = ::openat(r.at, r.leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  keptListingChanged(kept, hostPath, true, false);
  File file(fd, std::nullopt, std::nullopt);
  file.hostPath_ = hostPath;
  return file;
}

std::optional<File> File::openHostReadWrite(const std::string& hostPath, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUpHost(hostPath, kept);
  if (r.known == Resolved::Known::missing) return std::nullopt;
  // Without blocking: a FIFO put in a file's place must not hang the run.
  int fd = ::openat(r.at, r.leaf.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return checked(fd, hostPath, true, kept);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    hostPath_ = std::move(other.hostPath_);
    facts_ = std::move(other.facts_);
    lengthAtOpen_ = std::exchange(other.lengthAtOpen_, std::nullopt);
    idAtOpen_ = std::exchange(other.idAtOpen_, std::nullopt);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> File::length() {
  if (fault_injection::failHere()) return std::nullopt;
  if (fd_ >= 0 && lengthAtOpen_) return lengthAtOpen_;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileIdentity> File::id() {
  if (fd_ >= 0 && idAtOpen_) return idAtOpen_;
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return idOf(st);
}

bool File::seek(std::uint64_t offset) {
  if (fault_injection::failHere()) return failed(EIO);
  if (fd_ < 0) return failed(EBADF);
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset)) return true;
  return failed(errno != 0 ? errno : EIO);
}

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  if (fault_injection::failHere()) return std::nullopt;
  if (fd_ < 0) return std::nullopt;
  std::size_t got = 0;
  while (got < buffer.size()) {
    ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

bool File::write(std::span<const std::uint8_t> bytes) {
  if (fault_injection::failHere()) return failed(EIO);
  if (fd_ < 0) return failed(EBADF);
  lengthAtOpen_.reset();
  if (auto facts = facts_.lock()) facts->length.reset();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::sync() {
  if (fault_injection::failHere()) return failed(EIO);
  if (fd_ < 0) return failed(EBADF);
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return failed(errno);
  }
  return true;
}

bool File::close() {
  lengthAtOpen_.reset();
  if (fd_ < 0) return failed(EBADF);
  int fd = std::exchange(fd_, -1);
  bool injected = fault_injection::failHere();
  if (::close(fd) != 0) return failed(errno);
  return !injected || failed(EIO);
}

}  // namespace gridlog::files
