#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/whole_files.h"
#include "util/host_paths.h"
#include "util/message.h"
#include "util/numbered_names.h"

namespace gridlog::whole_files {

namespace {

constexpr int defaultTerminalWidth = 80;

FileRead unreadable(std::string reason) {
  FileRead result;
  result.reason = std::move(reason);
  return result;
}

// Why a file cannot be read or written, when the system gives no reason of its own.
constexpr Message cannotBeListed{"it cannot be listed"};
constexpr Message cannotBeOpened{"it cannot be opened"};
constexpr Message lengthUnknown{"its length cannot be told"};
constexpr Message notRegular{"not a regular file"};
constexpr Message readFailed{"a read failed"};
constexpr Message cannotBeWritten{"it cannot be written"};
constexpr Message cannotTakeName{"it cannot take its name"};
constexpr Message cannotBeMade{"it cannot be made"};

std::string systemReason(Message fallback) { return errno != 0 ? std::strerror(errno) : fallback.c_str(); }

void tell(std::string* whyNot, std::string reason) {
  if (whyNot != nullptr) *whyNot = std::move(reason);
}

struct Closer {
  explicit Closer(int descriptor) : fd(descriptor) {}
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::link;
  return FileKind::other;
}

bool writeAll(int fd, ByteSpan bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// A new file of this name, made here or not at all: O_EXCL never follows a link that stands
// under the name, not even one that leads nowhere. Written whole and, when asked, synced.
// -1 with errno EEXIST when something stands there.
int createExclusively(const std::string& path, ByteSpan bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
  const int saved = errno;
  written = ::close(fd) == 0 && written;
  if (written) return 0;
  ::unlink(path.c_str());
  errno = saved != 0 ? saved : EIO;
  return -2;
}

bool taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool listInto(const std::string& root, const std::string& relative, bool recursive, std::vector<ListedEntry>& out,
              std::string* whyNot, std::string* failedFolder) {
  const std::string folder = relative.empty() ? root : host_paths::joined(root, relative);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    tell(whyNot, systemReason(cannotBeListed));
    tell(failedFolder, relative);
    return false;
  }
  std::vector<ListedEntry> here;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ListedEntry listed;
    listed.relative = relative;
    if (!relative.empty()) listed.relative += '/';
    listed.relative += name;
    listed.path = host_paths::joined(root, listed.relative);
    // The listing's own type where the file system gives one (a season's thousand packages
    // need no stat each); a stat where it does not.
    switch (entry->d_type) {
      case DT_REG:
        listed.kind = FileKind::regular;
        break;
      case DT_DIR:
        listed.kind = FileKind::directory;
        break;
      case DT_LNK:
        listed.kind = FileKind::link;
        break;
      case DT_UNKNOWN: {
        struct stat st {};
        listed.kind = ::lstat(listed.path.c_str(), &st) == 0 ? kindOf(st.st_mode) : FileKind::missing;
        break;
      }
      default:
        listed.kind = FileKind::other;
    }
    here.push_back(std::move(listed));
    errno = 0;
  }
  const int failed = errno;
  ::closedir(dir);
  if (failed != 0) {
    tell(whyNot, std::strerror(failed));
    tell(failedFolder, relative);
    return false;
  }
  for (auto& entry : here) {
    const bool descend = recursive && entry.kind == FileKind::directory;
    std::string sub = entry.relative;
    out.push_back(std::move(entry));
    if (descend && !listInto(root, sub, recursive, out, whyNot, failedFolder)) return false;
  }
  return true;
}

// One open, then everything from the open file: a name that changes meanwhile cannot make the
// check and the read see two files. O_NONBLOCK: a FIFO under the name must not wait for a
// writer (the check below refuses it); O_NOCTTY: a terminal never becomes the program's own.
// The descriptor of a regular file of at most maxLength bytes (result read, with its length);
// -1 otherwise, with the result saying why.
int openChecked(const std::string& path, std::uint64_t maxLength, FileRead& result) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    result = unreadable(systemReason(cannotBeOpened));
    return -1;
  }
  Closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result = unreadable(systemReason(lengthUnknown));
  } else if (S_ISDIR(st.st_mode)) {
    result = unreadable(std::strerror(EISDIR));
  } else if (!S_ISREG(st.st_mode)) {
    result = unreadable(notRegular.c_str());
  } else {
    result = FileRead{};
    // The length of the file as it was opened: a sparse file of a terabyte is refused here.
    result.length = static_cast<std::uint64_t>(st.st_size);
    result.outcome = result.length > maxLength ? FileRead::Outcome::tooLong : FileRead::Outcome::read;
  }
  if (result.outcome != FileRead::Outcome::read) return -1;
  closer.fd = -1;
  return fd;
}

}  // namespace

