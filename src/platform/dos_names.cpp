// The parts of the DOS name lookup that need no host call, the same on every host.
#include "platform/dos_names.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/fixed_text.h"

namespace gridlog::files::detail {

// Null when nothing matches even folded; the pointer leads into `entries`, so an add or remove may
// invalidate it.
const Entry* findEntry(const std::vector<Entry>& entries, std::string_view component) {
  // The empty name sorts before any real one with the same folded text, so lower_bound lands where
  // that run starts.
  Entry key{lowerAscii(component), std::string(), EntryKind::unknown};
  auto first = std::lower_bound(entries.begin(), entries.end(), key);
  const Entry* best = nullptr;
  for (auto it = first; it != entries.end() && it->folded == key.folded; ++it) {
    if (it->name == component) return &*it;
    // With CARS and Cars listed, "Cars" returns its exact match, but "cars" gets CARS, as 'A'
    // sorts before 'a'.
    if (best == nullptr) best = &*it;
  }
  return best;
}

const Entry* ListedEntries::exactEntry(std::string_view name) const {
  const Entry* hit = findEntry(entries, name);
  return hit != nullptr && hit->name == name ? hit : nullptr;
}

void ListedEntries::add(const std::string& name) {
  if (exactEntry(name) != nullptr) return;
  Entry entry{lowerAscii(name), name, EntryKind::unknown};
  // The entry is moved only inside insert, after upper_bound has read it.
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry), std::move(entry));
}

void ListedEntries::remove(const std::string& name) {
  const Entry* hit = exactEntry(name);
  if (hit != nullptr) entries.erase(entries.begin() + (hit - entries.data()));
}

std::string joinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  // A slash after an empty directory would turn a relative name into an absolute one.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

std::string directorySpelling(const std::string& path) { return path.empty() ? std::string(".") : path; }

bool isDotComponent(std::string_view component) { return component == "." || component == ".."; }

}  // namespace gridlog::files::detail
