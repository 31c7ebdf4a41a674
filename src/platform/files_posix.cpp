// Files on POSIX: the DOS file operations (no-replace rename, the read-only attribute, text
// mode for the parameters file) on names that dos_names_posix.cpp looks up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos_names_posix.h"
#include "platform/fault_injection.h"
#include "platform/files.h"

namespace gridlog::files {

using detail::forgetListings;
using detail::hostExists;
using detail::keptListingChanged;
using detail::openExisting;

namespace {
// The DOS read-only attribute: no write permission bit at all, whoever asks (root included).
bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// Every file the tool opens must be a regular file. It is opened without blocking, since the
// open of a FIFO (a cfg.dat or lapbook.ini made with mkfifo) would wait for a writer for ever;
// once it is known to be a regular file, its reads and writes block as usual.
bool blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
}  // namespace

bool exists(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  return hostExists(resolveDosPath(dosName));
}

bool isDirectory(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  struct stat st {};
  return ::stat(resolveDosPath(dosName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  struct stat st {};
  return ::lstat(resolveDosPath(dosName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileIdentity> identityOf(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sameHostFile(const std::string& hostA, const std::string& hostB) {
  auto a = identityOf(hostA);
  return a && a == identityOf(hostB);
}

bool removeFile(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  std::string path = resolveDosPath(dosName);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::unlink(path.c_str()) != 0) return false;
  keptListingChanged(path, false);
  return true;
}

bool removeHostFile(const std::string& hostPath) {
  if (fault_injection::failHere()) return false;
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::unlink(hostPath.c_str()) != 0) return false;
  keptListingChanged(hostPath, false);
  return true;
}

bool isReadOnlyHostFile(const std::string& hostPath) {
  struct stat st {};
  return ::lstat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !writable(st);
}

bool hostFileExists(const std::string& hostPath) { return hostExists(hostPath); }

namespace {

RenameOutcome renamedWithListings(const std::string& from, const std::string& to, bool directory) {
  if (directory) {
    forgetListings();
  } else {
    keptListingChanged(from, false);
    keptListingChanged(to, true);
  }
  return RenameOutcome::renamed;
}

RenameOutcome renameHostChecked(const std::string& from, const std::string& to, bool directory) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return renamedWithListings(from, to, directory);
  }
  if (errno == EEXIST) return RenameOutcome::targetExists;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return RenameOutcome::failed;
  // A file system without RENAME_NOREPLACE: link refuses an existing name just as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? RenameOutcome::targetExists : RenameOutcome::failed;
  }
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return RenameOutcome::failed;
  }
  return renamedWithListings(from, to, directory);
}

RenameOutcome renameHost(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return RenameOutcome::sourceMissing;
  if (hostExists(to)) return RenameOutcome::targetExists;
  RenameOutcome outcome = renameHostChecked(from, to, S_ISDIR(st.st_mode));
  // A failed rename may have left a link behind for a moment: trust no listing.
  if (outcome == RenameOutcome::failed) forgetListings();
  return outcome;
}

}  // namespace

RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  return renameHost(resolveDosPath(fromDos), resolveDosPath(toDos));
}

RenameOutcome renameHostFile(const std::string& fromHost, const std::string& toHost) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  // A name that differs from the target only in case is the same name on DOS: never a twin.
  if (hostExists(fromHost) && hostExists(resolveDosPath(toHost))) return RenameOutcome::targetExists;
  return renameHost(fromHost, toHost);
}

HostFileKind hostFileKind(const std::string& hostPath) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0) return HostFileKind::missing;
  if (S_ISREG(st.st_mode)) return HostFileKind::regular;
  if (S_ISDIR(st.st_mode)) return HostFileKind::directory;
  if (S_ISLNK(st.st_mode)) return HostFileKind::link;
  return HostFileKind::other;
}