FileRead readFileInto(const std::string& path, std::uint64_t maxLength, Bytes& buffer) {
  FileRead result;
  const int fd = openChecked(path, maxLength, result);
  if (fd < 0) return result;
  const Closer closer{fd};
  // Straight into the kept buffer, in one read asking one byte more than the file had: a regular
  // file that gives fewer bytes than asked has ended. A file that grows meanwhile is read on,
  // never past one byte beyond the limit. The buffer only grows, so a season's packages are read
  // into memory that is neither given back nor cleared between files.
  constexpr std::size_t piece = 65536;
  const std::uint64_t room = maxLength + 1;
  if (buffer.size() < result.length + 1) buffer.resize(static_cast<std::size_t>(result.length) + 1);
  std::size_t got = 0;
  while (got < room) {
    if (got == buffer.size()) buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got + piece, room)));
    const auto space =
        std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room))).subspan(got);
    const ssize_t n = ::read(fd, space.data(), space.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(systemReason(readFailed));
    }
    got += static_cast<std::size_t>(n);
    if (n == 0 || (static_cast<std::size_t>(n) < space.size() && got >= result.length)) break;
  }
  result.length = got;
  if (got > maxLength) {
    result.outcome = FileRead::Outcome::tooLong;
    return result;
  }
  result.outcome = FileRead::Outcome::read;
  return result;
}

FilePieces::FilePieces(const std::string& path, std::uint64_t maxLength) {
  handle_ = openChecked(path, maxLength, opened_);
}

FilePieces::~FilePieces() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::size_t> FilePieces::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (handle_ < 0) return std::nullopt;
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n =
        ::pread(static_cast<int>(handle_), into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

CreateOutcome createFile(const std::string& path, ByteSpan bytes) {
  errno = 0;
  const int made = createExclusively(path, bytes, false);
  if (made == 0) return CreateOutcome::created;
  // O_NOFOLLOW on a link gives ELOOP on some systems where O_EXCL is not checked first.
  if (made == -1 && (errno == EEXIST || errno == ELOOP)) return CreateOutcome::exists;
  return CreateOutcome::failed;
}

bool overwriteInPlace(const std::string& path, std::uint64_t offset, ByteSpan bytes) {
  // O_NOFOLLOW: a link is refused, not written through; O_NONBLOCK: a FIFO without a reader is
  // refused at once instead of waiting for one. No O_CREAT, no O_TRUNC: the file stays itself.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  Closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (offset > length || bytes.size() > length - offset) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  closer.fd = -1;
  return ::close(fd) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool writeFile(const std::string& path, ByteSpan bytes, std::string* whyNot) {
  const std::string last = host_paths::lastComponentOf(path);
  if (last.empty() || last == "." || last == "..") {
    tell(whyNot, std::strerror(EISDIR));
    return false;
  }
  // A leftover under a temporary name is passed by; another run that takes the same free name
  // between the look and the create makes the create fail, and the next name is tried. One pass
  // over the names, the rule of util/numbered_names.h.
  for (int number = 0; number < numberedNamesPerFile; ++number) {
    const std::string temporary = temporaryNameFor(path, number);
    if (taken(temporary)) continue;
    errno = 0;
    const int made = createExclusively(temporary, bytes, true);
    if (made == -1 && errno == EEXIST) continue;
    if (made != 0) {
      tell(whyNot, systemReason(cannotBeWritten));
      return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      tell(whyNot, systemReason(cannotTakeName));
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }
  tell(whyNot, std::strerror(EEXIST));
  return false;
}

bool makeDirectories(const std::string& path, std::string* whyNot) {
  if (path.empty()) {
    tell(whyNot, std::strerror(ENOENT));
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    tell(whyNot, std::strerror(ENOTDIR));
    return false;
  }
  const std::string folder = host_paths::folderOf(path);
  if (!folder.empty() && folder != path && !makeDirectories(folder, whyNot)) return false;
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
  }
  tell(whyNot, systemReason(cannotBeMade));
  return false;
}

FileIdentity identityOf(const std::string& path, bool followLink) {
  struct stat st {};
  FileIdentity identity;
  if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return identity;
  identity.kind = kindOf(st.st_mode);
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  identity.links = static_cast<std::uint64_t>(st.st_nlink);
  return identity;
}

std::optional<std::vector<ListedEntry>> listDirectory(const std::string& path, bool recursive, std::string* whyNot,
                                                      std::string* failedFolder) {
  std::vector<ListedEntry> entries;
  if (!listInto(path, "", recursive, entries, whyNot, failedFolder)) return std::nullopt;
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.relative < b.relative; });
  return entries;
}

std::string currentDirectory() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > 65536) return ".";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return host_paths::joined(currentDirectory(), path);
}

int terminalWidth() {
  if (const char* columns = std::getenv("COLUMNS")) {
    int width = 0;
    const char* end = columns + std::strlen(columns);
    auto [stop, fault] = std::from_chars(columns, end, width);
    if (fault == std::errc() && stop == end && width > 0) return width;
  }
  if (::isatty(STDOUT_FILENO) != 0) {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  }
  return defaultTerminalWidth;
}

}  // namespace gridlog::whole_files
