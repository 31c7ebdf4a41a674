// What the Windows host's file code shares (files_win32.cpp, dos_names_win32.cpp,
// durable_win32.cpp): a host path made into the "\\?\" path that Windows is handed, an open
// that never follows a reparse point, a handle's facts (its attributes, length and 128-bit
// identity), and Windows' errors as the errno values that the rest of the tool reports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridlog::win32 {

// The "\\?\" path of a host path (the tool's DOS bytes, "/" separating), against the current
// directory; nothing (and ERROR_INVALID_NAME) when it cannot be one.
std::optional<std::wstring> windowsPath(std::string_view hostPath);
// The absolute path of a host path as UTF-8 text (the journal's record of the game directory).
std::string absoluteText(std::string_view hostPath);
// UTF-16 to UTF-8, for texts that are only shown or compared (a link's target).
std::string utf8Of(std::wstring_view text);

// The errno value that tells the same fault as a Windows error (EIO for one without a match).
int errnoOf(DWORD error);
// The same for the last error.
int lastErrno();

// An open handle, closed by the destructor.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release();
  void reset();

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A handle in an int, as the platform's headers keep a POSIX descriptor: Windows keeps the
// significant bits of a kernel handle within 32 (so that 32- and 64-bit programs can share
// one), and INVALID_HANDLE_VALUE is -1.
inline int handleAsInt(HANDLE handle) { return static_cast<int>(::HandleToLong(handle)); }
inline HANDLE intAsHandle(int value) { return ::LongToHandle(value); }

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW of the host path; INVALID_HANDLE_VALUE with the last error on a failure.
// `flags` adds to FILE_FLAG_OPEN_REPARSE_POINT unless `followLink`.
HANDLE open(std::string_view hostPath, DWORD access, DWORD disposition, DWORD flags, bool followLink = false);

// What a handle shows of its file.
struct Facts {
  DWORD attributes = 0;
  std::uint64_t length = 0;
  std::uint64_t volume = 0;
  // The 128-bit file id (FileIdInfo), or the 64-bit file index where the file system has no
  // such id (the high half is then 0).
  std::uint64_t idLow = 0;
  std::uint64_t idHigh = 0;
  bool onDisk = false;  // a file on a disk: not a console, NUL or a pipe
  bool isLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool isDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool isRegular() const { return onDisk && !isLink() && !isDirectory(); }
  // The DOS read-only attribute.
  bool readOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
};
std::optional<Facts> factsOf(HANDLE handle);

// The attributes of what stands under the name itself (a reparse point is not followed).
std::optional<DWORD> attributesOf(std::string_view hostPath);

}  // namespace gridlog::win32
