// Files on Windows: the DOS file operations (no-replace rename, the read-only attribute, text
// mode for the parameters file) on names that dos_names_win32.cpp looks up, through CreateFileW
// and MoveFileExW on "\\?\" paths. Where the POSIX build opens with O_NOFOLLOW, the handle is
// opened on a reparse point itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused when its
// attributes show one.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/dos_names_win32.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/host_win32.h"
#include "util/fixed_text.h"

namespace gridlog::files {

using detail::keptListingChanged;
using detail::lookUp;
using detail::lookUpHost;
using detail::Resolved;

namespace {

constexpr DWORD readOnlyAttribute = FILE_ATTRIBUTE_READONLY;

// What stands under the name itself; nothing when nothing does.
std::optional<DWORD> attributesOf(const std::string& path) { return win32::attributesOf(path); }

bool isLinkAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool isDirectoryAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isRegularAttributes(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

FileIdentity idOf(const win32::Facts& facts) { return FileIdentity{facts.volume, facts.idLow, facts.idHigh}; }

bool entryExists(const Resolved& r) {
  if (r.known != Resolved::Known::unknown) return r.known == Resolved::Known::exists;
  return attributesOf(r.path).has_value();
}

bool entryIsDirectory(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return false;
  if (r.kind == Resolved::Kind::directory) return true;
  if (r.kind == Resolved::Kind::regular) return false;
  // A junction or a link to a folder is a folder, as stat follows a link on POSIX.
  auto attributes = attributesOf(r.path);
  return attributes && isDirectoryAttributes(*attributes);
}

bool entryIsRegularFile(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return false;
  if (r.kind != Resolved::Kind::unknown) return r.kind == Resolved::Kind::regular;
  auto attributes = attributesOf(r.path);
  return attributes && isRegularAttributes(*attributes);
}

HostFileKind entryKind(const Resolved& r) {
  if (r.known == Resolved::Known::missing) return HostFileKind::missing;
  if (r.kind == Resolved::Kind::regular) return HostFileKind::regular;
  if (r.kind == Resolved::Kind::directory) return HostFileKind::directory;
  auto attributes = attributesOf(r.path);
  if (!attributes) return HostFileKind::missing;
  if (isLinkAttributes(*attributes)) return HostFileKind::link;
  if (isDirectoryAttributes(*attributes)) return HostFileKind::directory;
  if (isRegularAttributes(*attributes)) return HostFileKind::regular;
  return HostFileKind::other;
}

bool removeEntry(const Resolved& r, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  if (r.known == Resolved::Known::missing || r.kind == Resolved::Kind::directory) return false;
  auto path = win32::windowsPath(r.path);
  if (!path) return false;
  const DWORD attributes = ::GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (isDirectoryAttributes(attributes)) {
    // A link to a folder goes as a folder's link does, never entered; a folder itself stays.
    if (!isLinkAttributes(attributes) || ::RemoveDirectoryW(path->c_str()) == 0) return false;
  } else if (::DeleteFileW(path->c_str()) == 0) {
    // POSIX removes a file without write permission (the folder decides): so does this, as
    // the read-only attribute alone stops DeleteFileW.
    if ((attributes & readOnlyAttribute) == 0 || ::GetLastError() != ERROR_ACCESS_DENIED ||
        ::SetFileAttributesW(path->c_str(), attributes & ~readOnlyAttribute) == 0) {
      return false;
    }
    if (::DeleteFileW(path->c_str()) == 0) {
      ::SetFileAttributesW(path->c_str(), attributes);
      return false;
    }
  }
  keptListingChanged(kept, r.path, false, false);
  return true;
}

// The no-replace rename: MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when anything
// stands under the new name, in any letter case (Windows' names are the same without case, as
// DOS's are), and it reaches the disk before it returns.
RenameOutcome renameEntry(const Resolved& from, const Resolved& to, KeptListings& kept) {
  if (from.known == Resolved::Known::missing) return RenameOutcome::sourceMissing;
  if (to.known == Resolved::Known::exists) return RenameOutcome::targetExists;
  auto fromPath = win32::windowsPath(from.path);
  auto toPath = win32::windowsPath(to.path);
  if (!fromPath || !toPath) return RenameOutcome::failed;
  const bool movesFile = from.kind != Resolved::Kind::directory;
  if (::MoveFileExW(fromPath->c_str(), toPath->c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return RenameOutcome::targetExists;
    if (::GetFileAttributesW(fromPath->c_str()) == INVALID_FILE_ATTRIBUTES) return RenameOutcome::sourceMissing;
    // A folder under the new name gives "access denied" rather than "exists".
    if (::GetFileAttributesW(toPath->c_str()) != INVALID_FILE_ATTRIBUTES) return RenameOutcome::targetExists;
    return RenameOutcome::failed;
  }
  keptListingChanged(kept, from.path, false, !movesFile);
  keptListingChanged(kept, to.path, true, !movesFile);
  return RenameOutcome::renamed;
}

bool existsAt(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryExists(lookUp(dosName, kept));
}

bool isDirectoryAt(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryIsDirectory(lookUp(dosName, kept));
}

bool isRegularFileAt(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  return entryIsRegularFile(lookUp(dosName, kept));
}

}  // namespace

bool isReadOnlyHostFile(const std::string& hostPath) {
  auto attributes = attributesOf(hostPath);
  return attributes && isRegularAttributes(*attributes) && (*attributes & readOnlyAttribute) != 0;
}

HostFileKind hostFileKind(const std::string& hostPath, KeptListings& kept) {
  return entryKind(lookUpHost(hostPath, kept));
}

RenameOutcome renameHostExact(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  Resolved from = lookUpHost(fromHost, kept);
  Resolved to = lookUpHost(toHost, kept);
  if (to.known == Resolved::Known::exists) return RenameOutcome::targetExists;
  to.known = Resolved::Known::missing;
  return renameEntry(from, to, kept);
}

bool replaceHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return false;
  // A read-only file is not replaced, as under DOS (a link is replaced itself).
  if (isReadOnlyHostFile(toHost)) return false;
  auto fromPath = win32::windowsPath(fromHost);
  auto toPath = win32::windowsPath(toHost);
  if (!fromPath || !toPath ||
      ::MoveFileExW(fromPath->c_str(), toPath->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    kept.forget();
    return false;
  }
  keptListingChanged(kept, fromHost, false, false);
  keptListingChanged(kept, toHost, true, false);
  return true;
}

bool exists(std::string_view dosName, KeptListings& kept) { return existsAt(dosName, kept); }
bool isDirectory(std::string_view dosName, KeptListings& kept) { return isDirectoryAt(dosName, kept); }
bool isRegularFile(std::string_view dosName, KeptListings& kept) { return isRegularFileAt(dosName, kept); }
bool removeFile(std::string_view dosName, KeptListings& kept) { return removeEntry(lookUp(dosName, kept), kept); }

std::optional<FileIdentity> identityOf(const std::string& hostPath) {
  win32::Handle handle(win32::open(hostPath, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true));
  if (!handle.valid()) return std::nullopt;
  auto facts = win32::factsOf(handle.get());
  if (!facts) return std::nullopt;
  return idOf(*facts);
}

bool hostFileExists(const std::string& hostPath, KeptListings& kept) { return entryExists(lookUpHost(hostPath, kept)); }
bool removeHostFile(const std::string& hostPath, KeptListings& kept) {
  return removeEntry(lookUpHost(hostPath, kept), kept);
}

RenameOutcome renameFile(std::string_view fromDos, std::string_view toDos, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  Resolved to = lookUp(toDos, kept);
  return renameEntry(lookUp(fromDos, kept), to, kept);
}

RenameOutcome renameHostFile(const std::string& fromHost, const std::string& toHost, KeptListings& kept) {
  if (fault_injection::failHere()) return RenameOutcome::failed;
  // A name that differs from the target only in case is the same name on DOS (and on Windows).
  Resolved twin = lookUp(toHost, kept);
  Resolved from = lookUpHost(fromHost, kept);
  if (twin.known == Resolved::Known::exists || (twin.known == Resolved::Known::unknown && entryExists(twin))) {
    return entryExists(from) ? RenameOutcome::targetExists : RenameOutcome::sourceMissing;
  }
  Resolved to = lookUpHost(toHost, kept);
  to.known = Resolved::Known::missing;
  return renameEntry(from, to, kept);
}

std::optional<File> File::checked(int fd, const std::string& hostPath, bool forWriting, KeptListings& kept) {
  HANDLE handle = win32::intAsHandle(fd);
  std::shared_ptr<detail::FileFacts> facts = detail::keptFacts(kept, hostPath);
  if (facts == nullptr) {
    auto seen = win32::factsOf(handle);
    if (!seen) {
      // A console, NUL, a pipe: no file's information, and no file on a disk.
      ::CloseHandle(handle);
      return std::nullopt;
    }
    facts = detail::keepFacts(kept, hostPath, {seen->attributes, seen->onDisk, idOf(*seen), seen->length});
  }
  const bool regular = facts->onDisk && isRegularAttributes(facts->attributes);
  if (!regular || (forWriting && (facts->attributes & readOnlyAttribute) != 0)) {
    ::CloseHandle(handle);
    return std::nullopt;
  }
  File file(fd, facts->length, facts->id);
  file.hostPath_ = hostPath;
  file.facts_ = facts;
  return file;
}

namespace {

// An existing file, opened through a link as on POSIX (the open's check then sees the file it
// leads to); every other program may go on reading, writing and renaming it.
HANDLE openExistingHandle(const std::string& hostPath, bool forWriting) {
  const DWORD access = GENERIC_READ | (forWriting ? GENERIC_WRITE : 0);
  return win32::open(hostPath, access, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true);
}

}  // namespace

std::optional<File> File::openExisting(std::string_view dosName, bool forWriting, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUp(dosName, kept);
  if (r.known == Resolved::Known::missing) return std::nullopt;
  HANDLE handle = openExistingHandle(r.path, forWriting);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return checked(win32::handleAsInt(handle), r.path, forWriting, kept);
}

std::optional<File> File::create(std::string_view dosName, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUp(dosName, kept);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (r.known == Resolved::Known::missing) {
    handle = win32::open(r.path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, true);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return std::nullopt;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // An existing read-only file is not replaced, as under DOS; an existing file stays itself
    // and is cut to nothing (as O_TRUNC does: its attributes are its own).
    auto attributes = attributesOf(r.path);
    if (attributes && (isDirectoryAttributes(*attributes) || (*attributes & readOnlyAttribute) != 0)) {
      return std::nullopt;
    }
    handle = win32::open(r.path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, true);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    auto facts = win32::factsOf(handle);
    if (!facts || !facts->isRegular() || ::SetEndOfFile(handle) == 0) {
      ::CloseHandle(handle);
      return std::nullopt;
    }
  }
  keptListingChanged(kept, r.path, true, false);
  File file(win32::handleAsInt(handle), std::nullopt, std::nullopt);
  file.hostPath_ = r.path;
  return file;
}

std::optional<File> File::createNewHost(const std::string& hostPath, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  // CREATE_NEW on the reparse point itself: anything under the name, a link included, fails it.
  HANDLE handle = win32::open(hostPath, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  keptListingChanged(kept, hostPath, true, false);
  File file(win32::handleAsInt(handle), std::nullopt, std::nullopt);
  file.hostPath_ = hostPath;
  return file;
}

std::optional<File> File::openHostReadWrite(const std::string& hostPath, KeptListings& kept) {
  if (fault_injection::failHere()) return std::nullopt;
  Resolved r = lookUpHost(hostPath, kept);
  if (r.known == Resolved::Known::missing) return std::nullopt;
  HANDLE handle = openExistingHandle(hostPath, true);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return checked(win32::handleAsInt(handle), hostPath, true, kept);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::CloseHandle(win32::intAsHandle(fd_));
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
  if (fd_ >= 0) ::CloseHandle(win32::intAsHandle(fd_));
}

std::optional<std::uint64_t> File::length() {
  if (fault_injection::failHere()) return std::nullopt;
  if (fd_ >= 0 && lengthAtOpen_) return lengthAtOpen_;
  LARGE_INTEGER size{};
  if (fd_ < 0 || ::GetFileSizeEx(win32::intAsHandle(fd_), &size) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileIdentity> File::id() {
  if (fd_ >= 0 && idAtOpen_) return idAtOpen_;
  if (fd_ < 0) return std::nullopt;
  auto facts = win32::factsOf(win32::intAsHandle(fd_));
  if (!facts) return std::nullopt;
  return idOf(*facts);
}

bool File::seek(std::uint64_t offset) {
  if (fault_injection::failHere()) return failed(EIO);
  if (fd_ < 0) return failed(EBADF);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (::SetFilePointerEx(win32::intAsHandle(fd_), at, nullptr, FILE_BEGIN) != 0) return true;
  return failed(win32::lastErrno());
}

std::optional<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  if (fault_injection::failHere()) return std::nullopt;
  if (fd_ < 0) return std::nullopt;
  std::size_t got = 0;
  while (got < buffer.size()) {
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1U << 30U));
    DWORD n = 0;
    if (::ReadFile(win32::intAsHandle(fd_), buffer.data() + got, asked, &n, nullptr) == 0) return std::nullopt;
    if (n == 0) break;
    got += n;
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
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30U));
    DWORD n = 0;
    if (::WriteFile(win32::intAsHandle(fd_), bytes.data() + done, piece, &n, nullptr) == 0 || n == 0) {
      return failed(win32::lastErrno());
    }
    done += n;
  }
  return true;
}

bool File::sync() {
  if (fault_injection::failHere()) return failed(EIO);
  if (fd_ < 0) return failed(EBADF);
  if (::FlushFileBuffers(win32::intAsHandle(fd_)) == 0) return failed(win32::lastErrno());
  return true;
}

bool File::close() {
  lengthAtOpen_.reset();
  if (fd_ < 0) return failed(EBADF);
  HANDLE handle = win32::intAsHandle(std::exchange(fd_, -1));
  const bool injected = fault_injection::failHere();
  if (::CloseHandle(handle) == 0) return failed(win32::lastErrno());
  return !injected || failed(EIO);
}

ChangeStamp changeStampNow() {
  // The clock that stamps file changes: the system time as of the last tick, not the precise
  // time, so that a change made after this reading is never stamped before it.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32U) | now.dwLowDateTime;
  return ChangeStamp{static_cast<std::int64_t>(ticks / 10000000U), static_cast<std::int64_t>(ticks % 10000000U) * 100};
}

std::vector<std::string> filesChangedSince(std::string_view suffix, ChangeStamp since, KeptListings& kept) {
  std::vector<std::string> names;
  const std::string foldedSuffix = lowerAscii(suffix);
  for (const auto& entry : detail::namesHere(kept)) {
    if (!entry.regular || !lowerAscii(entry.name).ends_with(foldedSuffix)) continue;
    // The change time (contents, name or attributes), as ctime is on POSIX.
    win32::Handle handle(win32::open(entry.name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    FILE_BASIC_INFO info{};
    if (!handle.valid() || ::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &info, sizeof info) == 0) {
      continue;
    }
    auto facts = win32::factsOf(handle.get());
    if (!facts || !facts->isRegular()) continue;
    const auto ticks = static_cast<std::uint64_t>(info.ChangeTime.QuadPart);
    const ChangeStamp changed{static_cast<std::int64_t>(ticks / 10000000U),
                              static_cast<std::int64_t>(ticks % 10000000U) * 100};
    if (changed >= since) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace gridlog::files
