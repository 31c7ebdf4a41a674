// Whole files on Windows, through Win32 alone. A name is UTF-8 in the program and UTF-16 for
// Windows. Where the POSIX build opens with O_NOFOLLOW, a handle is opened on the reparse point
// itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused when its attributes show one; a handle that
// is not on a disk file (a console, NUL, a pipe) is refused as a FIFO or a device is on POSIX.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <span>

#include "platform/whole_files.h"
#include "util/host_paths.h"
#include "util/message.h"
#include "util/numbered_names.h"

namespace gridlog::whole_files {

namespace {

constexpr int defaultTerminalWidth = 80;

// Why a file cannot be read or written, when the system gives no reason of its own (the same
// texts as the POSIX build's).
constexpr Message cannotBeListed{"it cannot be listed"};
constexpr Message cannotBeOpened{"it cannot be opened"};
constexpr Message lengthUnknown{"its length cannot be told"};
constexpr Message notRegular{"not a regular file"};
constexpr Message readFailed{"a read failed"};
constexpr Message cannotBeWritten{"it cannot be written"};
constexpr Message cannotTakeName{"it cannot take its name"};
constexpr Message cannotBeMade{"it cannot be made"};

FileRead unreadable(std::string reason) {
  FileRead result;
  result.reason = std::move(reason);
  return result;
}

void tell(std::string* whyNot, std::string reason) {
  if (whyNot != nullptr) *whyNot = std::move(reason);
}

// UTF-8 to UTF-16; nothing (and no name at all) when the bytes are not UTF-8.
std::optional<std::wstring> wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), 0x7fffffff));
  const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), needed) != needed) {
    return std::nullopt;
  }
  return out;
}

std::string narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(std::min<std::size_t>(length, 0x7fffffff));
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), needed, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& text) { return narrow(text.data(), text.size()); }

