// What the file operations on Windows (files_win32.cpp) need of the DOS name lookup
// (dos_names_win32.cpp): the lookup with what it learnt on the way, and the kept listings that
// follow the tool's own creates, renames and deletes.
//
// Windows itself matches names without case, so the lookup's work here is the other half of
// the rule: the name on disk is kept (a driver's OVAL.TXT stays OVAL.TXT when the tool asked
// for oval.txt), and a name on disk is compared with a DOS name in code page 437.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/files.h"

namespace gridlog::files::detail {

// What a lookup found. `path` is the host path: DOS bytes, "/" between components, with the
// names on disk where the lookup found them. Where the lookup saw the last component's folder
// (a kept listing), `known` tells whether the entry is there and `kind` what it is.
struct Resolved {
  enum class Known { unknown, exists, missing };
  // The entry's own type, as its listing gives it (a reparse point is `other`).
  using Kind = EntryKind;
  std::string path;
  Known known = Known::unknown;
  Kind kind = Kind::unknown;
};

// The lookup of resolveDosPath; the folder of the last component is listed and kept.
Resolved lookUp(std::string_view dosName, KeptListings& kept);

// The same for an exact host path that an earlier lookup gave: nothing is looked up, but a
// kept listing of its folder answers whether the entry is there.
Resolved lookUpHost(const std::string& hostPath, KeptListings& kept);

// What the open's own check saw of a file while the listings are kept (see the POSIX build).
struct FileFacts {
  DWORD attributes = 0;
  bool onDisk = false;
  FileIdentity id;
  std::optional<std::uint64_t> length;
};
std::shared_ptr<FileFacts> keptFacts(KeptListings& kept, const std::string& hostPath);
std::shared_ptr<FileFacts> keepFacts(KeptListings& kept, const std::string& hostPath, const FileFacts& facts);

// The tool itself added or removed the last component of hostPath: a kept listing of its
// folder follows. A folder added or removed, and every kept listing is forgotten.
void keptListingChanged(KeptListings& kept, const std::string& hostPath, bool added, bool directory);

// The names of the current folder's kept listing (it is listed when it is not kept), each
// with whether its listing shows a regular file.
struct ListedName {
  std::string name;
  bool regular = false;
};
std::vector<ListedName> namesHere(KeptListings& kept);

}  // namespace gridlog::files::detail
