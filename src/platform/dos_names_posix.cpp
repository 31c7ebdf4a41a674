// DOS names on a case-sensitive POSIX file system: each component of a name looked up in its
// directory (an exact match first, then the first entry in byte order under ASCII case
// folding), and the listings that a phase of the tool's own work keeps (KeptListings).
//
// The cost of a lookup is counted in system calls: a session looks up a field of 40 cars three
// times, and a game copied from DOS often has every name in capitals. So a name that exists as
// given is found by one stat (an exact match wins at every level), a directory is listed once
// (on Linux with getdents64 into a small buffer: dos_names_linux.cpp), and a kept listing is
// indexed by folded name and answers every later lookup in its directory without a call.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/dos_names_posix.h"
#include "platform/files.h"
#include "util/dos_roots.h"
#include "util/fixed_text.h"

namespace gridlog::files {
namespace detail {

namespace {

// The entries of an open directory, "." and ".." aside, sorted for the index; nothing when it
// cannot be read.
std::optional<std::vector<Entry>> readEntries(int directoryFd) {
  auto listed = listDirectory(directoryFd);
  if (!listed) return std::nullopt;
  std::vector<Entry> entries;
  entries.reserve(listed->size());
  for (auto& name : *listed) entries.push_back({lowerAscii(name.name), std::move(name.name), name.kind});
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::pair<std::string, std::string> splitHostPath(const std::string& hostPath) {
  auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {".", hostPath};
  return {slash == 0 ? std::string("/") : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

}  // namespace

// A kept directory: open, so that the operations work relative to it, and listed once.
struct KeptDirectory : ListedEntries {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;

  KeptDirectory() = default;
  KeptDirectory(const KeptDirectory&) = delete;
  KeptDirectory& operator=(const KeptDirectory&) = delete;
  ~KeptDirectory() {
    if (fd >= 0) ::close(fd);
  }
};

// The kept listings. A directory can be spelled in more than one way ("CARS", "TRACKS/../CARS",
// a link to it), so a listing belongs to the directory itself (its device and inode), and each
// spelling that was listed points to it.
struct KeptDirectories {
  std::vector<std::unique_ptr<KeptDirectory>> directories;
  std::map<std::string, KeptDirectory*, std::less<>> bySpelling;
  // What the open's own check saw of each file opened while the listings are kept.
  std::map<std::string, std::shared_ptr<FileFacts>, std::less<>> facts;
  std::set<std::string, std::less<>> notKept;

  KeptDirectory* find(std::string_view spelling) const {
    auto at = bySpelling.find(spelling);
    return at == bySpelling.end() ? nullptr : at->second;
  }

  // Lists the directory and keeps it; nothing when it cannot be listed.
  KeptDirectory* listAndKeep(const std::string& spelling) {
    int fd = ::open(spelling.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    notKept.clear();
    auto directory = std::make_unique<KeptDirectory>();
    directory->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    for (const auto& kept : directories) {
      if (kept->device == st.st_dev && kept->inode == st.st_ino) {
        bySpelling[spelling] = kept.get();
        return kept.get();
      }
    }
    auto entries = readEntries(fd);
    if (!entries) return nullptr;
    directory->device = st.st_dev;
    directory->inode = st.st_ino;
    directory->entries = std::move(*entries);
    directories.push_back(std::move(directory));
    bySpelling[spelling] = directories.back().get();
    return directories.back().get();
  }

  // The kept directory that `spelling` names, also under another spelling of it. A spelling
  // that names no kept directory is remembered as such (until the next listing).
  KeptDirectory* findAnySpelling(const std::string& spelling) {
    if (KeptDirectory* kept = find(spelling)) return kept;
    if (directories.empty() || notKept.count(spelling) != 0) return nullptr;
    struct stat st {};
    if (::stat(spelling.c_str(), &st) != 0) return nullptr;
    for (const auto& kept : directories) {
      if (kept->device == st.st_dev && kept->inode == st.st_ino) return kept.get();
    }
    notKept.insert(spelling);
    return nullptr;
  }

  void forget() {
    bySpelling.clear();
    directories.clear();
    facts.clear();
    notKept.clear();
  }
};

DosName splitDosName(std::string_view dosName) {
  DosName name;
  name.absolute = dos_roots::isAbsolute(dosName, true, dos_roots::Host::posix);
  std::size_t i = 0;
  while (i <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dosName.size();
    if (end > i) name.components.push_back(dosName.substr(i, end - i));
    i = end + 1;
  }
  return name;
}

namespace {

// The host path of the components [0, count) as given.
std::string pathAsGiven(const DosName& name, std::size_t count) {
  std::string path = name.absolute ? "/" : "";
  for (std::size_t k = 0; k < count; ++k) path = joinHostPath(path, name.components[k]);
  return path;
}

// A kept listing of the directory as given answers at once: a kept spelling is a host path
// that exists, and an exact match wins at every level on its way.
std::optional<Resolved> fromKeptDirectory(const DosName& name, KeptDirectories& kept) {
  const std::size_t count = name.components.size();
  if (count == 0 || isDotComponent(name.components.back())) return std::nullopt;
  const std::string parentPath = pathAsGiven(name, count - 1);
  KeptDirectory* directory = kept.find(directorySpelling(parentPath));
  if (directory == nullptr) return std::nullopt;
  std::string_view leaf = name.components.back();
  const Entry* hit = findEntry(directory->entries, leaf);
  Resolved result;
  result.leaf = hit != nullptr ? hit->name : std::string(leaf);
  result.path = joinHostPath(parentPath, result.leaf);
  result.known = hit != nullptr ? Resolved::Known::exists : Resolved::Known::missing;
  result.kind = hit != nullptr ? hit->kind : Resolved::Kind::unknown;
  result.at = directory->fd;
  return result;
}

// The lookup. `givenMissing`: the caller has just found that the name as given does not exist.
Resolved resolve(std::string_view dosName, KeptDirectories& kept, bool givenMissing) {
  const DosName name = splitDosName(dosName);
  const std::size_t count = name.components.size();
  if (auto known = fromKeptDirectory(name, kept)) return *known;
  Resolved result;
  if (count == 0) {
    result.path = name.absolute ? "/" : "";
    result.leaf = result.path;
    return result;
  }

  // A name that exists as given matched exactly in every directory on its way: one stat.
  if (!givenMissing) {
    std::string given = pathAsGiven(name, count);
    struct stat st {};
    if (::stat(given.c_str(), &st) == 0) {
      result.path = given;
      result.leaf = given;
      result.known = Resolved::Known::exists;
      result.kind = S_ISDIR(st.st_mode) ? Resolved::Kind::directory : Resolved::Kind::unknown;
      return result;
    }
  }

  // Mostly only the last component is new: the directory as given is listed at once, not
  // found component by component.
  if (count > 1 && !isDotComponent(name.components.back())) {
    if (kept.listAndKeep(directorySpelling(pathAsGiven(name, count - 1))) != nullptr) {
      return *fromKeptDirectory(name, kept);
    }
  }

  std::string path = name.absolute ? "/" : "";
  bool matching = true;
  bool exactSoFar = true;
  bool missingOnTheWay = false;
  for (std::size_t k = 0; k < count; ++k) {
    std::string component(name.components[k]);
    const bool last = k + 1 == count;
    if (matching && !isDotComponent(component)) {
      const std::string directoryPath = directorySpelling(path);
      std::optional<Entry> hit;
      bool answered = false;
      KeptDirectory* directory = kept.find(directoryPath);
      if (directory == nullptr) {
        // The last component of a name missing as given, behind directories that all matched
        // exactly, is missing as given too: no stat for it.
        struct stat st {};
        if (!(last && exactSoFar) && ::stat(joinHostPath(path, component).c_str(), &st) == 0) {
          answered = true;
          hit = Entry{std::string(), component,
                      S_ISDIR(st.st_mode) ? Resolved::Kind::directory : Resolved::Kind::unknown};
        } else {
          directory = kept.listAndKeep(directoryPath);
        }
      }
      if (directory != nullptr) {
        answered = true;
        if (const Entry* entry = findEntry(directory->entries, component)) hit = *entry;
        if (last) result.at = directory->fd;
      }
      if (hit) {
        if (hit->name != component) exactSoFar = false;
        component = hit->name;
        if (last) {
          result.known = Resolved::Known::exists;
          result.kind = hit->kind;
        }
      } else {
        matching = false;
        if (answered) missingOnTheWay = true;
      }
      if (last) result.leaf = component;
    }
    path = joinHostPath(path, component);
  }
  if (missingOnTheWay) result.known = Resolved::Known::missing;
  if (result.at == AT_FDCWD) result.leaf = path;
  result.path = path;
  return result;
}

}  // namespace

Resolved lookUp(std::string_view dosName, KeptListings& kept) { return resolve(dosName, kept.directories(), false); }

Resolved lookUpHost(const std::string& hostPath, KeptListings& kept) {
  Resolved result;
  result.path = hostPath;
  result.leaf = hostPath;
  auto [parent, leaf] = splitHostPath(hostPath);
  if (leaf.empty() || isDotComponent(leaf)) return result;
  // An exact name needs no listing: only one that is kept already answers.
  KeptDirectory* directory = kept.directories().find(parent);
  if (directory == nullptr) return result;
  const Entry* hit = directory->exactEntry(leaf);
  result.known = hit != nullptr ? Resolved::Known::exists : Resolved::Known::missing;
  result.kind = hit != nullptr ? hit->kind : Resolved::Kind::unknown;
  result.at = directory->fd;
  result.leaf = leaf;
  return result;
}

int openExisting(std::string_view dosName, int flags, KeptListings& keptListings, std::string& hostPath) {
  KeptDirectories& kept = keptListings.directories();
  const DosName name = splitDosName(dosName);
  std::optional<Resolved> found = fromKeptDirectory(name, kept);
  if (!found) {
    // The name as given first: an exact match is what the lookup would pick.
    hostPath = pathAsGiven(name, name.components.size());
    int fd = ::open(hostPath.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) return fd;
    found = resolve(dosName, kept, true);
  }
  hostPath = found->path;
  if (found->known == Resolved::Known::missing) {
    errno = ENOENT;
    return -1;
  }
  return ::openat(found->at, found->leaf.c_str(), flags);
}

std::shared_ptr<FileFacts> keptFacts(KeptListings& kept, const std::string& hostPath) {
  const auto& facts = kept.directories().facts;
  auto at = facts.find(hostPath);
  return at == facts.end() ? nullptr : at->second;
}

std::shared_ptr<FileFacts> keepFacts(KeptListings& kept, const std::string& hostPath, const FileFacts& facts) {
  auto kept_facts = std::make_shared<FileFacts>(facts);
  kept.directories().facts[hostPath] = kept_facts;
  return kept_facts;
}

void keptListingChanged(KeptListings& keptListings, const std::string& hostPath, bool added, bool directory) {
  KeptDirectories& kept = keptListings.directories();
  kept.facts.erase(hostPath);
  if (kept.directories.empty()) return;
  auto [parent, name] = splitHostPath(hostPath);
  if (directory || name.empty() || isDotComponent(name)) {
    kept.forget();
    return;
  }
  // Something whose type the caller could not tell moved under a kept directory's spelling.
  const std::string below = hostPath + "/";
  for (const auto& [spelling, listed] : kept.bySpelling) {
    if (spelling.compare(0, below.size(), below) == 0) {
      kept.forget();
      return;
    }
  }
  KeptDirectory* listing = kept.findAnySpelling(parent);
  if (listing == nullptr) return;
  if (added) {
    listing->add(name);
  } else {
    listing->remove(name);
  }
}

std::optional<std::vector<ListedName>> listDirectoryPortably(int directoryFd) {
  // readdir takes the descriptor it is given and closes it: a duplicate of the kept one.
  int copy = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return std::nullopt;
  }
  ::rewinddir(listing);
  std::vector<ListedName> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    std::string_view name(entry->d_name);
    // POSIX tells no entry's type: the operations that care ask the host.
    if (name != "." && name != "..") names.push_back({std::string(name), Resolved::Kind::unknown});
  }
  const bool complete = errno == 0;
  ::closedir(listing);
  if (!complete) return std::nullopt;
  return names;
}

ChangeStamp changeStampPortably() {
  // The host's own stamp on a change made now: a byte written to a new pipe marks the pipe
  // changed, with the clock (and the granularity) the host stamps every change with.
  int ends[2];
  ChangeStamp stamp;
  if (::pipe(ends) != 0) return stamp;
  struct stat st {};
  const char byte = 0;
  if (::write(ends[1], &byte, 1) == 1 && ::fstat(ends[1], &st) == 0) {
    stamp = ChangeStamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }
  ::close(ends[0]);
  ::close(ends[1]);
  return stamp;
}

}  // namespace detail

std::vector<std::string> filesChangedSince(std::string_view suffix, ChangeStamp since, KeptListings& kept) {
  std::vector<std::string> names;
  detail::KeptDirectories& directories = kept.directories();
  detail::KeptDirectory* here = directories.find(".");
  if (here == nullptr) here = directories.listAndKeep(".");
  if (here == nullptr) return names;
  const std::string foldedSuffix = lowerAscii(suffix);
  for (const auto& entry : here->entries) {
    if (!entry.folded.ends_with(foldedSuffix)) continue;
    struct stat st {};
    if (::fstatat(here->fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (ChangeStamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec} >= since) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

KeptListings::KeptListings() : kept_(std::make_unique<detail::KeptDirectories>()) {}
KeptListings::~KeptListings() = default;
void KeptListings::forget() { kept_->forget(); }

std::string resolveDosPath(std::string_view dosName, KeptListings& kept) { return detail::lookUp(dosName, kept).path; }

}  // namespace gridlog::files