// The system's own words for the last error, without the line break Windows ends them with.
std::string systemReason(Message fallback) {
  const DWORD error = ::GetLastError();
  if (error == ERROR_SUCCESS) return fallback.c_str();
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  std::string reason = length > 0 ? narrow(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? fallback.c_str() : reason;
}

// The last error for a name that is not UTF-8: Windows cannot be handed it at all.
void noSuchName() { ::SetLastError(ERROR_INVALID_NAME); }

struct Handle {
  explicit Handle(HANDLE h) : handle(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  HANDLE handle;
};

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openName(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const auto name = wide(path);
  if (!name) {
    noSuchName();
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(name->c_str(), access, share, nullptr, disposition, flags, nullptr);
}

FileKind kindOf(DWORD attributes, HANDLE handle) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::directory;
  if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) return FileKind::other;
  return FileKind::regular;
}

bool writeAll(HANDLE handle, ByteSpan bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    DWORD written = 0;
    if (::WriteFile(handle, bytes.data(), piece, &written, nullptr) == 0 || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

bool isMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Something stands under the name (a file, a folder, a link even to nowhere), or the name cannot
// be looked at: either way it is not free.
bool taken(const std::string& path) {
  const auto name = wide(path);
  if (!name) return true;
  return ::GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES || !isMissingError(::GetLastError());
}

enum class Made { made, exists, failed };

// A new file of this name, made here or not at all: CREATE_NEW fails on anything that stands
// under the name, a link included, and the reparse flag keeps it from following one. Written
// whole and, when asked, flushed to the disk.
Made createExclusively(const std::string& path, ByteSpan bytes, bool sync) {
  const HANDLE handle =
      openName(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder under the name gives "access denied" rather than "exists".
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || taken(path)) {
      ::SetLastError(ERROR_FILE_EXISTS);
      return Made::exists;
    }
    ::SetLastError(error);
    return Made::failed;
  }
  bool written = writeAll(handle, bytes) && (!sync || ::FlushFileBuffers(handle) != 0);
  const DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
  written = ::CloseHandle(handle) != 0 && written;
  if (written) return Made::made;
  if (const auto name = wide(path)) ::DeleteFileW(name->c_str());
  ::SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
  return Made::failed;
}

bool listInto(const std::string& root, const std::string& relative, bool recursive, std::vector<ListedEntry>& out,
              std::string* whyNot, std::string* failedFolder) {
  const std::string folder = relative.empty() ? root : host_paths::joined(root, relative);
  const auto pattern = wide(host_paths::joined(folder.empty() ? std::string(".") : folder, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = pattern ? ::FindFirstFileW(pattern->c_str(), &found) : INVALID_HANDLE_VALUE;
  if (!pattern) noSuchName();
  if (search == INVALID_HANDLE_VALUE) {
    // A folder without even "." and ".." (a drive's root) is an empty one.
    if (pattern && ::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    tell(whyNot, systemReason(cannotBeListed));
    tell(failedFolder, relative);
    return false;
  }
  std::vector<ListedEntry> here;
  DWORD failed = ERROR_SUCCESS;
  do {
    const std::string name = narrow(found.cFileName, std::wcslen(found.cFileName));
    if (name == "." || name == ".." || name.empty()) continue;
    ListedEntry listed;
    listed.relative = relative;
    if (!relative.empty()) listed.relative += '/';
    listed.relative += name;
    listed.path = host_paths::joined(root, listed.relative);
    listed.kind = kindOf(found.dwFileAttributes, INVALID_HANDLE_VALUE);
    here.push_back(std::move(listed));
  } while (::FindNextFileW(search, &found) != 0);
  failed = ::GetLastError();
  ::FindClose(search);
  if (failed != ERROR_NO_MORE_FILES) {
    ::SetLastError(failed);
    tell(whyNot, systemReason(cannotBeListed));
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

bool isAbsolute(const std::string& path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
         (path[2] == '/' || path[2] == '\\');
}

// One open, then everything from the open handle: a name that changes meanwhile cannot make
// the check and the read see two files. A read follows a link, as on POSIX; backup semantics
// let a folder be opened, so that it is refused as a folder. The handle of a disk file of at
// most maxLength bytes (result read, with its length); INVALID_HANDLE_VALUE otherwise, with
// the result saying why.
HANDLE openChecked(const std::string& path, std::uint64_t maxLength, FileRead& result) {
  const HANDLE opened = openName(path, GENERIC_READ, shareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (opened == INVALID_HANDLE_VALUE) {
    result = unreadable(systemReason(cannotBeOpened));
    return INVALID_HANDLE_VALUE;
  }
  Handle handle{opened};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(opened, &info) == 0) {
    // A console, NUL or a pipe has no such information: not a file on a disk.
    result = ::GetFileType(opened) != FILE_TYPE_DISK ? unreadable(notRegular.c_str())
                                                     : unreadable(systemReason(lengthUnknown));
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = unreadable(std::strerror(EISDIR));
  } else if (::GetFileType(opened) != FILE_TYPE_DISK) {
    result = unreadable(notRegular.c_str());
  } else {
    result = FileRead{};
    result.length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    result.outcome = result.length > maxLength ? FileRead::Outcome::tooLong : FileRead::Outcome::read;
  }
  if (result.outcome != FileRead::Outcome::read) return INVALID_HANDLE_VALUE;
  handle.handle = INVALID_HANDLE_VALUE;
  return opened;
}

}  // namespace

FileRead readFileInto(const std::string& path, std::uint64_t maxLength, Bytes& buffer) {
  FileRead result;
  const HANDLE opened = openChecked(path, maxLength, result);
  if (opened == INVALID_HANDLE_VALUE) return result;
  const Handle handle{opened};
  // As on POSIX: into the kept buffer, asking one byte more than the file had, and on while it
  // grows, never past one byte beyond the limit.
  constexpr std::size_t piece = 65536;
  const std::uint64_t room = maxLength + 1;
  if (buffer.size() < result.length + 1) buffer.resize(static_cast<std::size_t>(result.length) + 1);
  std::size_t got = 0;
  while (got < room) {
    if (got == buffer.size()) buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(got + piece, room)));
    const auto space =
        std::span(buffer).first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room))).subspan(got);
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(space.size(), 1U << 30U));
    DWORD n = 0;
    if (::ReadFile(opened, space.data(), asked, &n, nullptr) == 0) return unreadable(systemReason(readFailed));
    got += n;
    if (n == 0 || (n < asked && got >= result.length)) break;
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
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a HANDLE kept in the header's host-neutral slot
  handle_ = reinterpret_cast<std::intptr_t>(openChecked(path, maxLength, opened_));
}

FilePieces::~FilePieces() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<std::size_t> FilePieces::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (handle_ == -1) return std::nullopt;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
  const auto opened = reinterpret_cast<HANDLE>(handle_);
  std::size_t got = 0;
  while (got < into.size()) {
    // A read at an offset of its own, as pread: the handle's position is not asked.
    OVERLAPPED at{};
    const std::uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from & 0xffffffffU);
    at.OffsetHigh = static_cast<DWORD>(from >> 32U);
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, 1U << 30U));
    DWORD n = 0;
    if (::ReadFile(opened, into.data() + got, asked, &n, &at) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

CreateOutcome createFile(const std::string& path, ByteSpan bytes) {
  switch (createExclusively(path, bytes, false)) {
    case Made::made:
      return CreateOutcome::created;
    case Made::exists:
      return CreateOutcome::exists;
    case Made::failed:
      break;
  }
  return CreateOutcome::failed;
}

bool overwriteInPlace(const std::string& path, std::uint64_t offset, ByteSpan bytes) {
  // On the link itself, never through it; OPEN_EXISTING: the file is never made, and without
  // truncation it stays itself.
  const HANDLE opened = openName(path, GENERIC_WRITE, shareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) return false;
  Handle handle{opened};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(opened) != FILE_TYPE_DISK || ::GetFileInformationByHandle(opened, &info) == 0) return false;
  if (kindOf(info.dwFileAttributes, opened) != FileKind::regular) return false;
  const std::uint64_t length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
  if (offset > length || bytes.size() > length - offset) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (::SetFilePointerEx(opened, at, nullptr, FILE_BEGIN) == 0 || !writeAll(opened, bytes)) return false;
  handle.handle = INVALID_HANDLE_VALUE;
  return ::CloseHandle(opened) != 0;
}

