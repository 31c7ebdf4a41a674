// The file operations' call of Linux's own: the rename that never replaces, in one call
// (renameat2 with RENAME_NOREPLACE). Where the kernel or the file system lacks it, the portable
// form (files_posix.cpp).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_names_posix.h"
#include "platform/host_fallbacks.h"

namespace gridlog::files::detail {

NoReplaceRename renameNoReplace(int fromAt, const char* from, int toAt, const char* to) {
  if (host_fallbacks::forced()) return renameNoReplacePortably(fromAt, from, toAt, to);
  if (::renameat2(fromAt, from, toAt, to, RENAME_NOREPLACE) == 0) return NoReplaceRename::renamed;
  const int error = errno;
  if (error == EEXIST) return NoReplaceRename::targetExists;
  struct stat st {};
  if (error == ENOENT && ::fstatat(fromAt, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return NoReplaceRename::sourceMissing;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return NoReplaceRename::failed;
  return renameNoReplacePortably(fromAt, from, toAt, to);
}

}  // namespace gridlog::files::detail
