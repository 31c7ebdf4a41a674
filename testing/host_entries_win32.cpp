// The host's part of testing/host_entries.h on Windows: hard links (CreateHardLinkW), a length
// set with SetEndOfFile on a sparse file. A symbolic link is a reparse point that Windows makes
// only for an administrator or in developer mode, and Wine 8 makes none (CreateSymbolicLinkW
// answers without making one): whether it is made is asked once, of a link in the temporary
// folder. There is no FIFO in a Windows folder (a named pipe lives in the pipe file system,
// never beside a game's files), nor two names in one folder that differ only in letter case, nor a
// name that holds a control character.
#include <windows.h>
#include <winioctl.h>

#include <filesystem>
#include <stdexcept>

#include "testing/host_entries.h"

namespace fs = std::filesystem;

namespace gridlog::testing {

namespace {

fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())).make_preferred(); }

[[noreturn]] void refused(const char* call, const std::string& path) {
  throw std::runtime_error(std::string(call) + " failed on " + path + ": Windows error " +
                           std::to_string(::GetLastError()));
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool makesSymbolicLinks() {
  std::error_code ec;
  const fs::path folder =
      fs::temp_directory_path(ec) / ("gridlog-link-probe-" + std::to_string(::GetCurrentProcessId()));
  fs::remove_all(folder, ec);
  if (!fs::create_directory(folder, ec)) return false;
  const fs::path target = folder / "target";
  const fs::path link = folder / "link";
  bool made = false;
  {
    Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() != INVALID_HANDLE_VALUE &&
        ::CreateSymbolicLinkW(link.c_str(), L"target", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0) {
      const DWORD attributes = ::GetFileAttributesW(link.c_str());
      made = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
  }
  ::DeleteFileW(link.c_str());
  fs::remove_all(folder, ec);
  return made;
}

}  // namespace

const std::string& symbolicLinksUnavailable() {
  static const std::string why = makesSymbolicLinks()
                                     ? std::string()
                                     : std::string(
                                           "this Windows makes no symbolic link (Wine makes no reparse point; Windows "
                                           "makes one only for an administrator or in developer mode)");
  return why;
}

const std::string& fifosUnavailable() {
  static const std::string why = "Windows has no FIFO in a folder";
  return why;
}

const std::string& caseTwinsUnavailable() {
  static const std::string why = "a Windows folder holds no two names that differ only in letter case";
  return why;
}

const std::string& controlBytesInNamesUnavailable() {
  static const std::string why = "Windows refuses the characters 1 to 31 in a file's name";
  return why;
}

void makeSymbolicLink(const std::string& target, const std::string& path) {
  const fs::path link = pathOf(path);
  const fs::path to = pathOf(target);
  std::error_code ec;
  const bool folder = fs::is_directory(to.is_absolute() ? to : link.parent_path() / to, ec);
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (folder) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (::CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) == 0) refused("CreateSymbolicLinkW", path);
}

void makeHardLink(const std::string& existing, const std::string& path) {
  if (::CreateHardLinkW(pathOf(path).c_str(), pathOf(existing).c_str(), nullptr) == 0) refused("CreateHardLinkW", path);
}

void setLength(const std::string& path, std::uint64_t length) {
  Handle file(::CreateFileW(pathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) refused("CreateFileW", path);
  // Sparse, so that a terabyte takes no disk; where the file system has no sparse files the
  // length is still set.
  DWORD returned = 0;
  ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) == 0 || ::SetEndOfFile(file.get()) == 0) {
    refused("SetEndOfFile", path);
  }
}

void removeEntry(const std::string& path) {
  const fs::path p = pathOf(path);
  const DWORD attributes = ::GetFileAttributesW(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A link to a folder is removed as a folder; the folder it points to stays.
  const bool folderLink =
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((folderLink ? ::RemoveDirectoryW(p.c_str()) : ::DeleteFileW(p.c_str())) == 0) refused("DeleteFileW", path);
}

EntryFacts entryFacts(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(pathOf(path).c_str(), GetFileExInfoStandard, &data) == 0) return {};
  EntryFacts facts;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    facts.kind = EntryKind::link;
  } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    facts.kind = EntryKind::directory;
  } else {
    facts.kind = EntryKind::file;
    facts.length = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return facts;
}

}  // namespace gridlog::testing