bool removeFile(const std::string& path) {
  const auto name = wide(path);
  if (!name) return false;
  if (::DeleteFileW(name->c_str()) != 0) return true;
  // A link to a folder is removed as a folder is, without entering it.
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && ::RemoveDirectoryW(name->c_str()) != 0;
}

bool writeFile(const std::string& path, ByteSpan bytes, std::string* whyNot) {
  const std::string last = host_paths::lastComponentOf(path);
  if (last.empty() || last == "." || last == ".." || last.back() == '\\') {
    tell(whyNot, std::strerror(EISDIR));
    return false;
  }
  const auto target = wide(path);
  if (!target) {
    noSuchName();
    tell(whyNot, systemReason(cannotBeWritten));
    return false;
  }
  // The rule of util/numbered_names.h, as on POSIX: a leftover under a temporary name is passed
  // by, a name another run takes meanwhile makes the create fail and the next one is tried.
  for (int number = 0; number < numberedNamesPerFile; ++number) {
    const std::string temporary = temporaryNameFor(path, number);
    if (taken(temporary)) continue;
    const Made made = createExclusively(temporary, bytes, true);
    if (made == Made::exists) continue;
    if (made != Made::made) {
      tell(whyNot, systemReason(cannotBeWritten));
      return false;
    }
    const auto from = wide(temporary);
    // The replacing rename, through to the disk before it returns: the name then holds the new
    // file or, when it fails, still the old one. A link under the name is replaced, never
    // followed.
    if (!from ||
        ::MoveFileExW(from->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      tell(whyNot, systemReason(cannotTakeName));
      if (from) ::DeleteFileW(from->c_str());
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
  const auto name = wide(path);
  if (!name) {
    noSuchName();
    tell(whyNot, systemReason(cannotBeMade));
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    tell(whyNot, std::strerror(ENOTDIR));
    return false;
  }
  // Either separator: the folder above is the text before the last one.
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string folder = host_paths::folderOf(slashed);
  if (!folder.empty() && folder != slashed && !(folder.size() == 2 && folder[1] == ':') &&
      !makeDirectories(folder, whyNot)) {
    return false;
  }
  if (::CreateDirectoryW(name->c_str(), nullptr) != 0 || ::GetLastError() == ERROR_ALREADY_EXISTS) {
    const DWORD now = ::GetFileAttributesW(name->c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    tell(whyNot, std::strerror(ENOTDIR));
    return false;
  }
  tell(whyNot, systemReason(cannotBeMade));
  return false;
}

FileIdentity identityOf(const std::string& path, bool followLink) {
  // No access asked, only the file's information: a file that another program holds open is
  // still told.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE opened = openName(path, 0, shareAll, OPEN_EXISTING, flags);
  FileIdentity identity;
  if (opened == INVALID_HANDLE_VALUE) return identity;
  const Handle handle{opened};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(opened, &info) == 0) {
    // A device has no file information: it is there, and it is none of the files.
    identity.kind = FileKind::other;
    return identity;
  }
  identity.kind = kindOf(info.dwFileAttributes, opened);
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
  identity.links = info.nNumberOfLinks;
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
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return ".";
  std::wstring buffer(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return ".";
  buffer.resize(length);
  return narrow(buffer);
}

std::string absolutePath(const std::string& path) {
  if (isAbsolute(path)) return path;
  return host_paths::joined(currentDirectory(), path);
}

int terminalWidth() {
  if (const char* columns = std::getenv("COLUMNS")) {
    int width = 0;
    const char* end = columns + std::strlen(columns);
    auto [stop, fault] = std::from_chars(columns, end, width);
    if (fault == std::errc() && stop == end && width > 0) return width;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return width;
  }
  return defaultTerminalWidth;
}

}  // namespace gridlog::whole_files
