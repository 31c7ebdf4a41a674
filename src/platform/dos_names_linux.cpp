// The DOS name lookup's calls of Linux's own: a directory listed with getdents64 into a small
// buffer, with each entry's type, and the coarse clock that the kernel stamps file changes
// with. Each falls back to its portable form (dos_names_posix.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names_posix.h"
#include "platform/files.h"
#include "platform/host_fallbacks.h"

namespace gridlog::files {
namespace detail {

namespace {

Resolved::Kind kindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return Resolved::Kind::regular;
    case DT_DIR:
      return Resolved::Kind::directory;
    case DT_UNKNOWN:
      return Resolved::Kind::unknown;
    default:
      return Resolved::Kind::other;
  }
}

}  // namespace

// A DOS game's directories hold a few dozen names: 4 KiB takes them in one or two calls
// (glibc's opendir would take 32 KiB for any directory).
std::optional<std::vector<ListedName>> listDirectory(int directoryFd) {
  if (host_fallbacks::forced()) return listDirectoryPortably(directoryFd);
  alignas(dirent64) std::array<char, 4096> buffer{};
  constexpr std::size_t nameAt = offsetof(dirent64, d_name);
  std::vector<ListedName> names;
  for (;;) {
    ssize_t got = ::getdents64(directoryFd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // A kernel without the call (or a seccomp filter that refuses it): the portable listing.
    if (got < 0 && errno == ENOSYS && names.empty()) return listDirectoryPortably(directoryFd);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const auto end = static_cast<std::size_t>(got);
    std::size_t at = 0;
    while (at + nameAt <= end) {
      dirent64 head{};
      std::memcpy(&head, &buffer.at(at), nameAt);
      if (head.d_reclen <= nameAt || at + head.d_reclen > end) return std::nullopt;
      std::string_view record(&buffer.at(at + nameAt), head.d_reclen - nameAt);
      std::string_view name = record.substr(0, record.find('\0'));
      if (name != "." && name != "..") names.push_back({std::string(name), kindOf(head.d_type)});
      at += head.d_reclen;
    }
  }
  return names;
}

}  // namespace detail

ChangeStamp changeStampNow() {
  if (host_fallbacks::forced()) return detail::changeStampPortably();
  // The coarse clock is the one the kernel stamps file changes with: a change made after this
  // reading is never stamped before it, as it could be against the fine clock.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return ChangeStamp{now.tv_sec, now.tv_nsec};
}

}  // namespace gridlog::files
