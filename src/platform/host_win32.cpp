#include "platform/host_win32.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/windows_names.h"

namespace gridlog::win32 {
namespace {

std::wstring asWide(const std::u16string& text) { return {text.begin(), text.end()}; }

std::u16string currentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring buffer(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  buffer.resize(length);
  return {buffer.begin(), buffer.end()};
}

}  // namespace

std::optional<std::wstring> windowsPath(std::string_view hostPath) {
  auto path = windows_names::extendedPath(hostPath, currentDirectory());
  if (!path) {
    ::SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  return asWide(*path);
}

std::string utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
  return out;
}

std::string absoluteText(std::string_view hostPath) {
  auto path = windowsPath(hostPath);
  return path ? utf8Of(*path) : std::string();
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOTSUP;
    default:
      return EIO;
  }
}

int lastErrno() { return errnoOf(::GetLastError()); }

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = other.release();
  }
  return *this;
}

HANDLE Handle::release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

void Handle::reset() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
}

HANDLE open(std::string_view hostPath, DWORD access, DWORD disposition, DWORD flags, bool followLink) {
  auto path = windowsPath(hostPath);
  if (!path) return INVALID_HANDLE_VALUE;
  if (!followLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Not inherited (no security attributes): the game never holds the tool's files.
  return ::CreateFileW(path->c_str(), access, shareAll, nullptr, disposition, flags, nullptr);
}

std::optional<Facts> factsOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  Facts facts;
  facts.attributes = info.dwFileAttributes;
  facts.length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
  facts.onDisk = ::GetFileType(handle) == FILE_TYPE_DISK;
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
    facts.volume = id.VolumeSerialNumber;
    std::memcpy(&facts.idLow, &id.FileId.Identifier[0], sizeof facts.idLow);
    std::memcpy(&facts.idHigh, &id.FileId.Identifier[8], sizeof facts.idHigh);
  } else {
    // A file system without 128-bit ids (before ReFS, Windows 7): the 64-bit file index.
    facts.volume = info.dwVolumeSerialNumber;
    facts.idLow = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
  }
  return facts;
}

std::optional<DWORD> attributesOf(std::string_view hostPath) {
  auto path = windowsPath(hostPath);
  if (!path) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

}  // namespace gridlog::win32
