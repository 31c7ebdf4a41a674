// What the file operations (files_posix.cpp) need of the DOS name lookup (dos_names_posix.cpp,
// beside the portable dos_names.h):
// the split of a DOS name, the lookup itself with what it learnt on the way, and the kept
// listings that follow the tool's own creates, renames and deletes; and what the lookup needs
// of the host's own calls (dos_names_linux.cpp), each with its portable form beside it.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/files.h"

namespace gridlog::files::detail {

// A DOS name cut at every "\" and "/", empty components dropped; a leading "/" makes it
// absolute. The one place a DOS name is split.
struct DosName {
  bool absolute = false;
  std::vector<std::string_view> components;
};
DosName splitDosName(std::string_view dosName);

// What a lookup found. `path` is the host path. Where the lookup saw the last component's
// directory (a kept listing, a listing of its own or a stat), `known` tells whether the entry
// is there; where that directory is kept open, `at` and `leaf` name the entry relative to it,
// so that the operation need not walk the path again.
struct Resolved {
  enum class Known { unknown, exists, missing };
  // The entry's own type, as a listing gives it (a link is `other`), or a directory by stat.
  using Kind = EntryKind;
  std::string path;
  Known known = Known::unknown;
  Kind kind = Kind::unknown;
  int at = AT_FDCWD;
  std::string leaf;  // `path` itself when `at` is AT_FDCWD
};

// One name of a directory as the host lists it, with its type where the listing tells it.
struct ListedName {
  std::string name;
  Resolved::Kind kind = Resolved::Kind::unknown;
};
// The names of an open directory, "." and ".." aside, in the host's order; nothing when it
// cannot be read. The host's own listing (dos_names_linux.cpp: getdents64), or where that is
// missing the portable one.
std::optional<std::vector<ListedName>> listDirectory(int directoryFd);
// readdir over a duplicate of the descriptor (dos_names_posix.cpp): no types, as POSIX gives
// none.
std::optional<std::vector<ListedName>> listDirectoryPortably(int directoryFd);
// changeStampNow where the host has no clock of its own for file changes (dos_names_posix.cpp).
ChangeStamp changeStampPortably();

// The rename that never replaces, of an entry relative to directory descriptors. `failedMidway`:
// a link stood under the new name for a moment, so no listing can be trusted.
enum class NoReplaceRename { renamed, targetExists, sourceMissing, failed, failedMidway };
// renameat2(RENAME_NOREPLACE) (files_linux.cpp), or the portable form where the kernel or the
// file system lacks it.
NoReplaceRename renameNoReplace(int fromAt, const char* from, int toAt, const char* to);
// link + unlink, or without hard links a look for the new name and a rename (files_posix.cpp).
NoReplaceRename renameNoReplacePortably(int fromAt, const char* from, int toAt, const char* to);

// The lookup of resolveDosPath; a directory it must list is kept.
Resolved lookUp(std::string_view dosName, KeptListings& kept);

// The same for an exact host path that an earlier lookup gave: nothing is looked up; where its
// directory is kept, that listing answers whether the entry is there.
Resolved lookUpHost(const std::string& hostPath, KeptListings& kept);

// open(2) of an existing file named by a DOS name; -1 with errno as open sets it. `hostPath`
// receives the host path that was opened.
int openExisting(std::string_view dosName, int flags, KeptListings& kept, std::string& hostPath);

// What the open's own check saw of a file: while the listings are kept only the tool changes
// the directories, so a file opened twice in one phase (each car: the check, then the restore)
// is checked once. Any change the tool makes to the name forgets it.
struct FileFacts {
  mode_t mode = 0;
  FileIdentity id;
  // Until a File opened on these facts writes: the tool never extends a file it opened, but
  // the length is not trusted past a write.
  std::optional<std::uint64_t> length;
};
std::shared_ptr<FileFacts> keptFacts(KeptListings& kept, const std::string& hostPath);
std::shared_ptr<FileFacts> keepFacts(KeptListings& kept, const std::string& hostPath, const FileFacts& facts);

// The tool itself added or removed the last component of hostPath: a kept listing of its
// directory follows. A directory added or removed, or anything unclear, and every kept listing
// is forgotten.
void keptListingChanged(KeptListings& kept, const std::string& hostPath, bool added, bool directory);

}  // namespace gridlog::files::detail
