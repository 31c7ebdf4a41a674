// Files on POSIX: case-insensitive lookup, no-replace rename, the read-only attribute.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/fixed_text.h"

namespace gridlog::files {
namespace {

bool hostExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool foldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}

// The entry of `directory` that stands for `component`, or nothing.
std::optional<std::string> findEntry(const std::string& directory, const std::string& component) {
  std::string dir = directory.empty() ? std::string(".") : directory;
  std::string exact = directory;
  if (!exact.empty() && exact.back() != '/') exact.push_back('/');
  exact.append(component);
  if (hostExists(exact)) return component;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (foldedEqual(name, component) && (!best || name < *best)) best = std::string(name);
  }
  ::closedir(d);
  return best;
}

bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

}  // namespace

std::string resolveDosPath(std::string_view dosName) {
  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  bool matching = true;
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string component(dosName.substr(i, end - i));
    i = end + 1;
    if (component.empty()) continue;
    if (matching && component != "." && component != "..") {
      if (auto hit = findEntry(path, component)) {
        component = *hit;
      } else {
        matching = false;
      }
    }
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(component);
  }
  return path;
}

bool exists(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  return hostExists(resolveDosPath(dosName));
}

bool isDirectory(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  struct stat st {};
  return ::stat(resolveDosPath(dosName).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(std::string_view dosName) {
  if (fault_injection::failHere()) return false;
  std::string path = resolveDosPath(dosName);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

namespace {

RenameOutcome renameHost(const std::string& from, const std::string& to) {
  if (!hostExists(from)) return RenameOutcome::sourceMissing;
  if (hostExists(to)) return RenameOutcome::targetExists;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameOutcome::renamed;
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
  return RenameOutcome::renamed;
}

}  // namespace

RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  return renameHost(resolveDosPath(fromDos), resolveDosPath(toDos));
}

RenameOutcome renameToHostPath(std::string_view fromDos, const std::string& toHost) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  std::string from = resolveDosPath(fromDos);
  // A name that differs from the target only in case is the same name on DOS: never a twin.
  if (hostExists(from) && hostExists(resolveDosPath(toHost))) return RenameOutcome::targetExists;
  return renameHost(from, toHost);
}

std::optional<File> File::openReadWrite(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = ::open(resolveDosPath(dosName).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !writable(st)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd);
}

std::optional<File> File::openReadOnly(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = ::open(resolveDosPath(dosName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd);
}

std::optional<File> File::create(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  std::string path = resolveDosPath(dosName);
  struct stat st {};
  // An existing read-only file is not replaced, as under DOS.
  if (::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !writable(st))) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return File(fd);
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> File::length() {
  if (fault_injection::failHere()) return std::nullopt;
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
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool writeTextLines(std::string_view dosName, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  auto file = File::create(dosName);
  if (!file) return false;
  bool ok = file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return file->close() && ok;
}

}  // namespace gridlog::files
