// DOS names on a case-sensitive POSIX file system: each component of a name looked up in its
// directory (an exact match first, then the first entry in byte order under ASCII case
// folding), and the listings kept while a ListingCache lives.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>
#include <utility>

#include "platform/dos_names_posix.h"
#include "platform/files.h"
#include "util/fixed_text.h"

namespace gridlog::files {
namespace detail {

bool hostExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool foldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
  }
  return true;
}

// The listings kept while a ListingCache lives. A directory can be spelled in more than one
// way ("CARS", "./CARS", an absolute path), so a listing belongs to the directory itself (its
// device and inode), and each spelling that was listed points to it.
struct DirectoryId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator<(const DirectoryId& other) const {
    return std::tie(device, inode) < std::tie(other.device, other.inode);
  }
};
struct KeptListings {
  int scopes = 0;
  std::map<std::string, DirectoryId> bySpelling;
  std::map<DirectoryId, std::vector<std::string>> byDirectory;
};
KeptListings kept;

void forgetListings() {
  kept.bySpelling.clear();
  kept.byDirectory.clear();
}

// The tool itself added or removed the last component of `hostPath`: the kept listing of its
// directory follows, so that the next lookup there need not list it again. Anything unclear
// (the directory cannot be told, a directory was renamed) and every listing is forgotten.
void keptListingChanged(const std::string& hostPath, bool added) {
  if (kept.byDirectory.empty()) return;
  auto slash = hostPath.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  struct stat st {};
  if (name.empty() || name == "." || name == ".." || ::stat(parent.c_str(), &st) != 0) {
    forgetListings();
    return;
  }
  auto at = kept.byDirectory.find(DirectoryId{st.st_dev, st.st_ino});
  if (at == kept.byDirectory.end()) return;
  auto& names = at->second;
  auto hit = std::find(names.begin(), names.end(), name);
  if (added && hit == names.end()) names.push_back(name);
  if (!added && hit != names.end()) names.erase(hit);
}

// The entries of a directory, "." and ".." aside; nothing when it cannot be listed.
std::optional<std::vector<std::string>> listDirectory(const std::string& dir, DirectoryId* id = nullptr) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  if (id != nullptr) {
    struct stat st {};
    if (::fstat(::dirfd(d), &st) != 0) {
      ::closedir(d);
      return std::nullopt;
    }
    *id = DirectoryId{st.st_dev, st.st_ino};
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

std::optional<std::string> firstFolded(const std::vector<std::string>& names, const std::string& component) {
  const std::string* best = nullptr;
  for (const auto& name : names) {
    if (foldedEqual(name, component) && (best == nullptr || name < *best)) best = &name;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

// The entry of `directory` that stands for `component`, or nothing.
std::optional<std::string> findEntry(const std::string& directory, const std::string& component) {
  std::string dir = directory.empty() ? std::string(".") : directory;
  std::string exact = directory;
  if (!exact.empty() && exact.back() != '/') exact.push_back('/');
  exact.append(component);
  if (kept.scopes > 0) {
    auto spelled = kept.bySpelling.find(dir);
    if (spelled != kept.bySpelling.end()) {
      // A kept listing answers the exact match too.
      const auto& names = kept.byDirectory.at(spelled->second);
      if (std::find(names.begin(), names.end(), component) != names.end()) return component;
      return firstFolded(names, component);
    }
  }
  if (hostExists(exact)) return component;
  if (kept.scopes > 0) {
    DirectoryId id;
    auto names = listDirectory(dir, &id);
    if (!names) return std::nullopt;
    kept.bySpelling[dir] = id;
    auto& listing = kept.byDirectory[id] = std::move(*names);
    return firstFolded(listing, component);
  }
  auto names = listDirectory(dir);
  if (!names) return std::nullopt;
  return firstFolded(*names, component);
}

// The host path that the lookup yields when every component matches exactly: the components
// joined by "/", empty ones dropped; and how many there are.
std::string pathAsGiven(std::string_view dosName, int& components) {
  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  components = 0;
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string_view component = dosName.substr(i, end - i);
    i = end + 1;
    if (component.empty()) continue;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(component);
    ++components;
  }
  return path;
}

}  // namespace detail

namespace detail {

// The lookup; `givenMissing` when the caller has just found that the name as given does not
// exist.
std::string resolveLooking(std::string_view dosName, bool givenMissing) {
  // A name that exists as given matched exactly in every directory on its way, and an exact
  // match wins at each level: one stat instead of one per component. A game directory's own
  // names are mostly given exactly (CARS\car01.car), and a session looks up a field of 40 cars
  // three times.
  if (!givenMissing) {
    int components = 0;
    std::string given = pathAsGiven(dosName, components);
    if (components > 1 && hostExists(given)) return given;
  }

  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  bool matching = true;
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string component(dosName.substr(i, end - i));
    i = end + 1;
    if (component.empty()) continue;
    if (matching && component != "." && component != "..") {
      if (auto hit = findEntry(path, component)) {
        component = *hit;
      } else {
        matching = false;
      }
    }
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(component);
  }
  return path;
}

}  // namespace detail

std::string resolveDosPath(std::string_view dosName) { return detail::resolveLooking(dosName, false); }

ListingCache::ListingCache() { ++detail::kept.scopes; }

ListingCache::~ListingCache() {
  if (--detail::kept.scopes == 0) detail::forgetListings();
}

namespace detail {

// The lookup answered from kept listings alone, when every directory on the way is kept and
// every component is found there; otherwise nothing, and the host must be asked.
std::optional<std::string> resolveFromKeptListings(std::string_view dosName) {
  if (kept.byDirectory.empty()) return std::nullopt;
  const bool absolute = !dosName.empty() && dosName[0] == '/';
  std::string path = absolute ? "/" : "";
  std::size_t i = absolute ? 1 : 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    std::string component(dosName.substr(i, end - i));
    i = end + 1;
    if (component.empty()) continue;
    if (component == "." || component == "..") return std::nullopt;
    auto spelled = kept.bySpelling.find(path.empty() ? std::string(".") : path);
    if (spelled == kept.bySpelling.end()) return std::nullopt;
    const auto& names = kept.byDirectory.at(spelled->second);
    auto hit = std::find(names.begin(), names.end(), component) != names.end() ? std::optional(component)
                                                                               : firstFolded(names, component);
    if (!hit) return std::nullopt;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(*hit);
  }
  return path;
}

// Opens an existing file: from kept listings when they know the whole name, else the name as
// given first (an exact match is what the lookup would pick), the lookup only when that fails.
int openExisting(std::string_view dosName, int flags) {
  if (auto known = resolveFromKeptListings(dosName)) return ::open(known->c_str(), flags);
  int components = 0;
  int fd = ::open(pathAsGiven(dosName, components).c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  return ::open(resolveLooking(dosName, true).c_str(), flags);
}

}  // namespace detail

}  // namespace gridlog::files
