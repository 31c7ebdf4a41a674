// Files on POSIX: case-insensitive lookup, no-replace rename, the read-only attribute.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <tuple>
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

// The listings kept while a ListingCache lives. A directory can be spelled in more than one
// way ("CARS", "./CARS", an absolute path), so a listing belongs to the directory itself (its
// device and inode), and each spelling that was listed points to it.
struct DirectoryId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const DirectoryId& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};
struct KeptListings {
  int scopes = 0;
  std::map<std::string, DirectoryId> bySpelling;
  std::map<DirectoryId, std::vector<std::string>> byDirectory;
};
KeptListings kept;

void forgetListings() {
  kept.bySpelling.clear();
  kept.byDirectory.clear();
}

// The tool itself added or removed the last component of `hostPath`: the kept listing of its
// directory follows, so that the next lookup there need not list it again. Anything unclear
// (the directory cannot be told, a directory was renamed) and every listing is forgotten.
void keptListingChanged(const std::string& hostPath, bool added) {
  if (kept.byDirectory.empty()) return;
  auto slash = hostPath.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  struct stat st {};
  if (name.empty() || name == "." || name == ".." || ::stat(parent.c_str(), &st) != 0) {
    forgetListings();
    return;
  }
  auto at = kept.byDirectory.find(DirectoryId{st.st_dev, st.st_ino});
  if (at == kept.byDirectory.end()) return;
  auto& names = at->second;
  auto hit = std::find(names.begin(), names.end(), name);
  if (added && hit == names.end()) names.push_back(name);
  if (!added && hit != names.end()) names.erase(hit);
}

// The entries of a directory, "." and ".." aside; nothing when it cannot be listed.
std::optional<std::vector<std::string>> listDirectory(const std::string& dir, DirectoryId* id = nullptr) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  if (id != nullptr) {
    struct stat st {};
    if (::fstat(::dirfd(d), &st) != 0) {
      ::closedir(d);
      return std::nullopt;
    }
    *id = DirectoryId{st.st_dev, st.st_ino};
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

std::optional<std::string> firstFolded(const std::vector<std::string>& names, const std::string& component) {
  const std::string* best = nullptr;
  for (const auto& name : names) {
    if (foldedEqual(name, component) && (best == nullptr || name < *best)) best = &name;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

// The entry of `directory` that stands for `component`, or nothing.
std::optional<std::string> findEntry(const std::string& directory, const std::string& component) {
  std::string dir = directory.empty() ? std::string(".") : directory;
  std::string exact = directory;
  if (!exact.empty() && exact.back() != '/') exact.push_back('/');
  exact.append(component);
  if (kept.scopes > 0) {
    auto spelled = kept.bySpelling.find(dir);
    if (spelled != kept.bySpelling.end()) {
      // A kept listing answers the exact match too.
      const auto& names = kept.byDirectory.at(spelled->second);
      if (std::find(names.begin(), names.end(), component) != names.end()) return component;
      return firstFolded(names, component);
    }
  }
  if (hostExists(exact)) return component;
  if (kept.scopes > 0) {
    DirectoryId id;
    auto names = listDirectory(dir, &id);
    if (!names) return std::nullopt;
    kept.bySpelling[dir] = id;
    auto& listing = kept.byDirectory[id] = std::move(*names);
    return firstFolded(listing, component);
  }
  auto names = listDirectory(dir);
  if (!names) return std::nullopt;
  return firstFolded(*names, component);
}

bool writable(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// The host path that the lookup yields when every component matches exactly: the components
// joined by "/", empty ones dropped; and how many there are.
std::string pathAsGiven(std::string_view dosName, int& components) {
  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  components = 0;
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string_view component = dosName.substr(i, end - i);
    i = end + 1;
    if (component.empty()) continue;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(component);
    ++components;
  }
  return path;
}

}  // namespace

namespace {

// The lookup; `givenMissing` when the caller has just found that the name as given does not
// exist.
std::string resolveLooking(std::string_view dosName, bool givenMissing) {
  // A name that exists as given matched exactly in every directory on its way, and an exact
  // match wins at each level: one stat instead of one per component. A game directory's own
  // names are mostly given exactly (CARS\car01.car), and a session looks up a field of 40 cars
  // three times.
  if (!givenMissing) {
    int components = 0;
    std::string given = pathAsGiven(dosName, components);
    if (components > 1 && hostExists(given)) return given;
  }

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

}  // namespace

std::string resolveDosPath(std::string_view dosName) { return resolveLooking(dosName, false); }

ListingCache::ListingCache() { ++kept.scopes; }

ListingCache::~ListingCache() {
  if (--kept.scopes == 0) forgetListings();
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

RenameOutcome renameToHostPath(std::string_view fromDos, const std::string& toHost) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  std::string from = resolveDosPath(fromDos);
  // A name that differs from the target only in case is the same name on DOS: never a twin.
  if (hostExists(from) && hostExists(resolveDosPath(toHost))) return RenameOutcome::targetExists;
  return renameHost(from, toHost);
}

namespace {

// The lookup answered from kept listings alone, when every directory on the way is kept and
// every component is found there; otherwise nothing, and the host must be asked.
std::optional<std::string> resolveFromKeptListings(std::string_view dosName) {
  if (kept.byDirectory.empty()) return std::nullopt;
  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string component(dosName.substr(i, end - i));
    i = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == "..") return std::nullopt;
    auto spelled = kept.bySpelling.find(path.empty() ? std::string(".") : path);
    if (spelled == kept.bySpelling.end()) return std::nullopt;
    const auto& names = kept.byDirectory.at(spelled->second);
    auto hit = std::find(names.begin(), names.end(), component) != names.end() ? std::optional(component)
                                                                               : firstFolded(names, component);
    if (!hit) return std::nullopt;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(*hit);
  }
  return path;
}

// Opens an existing file: from kept listings when they know the whole name, else the name as
// given first (an exact match is what the lookup would pick), the lookup only when that fails.
int openExisting(std::string_view dosName, int flags) {
  if (auto known = resolveFromKeptListings(dosName)) return ::open(known->c_str(), flags);
  int components = 0;
  int fd = ::open(pathAsGiven(dosName, components).c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  return ::open(resolveLooking(dosName, true).c_str(), flags);
}

}  // namespace

std::optional<File> File::openReadWrite(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = openExisting(dosName, O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !writable(st)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd, static_cast<std::uint64_t>(st.st_size));
}

std::optional<File> File::openReadOnly(std::string_view dosName) {
  if (fault_injection::failHere()) return std::nullopt;
  int fd = openExisting(dosName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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