RenameOutcome renameHostExact(const std::string& fromHost, const std::string& toHost) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  struct stat st {};
  if (::lstat(fromHost.c_str(), &st) != 0) return RenameOutcome::sourceMissing;
  RenameOutcome outcome = renameHostChecked(fromHost, toHost, S_ISDIR(st.st_mode));
  if (outcome == RenameOutcome::failed) forgetListings();
  return outcome;
}

bool replaceHostFile(const std::string& fromHost, const std::string& toHost) {
  if (fault_injection::failHere()) return false;
  // A read-only file is not replaced, as under DOS (a link is replaced itself: its own mode
  // says nothing).
  struct stat st {};
  if (::lstat(toHost.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !writable(st)) return false;
  if (::rename(fromHost.c_str(), toHost.c_str()) != 0) {
    forgetListings();
    return false;
  }
  keptListingChanged(fromHost, false);
  keptListingChanged(toHost, true);
  return true;
}

RenameOutcome renameToHostPath(std::string_view fromDos, const std::string& toHost) {
  return renameHostFile(resolveDosPath(fromDos), toHost);
}

std::optional<File> File::openReadWrite(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = openExisting(dosName, O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !writable(st) || !blocking(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, static_cast<std::uint64_t>(st.st_size));
}

std::optional<File> File::openReadOnly(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = openExisting(dosName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !blocking(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, static_cast<std::uint64_t>(st.st_size));
}

std::optional<File> File::create(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  std::string path = resolveDosPath(dosName);
  struct stat st {};
  // An existing read-only file is not replaced, as under DOS.
  if (::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !writable(st))) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  keptListingChanged(path, true);
  return File(fd, std::nullopt);
}

std::optional<File> File::createNewHost(const std::string& hostPath) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  keptListingChanged(hostPath, true);
  return File(fd, std::nullopt);
}

std::optional<File> File::openHostReadWrite(const std::string& hostPath) {
  if (fault_injection::failHere()) return std::nullopt;
  // Without blocking: a FIFO put in a file's place must not hang the run.
  int fd = ::open(hostPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !writable(st) || !blocking(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, static_cast<std::uint64_t>(st.st_size));
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lengthAtOpen_(std::exchange(other.lengthAtOpen_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    lengthAtOpen_ = std::exchange(other.lengthAtOpen_, std::nullopt);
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

bool File::seek(std::uint64_t offset) {
  if (fault_injection::failHere()) return false;
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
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
  if (fault_injection::failHere()) return false;
  if (fd_ < 0) return false;
  lengthAtOpen_.reset();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::close() {
  lengthAtOpen_.reset();
  if (fd_ < 0) return false;
  int fd = std::exchange(fd_, -1);
  bool injected = fault_injection::failHere();
  return ::close(fd) == 0 && !injected;
}

std::optional<std::vector<std::uint8_t>> readWhole(std::string_view dosName) {
  auto file = File::openReadOnly(dosName);
  if (!file) return std::nullopt;
  auto size = file->length();
  if (!size) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
  auto got = file->read(bytes);
  if (!got || *got != bytes.size()) return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::string>> readTextLines(std::string_view dosName) {
  auto bytes = readWhole(dosName);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  // A last line whose LF was lost (a file cut after its CR) still ends at its CR.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool writeTextLines(std::string_view dosName, std::string_view newFileDosName, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  const std::string target = resolveDosPath(dosName);
  const std::string fresh = resolveDosPath(newFileDosName);
  // A new file left by a save that was cut off is replaced; a link there is removed, never
  // written through.
  struct stat st {};
  if (::lstat(fresh.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) removeHostFile(fresh);
  auto file = File::createNewHost(fresh);
  if (!file) return false;
  bool ok = file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  ok = file->close() && ok;
  // The old file goes only when the new one is complete: a full disk costs nothing.
  if (ok) ok = replaceHostFile(fresh, target);
  if (!ok) removeHostFile(fresh);
  return ok;
}

}  // namespace gridlog::files
