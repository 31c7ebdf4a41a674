// Durable files on Windows: the directory lock as gridlog.lck (FILE_FLAG_DELETE_ON_CLOSE and
// LockFileEx), CREATE_NEW creates and reads that open a reparse point itself and refuse it,
// FlushFileBuffers, MoveFileExW with MOVEFILE_WRITE_THROUGH, and a process's creation time.
//
// There is no directory sync on Windows: Win32 has no call that flushes a directory's entries.
// A rename that must reach the disk is made with MOVEFILE_WRITE_THROUGH (MoveFileExW returns
// only when it is there), FlushFileBuffers of a file on NTFS also commits the file system's
// log of its metadata (its name included), and NTFS applies its logged metadata changes in
// order after a power cut: a later change (the journal's removal) is never found on the disk
// without an earlier one (a restored file's rename). syncDirectoryOf therefore succeeds at once.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/durable.h"
#include "platform/fault_injection.h"
#include "platform/host_win32.h"
#include "platform/windows_names.h"
#include "util/crc32.h"
#include "util/host_paths.h"
#include "util/numbered_names.h"

namespace gridlog::durable {
namespace {

using win32::Handle;

constexpr const char* lockFileName = "gridlog.lck";

bool writeAll(HANDLE handle, ByteSpan bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), piece, &written, nullptr) == 0 || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

bool flush(HANDLE handle) { return ::FlushFileBuffers(handle) != 0; }

// The last error as errno, for the callers that read errno after a failure; false.
bool failedWith(int& error) {
  error = win32::lastErrno();
  errno = error;
  return false;
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opened on the name itself, never through a reparse point; refused (not a regular file) when
// it is one, a directory, or no file on a disk.
struct Opened {
  Handle handle;
  win32::Facts facts;
  DWORD error = ERROR_SUCCESS;
};
Opened openRegular(const std::string& hostPath, DWORD access, DWORD disposition, bool followLink) {
  Opened opened;
  opened.handle = Handle(win32::open(hostPath, access, disposition, FILE_FLAG_BACKUP_SEMANTICS, followLink));
  if (!opened.handle.valid()) {
    opened.error = ::GetLastError();
    return opened;
  }
  auto facts = win32::factsOf(opened.handle.get());
  if (!facts) {
    opened.error = ERROR_INVALID_FUNCTION;  // a console, NUL, a pipe: no file's information
    opened.handle.reset();
    return opened;
  }
  opened.facts = *facts;
  return opened;
}

// Reads from the handle's position up to `limit` bytes.
std::optional<Bytes> readUpTo(HANDLE handle, std::uint64_t limit) {
  Bytes bytes;
  std::uint8_t buffer[8192];
  while (bytes.size() < limit) {
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(std::min<std::uint64_t>(sizeof buffer, limit - bytes.size()));
    if (::ReadFile(handle, buffer, asked, &got, nullptr) == 0) return std::nullopt;
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

}  // namespace

void DirectoryLock::release() {
  // Closing the last handle deletes gridlog.lck and ends the lock.
  if (fd_ >= 0) ::CloseHandle(win32::intAsHandle(std::exchange(fd_, -1)));
}

DirectoryLock::Outcome DirectoryLock::take(const std::string& directory) {
  release();
  // gridlog.lck in the directory, made or, when a run died (a power cut) and left it, reused:
  // only the lock on it counts. It goes when the last handle to it closes; every run opens it
  // sharing delete, so that a second run can open it and find the lock taken. Never through
  // a reparse point, never inherited by the game.
  const std::string path = host_paths::joined(directory, lockFileName);
  Handle handle(
      win32::open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE));
  if (!handle.valid()) return Outcome::failed;
  auto facts = win32::factsOf(handle.get());
  if (!facts || !facts->isRegular()) return Outcome::failed;
  OVERLAPPED at{};
  if (::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Outcome::heldByAnother : Outcome::failed;
  }
  fd_ = win32::handleAsInt(handle.release());
  return Outcome::taken;
}

std::optional<AppendFile> AppendFile::createExclusive(const std::string& hostPath, int& error) {
  if (fault_injection::failHere()) {
    error = EIO;
    return std::nullopt;
  }
  // CREATE_NEW fails on anything under the name, a reparse point included.
  HANDLE handle = win32::open(hostPath, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    failedWith(error);
    return std::nullopt;
  }
  return AppendFile(win32::handleAsInt(handle));
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::CloseHandle(win32::intAsHandle(fd_));
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::CloseHandle(win32::intAsHandle(fd_));
}

bool AppendFile::append(ByteSpan bytes) {
  if (fault_injection::failHere()) {
    error_ = EIO;
    return false;
  }
  // Only this file's own writes: each goes on at the end of the last.
  if (!writeAll(win32::intAsHandle(fd_), bytes)) return failedWith(error_);
  return true;
}

bool AppendFile::sync() {
  if (fault_injection::failHere()) {
    error_ = EIO;
    return false;
  }
  if (!flush(win32::intAsHandle(fd_))) return failedWith(error_);
  return true;
}

bool syncDirectoryOf(const std::string&) {
  // No directory sync on Windows (see the top of this file): what the POSIX build syncs a
  // directory for, the write-through rename and the file's own flush give.
  return !fault_injection::failHere();
}

FileRead readNoFollow(const std::string& hostPath, std::size_t maxSize) {
  FileRead result;
  if (fault_injection::failHere()) {
    result.error = EIO;
    return result;
  }
  Opened opened = openRegular(hostPath, GENERIC_READ, OPEN_EXISTING, false);
  if (!opened.handle.valid()) {
    result.error = win32::errnoOf(opened.error);
    result.outcome = isMissing(opened.error)                  ? FileRead::Outcome::missing
                     : opened.error == ERROR_INVALID_FUNCTION ? FileRead::Outcome::notRegular
                                                              : FileRead::Outcome::failed;
    return result;
  }
  if (!opened.facts.isRegular()) {
    result.outcome = FileRead::Outcome::notRegular;
    return result;
  }
  if (opened.facts.length > maxSize) {
    result.outcome = FileRead::Outcome::tooLarge;
    return result;
  }
  auto bytes = readUpTo(opened.handle.get(), UINT64_MAX);
  if (!bytes) {
    result.error = win32::lastErrno();
    return result;
  }
  result.outcome = FileRead::Outcome::read;
  result.bytes = std::move(*bytes);
  return result;
}

bool replaceWhole(const std::string& hostPath, ByteSpan bytes, int& error) {
  // As on POSIX: a leftover under the first temporary name is an earlier replace's that died,
  // cleared away; where it cannot be, the next free name is taken.
  std::string fresh = temporaryNameFor(hostPath);
  if (auto path = win32::windowsPath(fresh)) ::DeleteFileW(path->c_str());
  std::optional<AppendFile> file;
  for (int number = 1; number <= numberedNamesPerFile && !file; ++number) {
    file = AppendFile::createExclusive(fresh, error);
    if (!file && error != EEXIST && error != EACCES) return false;
    if (!file) fresh = temporaryNameFor(hostPath, number);
  }
  if (!file) return false;
  auto freshPath = win32::windowsPath(fresh);
  auto targetPath = win32::windowsPath(hostPath);
  if (!file->append(bytes) || !file->sync()) {
    error = file->error();
    file.reset();
    if (freshPath) ::DeleteFileW(freshPath->c_str());
    return false;
  }
  file.reset();
  if (fault_injection::failHere() || !freshPath || !targetPath ||
      ::MoveFileExW(freshPath->c_str(), targetPath->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = ::GetLastError() != ERROR_SUCCESS ? win32::lastErrno() : EIO;
    if (freshPath) ::DeleteFileW(freshPath->c_str());
    errno = error;
    return false;
  }
  return true;
}

bool appendDurably(const std::string& hostPath, ByteSpan bytes, int& error) {
  if (fault_injection::failHere()) {
    error = EIO;
    return false;
  }
  Opened opened = openRegular(hostPath, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS, false);
  if (!opened.handle.valid()) {
    error = win32::errnoOf(opened.error);
    return false;
  }
  if (!opened.facts.isRegular()) {
    error = EINVAL;
    return false;
  }
  if (!writeAll(opened.handle.get(), bytes) || !flush(opened.handle.get())) return failedWith(error);
  return true;
}

bool removeDurably(const std::string& hostPath) {
  if (fault_injection::failHere()) return false;
  auto path = win32::windowsPath(hostPath);
  if (!path) return false;
  const DWORD attributes = ::GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return isMissing(::GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A link to a folder is removed as a folder is, never entered; a folder itself is not.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    return ::RemoveDirectoryW(path->c_str()) != 0;
  }
  if (::DeleteFileW(path->c_str()) != 0) return true;
  errno = win32::lastErrno();
  return false;
}

bool isSymbolicLink(const std::string& hostPath) {
  auto attributes = win32::attributesOf(hostPath);
  return attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool existsNoFollow(const std::string& hostPath) { return win32::attributesOf(hostPath).has_value(); }

namespace {

// The file systems whose file ids stay a file's own across mounts and renames: NTFS and ReFS
// on a local disk. FAT's and exFAT's ids are made from where a file's entry stands, and a
// share's depend on its server.
bool keepsIds(HANDLE directory, const std::wstring& path) {
  wchar_t system[MAX_PATH + 1] = {};
  if (::GetVolumeInformationByHandleW(directory, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1) == 0) {
    return false;
  }
  const std::wstring name = system;
  if (name != L"NTFS" && name != L"ReFS") return false;
  if (path.starts_with(L"\\\\?\\UNC\\")) return false;
  wchar_t root[MAX_PATH + 1] = {};
  if (::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) == 0) return false;
  return ::GetDriveTypeW(root) != DRIVE_REMOTE;
}

// The text of a reparse point (a symbolic link's or a junction's target as stored); for one of
// another kind its tag, which is all that tells it apart.
std::string reparseText(HANDLE handle) {
  std::vector<std::uint8_t> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                        &got, nullptr) == 0 ||
      got < 8) {
    return "?";
  }
  auto u16 = [&](std::size_t at) {
    return at + 2 <= got ? static_cast<std::size_t>(buffer[at] | (buffer[at + 1] << 8U)) : 0U;
  };
  DWORD tag = 0;
  std::memcpy(&tag, buffer.data(), sizeof tag);
  std::size_t names = 0;
  if (tag == IO_REPARSE_TAG_SYMLINK) names = 20;
  if (tag == IO_REPARSE_TAG_MOUNT_POINT) names = 16;
  if (names != 0) {
    const std::size_t offset = u16(8);
    const std::size_t length = u16(10);
    if (names + offset + length <= got) {
      std::wstring target(length / 2, L'\0');
      std::memcpy(target.data(), buffer.data() + names + offset, length / 2 * 2);
      return win32::utf8Of(target);
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "reparse tag 0x%08lX", static_cast<unsigned long>(tag));
  return text;
}

}  // namespace

std::optional<DirectoryIdentity> directoryIdentity(const std::string& directory) {
  auto path = win32::windowsPath(directory);
  if (!path) return std::nullopt;
  Handle handle(win32::open(directory, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true));
  if (!handle.valid()) return std::nullopt;
  auto facts = win32::factsOf(handle.get());
  if (!facts || !facts->isDirectory()) return std::nullopt;
  DirectoryIdentity id;
  id.device = facts->volume;
  id.inode = facts->idLow;
  id.inodeHigh = facts->idHigh;
  id.path = win32::utf8Of(*path);
  id.inodesKept = keepsIds(handle.get(), *path);
  return id;
}

NameIdentity nameIdentity(const std::string& hostPath) {
  NameIdentity id;
  Handle handle(win32::open(hostPath, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return id;
  auto facts = win32::factsOf(handle.get());
  if (!facts) {
    id.exists = true;  // a device: there, and none of the files
    return id;
  }
  id.exists = true;
  id.inode = facts->idLow;
  id.inodeHigh = facts->idHigh;
  id.isRegular = facts->isRegular();
  if (!facts->isLink()) return id;
  id.isLink = true;
  id.isRegular = false;
  id.linkTarget = reparseText(handle.get());
  Handle target(win32::open(hostPath, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, true));
  if (target.valid()) {
    if (auto to = win32::factsOf(target.get())) {
      id.targetInode = to->idLow;
      id.targetInodeHigh = to->idHigh;
      id.isRegular = to->isRegular();
    }
  }
  return id;
}

std::optional<FileContent> contentOf(const std::string& hostPath, std::size_t limit, bool followLink) {
  Opened opened = openRegular(hostPath, GENERIC_READ, OPEN_EXISTING, followLink);
  if (!opened.handle.valid() || !opened.facts.isRegular()) return std::nullopt;
  auto bytes = readUpTo(opened.handle.get(), std::min<std::uint64_t>(limit, opened.facts.length));
  if (!bytes) bytes = Bytes();
  return FileContent{opened.facts.length, crc32(*bytes)};
}

std::optional<ProcessStamp> processStamp(std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (process.get() == nullptr || !process.valid()) {
    process.release();
    return std::nullopt;
  }
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (::GetProcessTimes(process.get(), &created, &exited, &kernel, &user) == 0) return std::nullopt;
  ProcessStamp stamp;
  // The creation FILETIME (100 ns since 1601): with the id, no later process has it.
  stamp.startTime = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32U) | created.dwLowDateTime;
  // A process that has ended but is still held open by someone is no longer running: "Z".
  stamp.state = ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT ? 'R' : 'Z';
  return stamp;
}

bool processLives(std::uint32_t pid, std::uint64_t startTime) {
  auto stamp = processStamp(pid);
  return stamp && stamp->startTime == startTime && stamp->state != 'Z';
}

std::string processName(std::uint32_t pid) {
  if (pid == 0) return {};
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (process.get() == nullptr || !process.valid()) {
    process.release();
    return {};
  }
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (::QueryFullProcessImageNameW(process.get(), 0, image.data(), &length) == 0) return {};
  image.resize(length);
  const auto slash = image.find_last_of(L"\\/");
  if (slash != std::wstring::npos) image.erase(0, slash + 1);
  // The DOS bytes of its name where code page 437 has them, "?" for a character it lacks.
  std::string name;
  for (wchar_t c : image) {
    auto byte = windows_names::byteOf(static_cast<char16_t>(c));
    name.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return name;
}

std::vector<std::string> namesIn(const std::string& directory) {
  std::vector<std::string> names;
  auto path = win32::windowsPath(host_paths::joined(directory, "*"));
  if (!path) return names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(path->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view wide = found.cFileName;
    // A name with a character that DOS has no byte for is none that the tool made.
    auto name = windows_names::dosBytesOf(std::u16string(wide.begin(), wide.end()));
    if (name && *name != "." && *name != "..") names.push_back(std::move(*name));
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return names;
}

}  // namespace gridlog::durable
