// What the DOS name lookups of both hosts (dos_names_posix.cpp, dos_names_win32.cpp) share,
// with no host call: a listed directory's entries indexed by their names folded to lower case,
// the match of a DOS name's component among them, and the joins of host paths.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace gridlog::files::detail {

// An entry's own type, as its directory's listing gives it (a link, a reparse point, a device
// is `other`), or a directory by stat; unknown where the listing does not tell.
enum class EntryKind { unknown, regular, directory, other };

// One name of a directory, with its name folded to lower case for the index.
struct Entry {
  std::string folded;
  std::string name;
  EntryKind kind = EntryKind::unknown;
  bool operator<(const Entry& other) const { return std::tie(folded, name) < std::tie(other.folded, other.name); }
};

// The entry that stands for `component` among entries sorted by (folded, name): an exact match,
// else the first folded match in byte order.
const Entry* findEntry(const std::vector<Entry>& entries, std::string_view component);

// A kept directory's listing, sorted for the index, that follows the tool's own creates,
// renames and deletes in it.
struct ListedEntries {
  std::vector<Entry> entries;

  const Entry* exactEntry(std::string_view name) const;
  // Whatever it is (a file created, a link moved), the operations that care ask the host.
  void add(const std::string& name);
  void remove(const std::string& name);
};

// `name` in the directory `directory` ("/" between them; the current directory when empty).
std::string joinHostPath(const std::string& directory, std::string_view name);
// The spelling of a directory as a key: the host path, "." for the current directory.
std::string directorySpelling(const std::string& path);
bool isDotComponent(std::string_view component);

}  // namespace gridlog::files::detail
